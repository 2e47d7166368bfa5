// Host time for the 600 frames of the polling cartridge, with and without idle-loop elision.
// The guest waits out every frame in a loop on VCOUNT or on a flag its VBlank handler sets.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/machine/idle_elision.h"
#include "support/machine_harness.h"

namespace {

constexpr std::uint32_t kMagicOffset = 0;
constexpr std::uint32_t kIdlePollMagic = 0x4C4F5049u;  // written when the 600 frames are done

void run_idle_frames(benchmark::State& state) {
  using namespace gbavantro::testing;
  const auto rom = read_binary(std::string(GBAVANTRO_CART_DIR) + "/idle_poll.gba");
  const auto bios = read_binary(std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin");
  gbavantro::idle_elision_set_enabled(state.range(0) != 0);
  set_mark_idle_backedges(true);
  for (auto _ : state) {
    MachineHarness machine(rom, bios, BootMode::kHighLevelSkip);
    if (!machine.run_until_word(kMagicOffset, kIdlePollMagic, 4'000'000'000ull)) state.SkipWithError("did not finish");
    state.counters["instructions"] = static_cast<double>(machine.instructions());
  }
  state.SetLabel(state.range(0) != 0 ? "elision on" : "elision off");
}

}  // namespace

BENCHMARK(run_idle_frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
