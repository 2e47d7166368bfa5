// The sampler thread reads the guest's registers, clock and picture counters while the guest
// runs, without synchronisation: a torn or stale value costs one wrong sample, and the guest
// thread pays nothing. Those reads alone are exempt from the thread checker. Which picture
// processor there is to read is another matter: it is handed over under a lock, so the sampler
// never reads one its publisher has taken back (and may have destroyed). The run flag is shared
// on purpose; the histogram belongs to the sampler thread until it has been joined.
#include "runtime/diagnostics/pc_sampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "gba/ppu/gba_ppu.h"
#include "platform/env_switch.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/symbol_lookup.h"

namespace gbavantro {
namespace {

constexpr std::chrono::microseconds kSamplePeriod{250};
constexpr std::chrono::seconds kNoLiveDump{86'400};
constexpr std::size_t kSymbolSuffixBytes = 96;  // at most 95 characters

std::atomic<bool> g_sampling{false};
std::thread g_sampler;
std::unordered_map<std::uint32_t, std::uint64_t> g_pc_hist;

// The picture processor published to the runtime, as the sampler may read it.
std::mutex g_ppu_mutex;
const gba::GbaPpu* g_sampled_ppu = nullptr;

// The deliberate unsynchronised reads of guest state from the sampler thread. Not inlined: the
// exemption belongs to these functions' own reads only.
[[gnu::no_sanitize("thread"), gnu::noinline]] std::uint32_t read_guest_pc() { return g_cpu.R[15]; }

[[gnu::no_sanitize("thread"), gnu::noinline]] void read_guest_registers(SampleHeader& h) {
  h.pc = g_cpu.R[15];
  h.cpsr = g_cpu.cpsr;
  h.cycles = g_runtime_cycles;
}

[[gnu::no_sanitize("thread"), gnu::noinline]] void read_picture_counters(const gba::GbaPpu& ppu, SampleHeader& h) {
  h.ppu_frame = ppu.frame_count;
  h.vcount = ppu.vcount;
}

SampleHeader read_sample_header() {
  SampleHeader h;
  read_guest_registers(h);
  const std::lock_guard<std::mutex> lock(g_ppu_mutex);
  if (g_sampled_ppu != nullptr) {
    h.has_ppu = true;
    read_picture_counters(*g_sampled_ppu, h);
  }
  return h;
}

std::int64_t live_seconds_from_environment() {
  const auto v = env::value("GBAVANTRO_SAMPLE_LIVE_SECONDS");
  return sample_live_seconds_from_text(v ? v->c_str() : nullptr);
}

void sampler_loop() {
  using Clock = std::chrono::steady_clock;
  const std::int64_t live = live_seconds_from_environment();
  const auto period = live > 0 ? std::chrono::seconds(live) : kNoLiveDump;
  auto next_dump = Clock::now() + period;
  while (g_sampling.load()) {
    ++g_pc_hist[read_guest_pc()];
    if (live > 0 && Clock::now() >= next_dump) {
      dump_sample_hist("live");
      next_dump = Clock::now() + period;
    }
    std::this_thread::sleep_for(kSamplePeriod);
  }
}

// The name of the function around an address, cut so that the suffix keeps its closing
// "+0x...>" within 95 characters.
std::string symbol_suffix(std::uint32_t address) {
  std::int32_t offset = 0;
  const char* name = gba_symbol_lookup(address, &offset);
  if (name == nullptr) return {};
  char tail[24];
  std::snprintf(tail, sizeof tail, "+0x%X>", static_cast<std::uint32_t>(offset));
  const std::size_t room = kSymbolSuffixBytes - 1 - 2 - std::char_traits<char>::length(tail);
  std::string suffix = " <";
  suffix.append(name, std::min(room, std::char_traits<char>::length(name)));
  suffix += tail;
  return suffix;
}

}  // namespace

std::int64_t sample_live_seconds_from_text(const char* text) {
  const long long parsed = text != nullptr ? std::atoll(text) : 0;
  return parsed >= 1 ? parsed : 0;
}

void write_sample_hist(std::FILE* out, const char* label, std::vector<std::pair<std::uint32_t, std::uint64_t>> entries,
                       const SampleHeader& header) {
  if (entries.empty()) return;
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::uint64_t total = 0;
  for (const auto& e : entries) total += e.second;
  if (total == 0) return;
  std::fprintf(out, "[sample] %s samples=%llu current_pc=0x%08X cpsr=0x%08X cycles=%llu", label,
               static_cast<unsigned long long>(total), header.pc, header.cpsr,
               static_cast<unsigned long long>(header.cycles));
  if (header.has_ppu) {
    std::fprintf(out, " ppu_frame=%llu vcount=%u", static_cast<unsigned long long>(header.ppu_frame), header.vcount);
  }
  std::fputc('\n', out);
  const std::size_t lines = std::min(entries.size(), kSampleHistLines);
  for (std::size_t i = 0; i < lines; ++i) {
    const auto [address, count] = entries[i];
    const double share = static_cast<double>(count) * 100.0 / static_cast<double>(total);
    std::fprintf(out, "  0x%08X%s  %5.2f%%  (%llu)\n", address, symbol_suffix(address).c_str(), share,
                 static_cast<unsigned long long>(count));
  }
  std::fflush(out);
}

void dump_sample_hist(const char* label) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> entries(g_pc_hist.begin(), g_pc_hist.end());
  write_sample_hist(stderr, label, std::move(entries), read_sample_header());
}

void pc_sampler_start() {
  if (g_sampling.exchange(true)) return;
  g_sampler = std::thread(sampler_loop);
  static const bool registered = [] {
    std::atexit(pc_sampler_stop);
    return true;
  }();
  (void)registered;
}

void pc_sampler_stop() {
  g_sampling.store(false);
  if (g_sampler.joinable()) g_sampler.join();
  dump_sample_hist("exit");
}

bool pc_sampler_running() { return g_sampling.load(); }

void pc_sampler_publish_ppu(const gba::GbaPpu* ppu) {
  const std::lock_guard<std::mutex> lock(g_ppu_mutex);
  g_sampled_ppu = ppu;
}

void pc_sampler_start_if_requested() {
  static const bool requested = env::is_on("GBAVANTRO_SAMPLE", env::Rule::kPresence);
  if (requested) pc_sampler_start();
}

}  // namespace gbavantro
