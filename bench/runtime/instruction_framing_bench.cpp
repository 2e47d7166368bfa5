// The price translated code pays around every guest instruction: the yield check before it and
// the cycle tick after it, on a published machine with nothing due, which is the case of almost
// every instruction. The devices still catch up at each of their events, as in a real run, with
// the display blanked so drawing does not drown the figure, and each VBlank is presented in
// place, so the guest never leaves its frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace {

constexpr std::uint32_t kInstructionsPerBatch = 1024;
constexpr std::uint32_t kFirstPc = 0x08000200;  // cartridge code: no BIOS fetch latch
constexpr std::uint32_t kThumbInstructionBytes = 2;
constexpr std::uint32_t kCyclesPerInstruction = 1;

void BM_InstructionFraming(benchmark::State& state) {
  gbavantro::Machine machine = gbavantro::make_machine();
  gba::GbaBus* bus = machine.bus.get();
  bus->io.store16(gba::io::DISPCNT, gba::video::kDispcntForcedBlank);
  g_cpu = ArmCpuState{};
  g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_T_BIT;
  gbavantro::connect_clock(machine);
  runtime_set_frame_present_hook([] { return false; });

  std::uint64_t yields = 0;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < kInstructionsPerBatch; ++i) {
      g_cpu.R[15] = kFirstPc + i * kThumbInstructionBytes;
      if (runtime_should_yield()) ++yields;
      runtime_tick(kCyclesPerInstruction);
    }
  }
  benchmark::DoNotOptimize(yields);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kInstructionsPerBatch);
  state.counters["yields"] = static_cast<double>(yields);

  runtime_set_frame_present_hook({});
  gbavantro::disconnect_clock();
}

}  // namespace

BENCHMARK(BM_InstructionFraming)->Unit(benchmark::kMicrosecond);
