// Decoder and interpreter throughput: the path the interpreter bridge takes for every guest
// instruction the translation missed (fetch, decode, step) on a flat memory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"

namespace {

class FlatMemory : public armv4t::Bus {
 public:
  static constexpr std::uint32_t kMask = 0xFFFF;
  std::uint8_t read8(std::uint32_t a) override { return bytes_[a & kMask]; }
  std::uint16_t read16(std::uint32_t a) override {
    std::uint16_t v;
    std::memcpy(&v, &bytes_[a & kMask & ~1u], sizeof v);
    return v;
  }
  std::uint32_t read32(std::uint32_t a) override {
    std::uint32_t v;
    std::memcpy(&v, &bytes_[a & kMask & ~3u], sizeof v);
    return v;
  }
  void write8(std::uint32_t a, std::uint8_t v) override { bytes_[a & kMask] = v; }
  void write16(std::uint32_t a, std::uint16_t v) override { std::memcpy(&bytes_[a & kMask & ~1u], &v, sizeof v); }
  void write32(std::uint32_t a, std::uint32_t v) override { std::memcpy(&bytes_[a & kMask & ~3u], &v, sizeof v); }

 private:
  std::array<std::uint8_t, kMask + 1> bytes_{};
};

// A copy loop: r0 source, r1 destination, r2 count; ldr/str/subs/bne.
constexpr std::uint32_t kArmLoop[] = {
    0xE4903004,  // ldr r3, [r0], #4
    0xE4813004,  // str r3, [r1], #4
    0xE2522001,  // subs r2, r2, #1
    0x1AFFFFFB,  // bne loop
    0xE3A02040,  // mov r2, #64
    0xE3A00C10,  // mov r0, #0x1000
    0xE3A01C20,  // mov r1, #0x2000
    0xEAFFFFF8,  // b loop
};

void BM_ArmFetchDecodeStep(benchmark::State& state) {
  FlatMemory bus;
  for (std::uint32_t i = 0; i < std::size(kArmLoop); ++i) bus.write32(4 * i, kArmLoop[i]);
  armv4t::CPUState cpu{};
  cpu.cpsr.mode = armv4t::kModeSystem;
  cpu.R[0] = 0x1000;
  cpu.R[1] = 0x2000;
  cpu.R[2] = 64;
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    const std::uint32_t pc = cpu.R[15];
    const armv4t::Instr instr = armv4t::ArmDecoder::decode(bus.read32(pc), pc);
    std::uint32_t c = 0;
    benchmark::DoNotOptimize(armv4t::Interpreter::step(cpu, bus, instr, &c));
    cycles += c;
  }
  benchmark::DoNotOptimize(cycles);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArmFetchDecodeStep);

void BM_ThumbDecodeAll(benchmark::State& state) {
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
      sum += static_cast<std::uint32_t>(armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(h), h * 2).op);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_ThumbDecodeAll);

}  // namespace
