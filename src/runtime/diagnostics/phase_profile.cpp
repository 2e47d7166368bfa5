#include "runtime/diagnostics/phase_profile.h"

#include <cstdio>
#include <cstdlib>

#include "platform/env_switch.h"

namespace gbavantro {
namespace {

void print_phase_profile() {
  std::fputs(phase_profile_line(g_prof_scanline_ns, g_prof_scanline_count).c_str(), stderr);
}

// Read during static initialisation, so the exit line is registered before main runs.
bool read_phase_switch() {
  const auto v = env::value("GBAVANTRO_PHASE_PROF");  // on when set and not exactly "0"
  const bool on = v.has_value() && *v != "0";
  if (on) std::atexit(print_phase_profile);
  return on;
}

}  // namespace

std::uint64_t g_prof_scanline_count = 0;
std::uint64_t g_prof_scanline_ns = 0;
bool g_phase_prof = read_phase_switch();

std::string phase_profile_line(std::uint64_t total_ns, std::uint64_t batches) {
  const double average = batches == 0 ? 0.0 : static_cast<double>(total_ns) / static_cast<double>(batches);
  char line[160];
  std::snprintf(line, sizeof line, "[phase] render_scanline: %llu ns over %llu calls (avg %.1f ns/call)\n",
                static_cast<unsigned long long>(total_ns), static_cast<unsigned long long>(batches), average);
  return line;
}

}  // namespace gbavantro
