// The phase profile: time spent drawing scanlines, measured per batch of lines drawn at one
// HBlank and reported in one stderr line at exit.
//   GBAVANTRO_PHASE_PROF  on when set and not exactly "0" (an empty value is on); read during
//                         static initialisation
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace gbavantro {

extern bool g_phase_prof;
extern std::uint64_t g_prof_scanline_count;
extern std::uint64_t g_prof_scanline_ns;

// Around a batch of scanlines, when g_phase_prof is on:
//   const auto start = phase_prof_clock();  ...draw...  phase_prof_add_scanline_batch(start);
inline std::chrono::steady_clock::time_point phase_prof_clock() { return std::chrono::steady_clock::now(); }
inline void phase_prof_add_scanline_batch(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ++g_prof_scanline_count;
  g_prof_scanline_ns += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

// The exit line for the given totals.
std::string phase_profile_line(std::uint64_t total_ns, std::uint64_t batches);

}  // namespace gbavantro
