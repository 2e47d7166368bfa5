// The PC sampler: a thread that counts the guest program counter every 250 microseconds and
// prints a histogram at exit (and every GBAVANTRO_SAMPLE_LIVE_SECONDS while running).
//   GBAVANTRO_SAMPLE               on whenever set, whatever the value
//   GBAVANTRO_SAMPLE_LIVE_SECONDS  period of live histograms (atoll; unset or below 1: none)
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace gba {
class GbaPpu;
}

namespace gbavantro {

// Called by every publication of the bus: starts the sampler once per process when the switch
// is set, and registers the exit handler that stops it and prints the "exit" histogram.
void pc_sampler_start_if_requested();
// Starts the sampler regardless of the switch (no-op while it runs).
void pc_sampler_start();
// Stops and joins the sampler thread, then prints the "exit" histogram. Safe to call twice.
void pc_sampler_stop();
bool pc_sampler_running();
// Called by every publication of the picture processor (null when it is taken back): the one the
// histograms report. Once this returns the sampler no longer reads the one before.
void pc_sampler_publish_ppu(const gba::GbaPpu* ppu);

void dump_sample_hist(const char* label);

// GBAVANTRO_SAMPLE_LIVE_SECONDS's rule applied to a value (null when unset); 0 means no live dumps.
std::int64_t sample_live_seconds_from_text(const char* text);

// What the histogram's first line reports about the machine.
struct SampleHeader {
  std::uint32_t pc = 0;
  std::uint32_t cpsr = 0;
  std::uint64_t cycles = 0;
  bool has_ppu = false;
  std::uint64_t ppu_frame = 0;
  std::uint32_t vcount = 0;
};

inline constexpr std::size_t kSampleHistLines = 30;

// Writes the histogram of (address, count) pairs; nothing when empty or all counts are 0.
void write_sample_hist(std::FILE* out, const char* label, std::vector<std::pair<std::uint32_t, std::uint64_t>> entries,
                       const SampleHeader& header);

}  // namespace gbavantro
