// Frames per second of the heaviest DMA a game can set: channel 3 moving 0x10000 units at every
// HBlank, repeating (the DMA cartridge's default). The cartridge then only waits for VBlank, so
// the figure is what the clock and the DMA unit cost for a frame of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/machine_harness.h"

namespace {

constexpr std::uint64_t kWarmUpFrames = 2;  // boot, and the transfer's first start
constexpr std::uint64_t kTimedFrames = 30;
constexpr std::uint64_t kInstructionLimit = 4'000'000'000ull;

double g_frames_per_second = 0;

void BM_HblankRepeatDma(benchmark::State& state) {
  using namespace gbavantro::testing;
  const auto rom = read_binary(std::string(GBAVANTRO_CART_DIR) + "/hostile_dma.gba");
  const auto bios = read_binary(std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin");
  double seconds = 0;
  for (auto _ : state) {
    MachineHarness machine(rom, bios, BootMode::kHighLevelSkip);
    if (!machine.run_frames(kWarmUpFrames, kInstructionLimit)) state.SkipWithError("did not boot");
    const auto t0 = std::chrono::steady_clock::now();
    if (!machine.run_frames(kTimedFrames, kInstructionLimit)) state.SkipWithError("did not finish");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(kTimedFrames), benchmark::Counter::kIsIterationInvariantRate);
  if (seconds > 0) g_frames_per_second = static_cast<double>(kTimedFrames) * state.iterations() / seconds;
}

BENCHMARK(BM_HblankRepeatDma)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_frames_per_second > 0) std::printf("bench_hostile_dma: %.1f frames/s\n", g_frames_per_second);
  return 0;
}
