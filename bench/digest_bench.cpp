// Digest throughput over a ROM-sized buffer: start-up hashes the 16 MiB ROM once.
#include <benchmark/benchmark.h>

#include <vector>

#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"

namespace {

// Times SHA-1 and CRC-32 over one shared 16 MiB buffer, filled on the first call and then reused,
// so neither timed loop includes the fill.
const std::vector<std::uint8_t>& rom_sized_buffer() {
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> b(16u << 20);
    // Keeps bits 24 to 31 of the product, so neighbouring bytes differ: i = 1 gives 0x9E, i = 2
    // gives 0x3C.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    return b;
  }();
  return buffer;
}

void BM_Sha1Rom(benchmark::State& state) {
  const auto& b = rom_sized_buffer();
  for (auto _ : state) benchmark::DoNotOptimize(gba::sha1(b.data(), b.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_Sha1Rom)->Unit(benchmark::kMillisecond);

void BM_Crc32Rom(benchmark::State& state) {
  const auto& b = rom_sized_buffer();
  for (auto _ : state) benchmark::DoNotOptimize(gba::crc32(b.data(), b.size()));
  // Total bytes over all iterations, from which the library derives bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_Crc32Rom)->Unit(benchmark::kMillisecond);

}  // namespace
