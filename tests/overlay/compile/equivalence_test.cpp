// Overlays held to the reference interpreter: functions of the CPU-bound test cartridge are
// emitted, compiled by each backend and loaded as overlays, then entered from random CPU states
// in every mode. Each run ends at the function's first exit (a call or return goes through the
// dispatcher, which records it); the interpreter, stepping the same code over the same memory
// until that exit, must agree on registers, status, banks, memory writes and cycles.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "armv4t/codegen/support/guest_state.h"
#include "armv4t/codegen/support/machine_stand_in.h"
#include "overlay/compile/overlay_callbacks.h"
#include "overlay/compile/overlay_compile.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

// The stand-in machine has no interrupt entry and no break address; an overlay of these
// functions uses neither.
extern "C" {
uint32_t g_runtime_break_pc = 0;
}
extern "C" void runtime_irq(uint32_t /*ret*/) { throw gbavantro::testing::CodegenStop{"irq", g_cpu.R[15]}; }

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kRomBase = 0x08000000;
constexpr int kStatesPerFunction = 14;
constexpr std::uint64_t kMaxSteps = 2000000;

struct GuestFunction {
  const char* symbol;
  bool thumb;
  std::uint32_t pc = 0;
};

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Addresses from the cartridge's symbol listing (nm -n, written at build time).
std::uint32_t symbol_address(const std::string& name) {
  std::ifstream in(OVERLAY_CPU_BOUND_SYMBOLS);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string address, type, symbol;
    if (fields >> address >> type >> symbol && symbol == name) return static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
  }
  return 0;
}

class OverlayEquivalence : public ::testing::TestWithParam<HealBackend> {
 protected:
  TempDir dir;
  std::vector<std::uint8_t> rom = read_file(GBAVANTRO_CART_DIR "/cpu_bound_short.gba");
  GbaOverlayCallbacks table{};

  void SetUp() override {
    ASSERT_FALSE(rom.empty());
    fill_overlay_callbacks(&table);
  }

  OverlayCompiled load(const GuestFunction& f, const GbaOverlayCallbacks* callbacks) {
    OverlayWorkItem item;
    item.pc = f.pc;
    item.thumb = f.thumb;
    item.image = rom.data();
    item.image_size = rom.size();
    item.base = kRomBase;
    OverlayCompiled out;
    std::string error;
    const std::string cache = dir.file(std::string("cache/rom/") + heal_backend_name(GetParam()) + "/linux-x64/abi5-ram3");
    EXPECT_TRUE(overlay_compile_one(item, cache, callbacks, true, GetParam(), &out, &error)) << f.symbol << ": " << error;
    return out;
  }

  armv4t::Instr decode_at(std::uint32_t pc, bool thumb) const {
    const std::uint8_t* at = rom.data() + (pc - kRomBase);
    if (thumb) return armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(at[0] | at[1] << 8), pc);
    return armv4t::ArmDecoder::decode(static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24), pc);
  }

  // Steps until the function's first exit: a call, or a transfer out of [start, end).
  std::string compare(const GuestFunction& f, const OverlayCompiled& o, const armv4t::CPUState& start) {
    MachineRecord& record = machine_record();
    record.reset();
    g_cpu = to_runtime(start);
    g_call_return_depth = 0;
    g_call_return_floor = 0;
    try {
      o.fn();
    } catch (const CodegenStop& stop) {
      return "stopped with " + stop.op;
    }
    const ArmCpuState got = g_cpu;
    const std::vector<MemoryWrite> got_writes = record.memory.writes();
    const std::uint64_t got_ticks = record.ticks;

    GuestMemory memory;
    GuestMemoryBus bus(memory);
    armv4t::CPUState want = start;
    std::uint64_t cycles = 0;
    for (std::uint64_t n = 0; n < kMaxSteps; ++n) {
      const armv4t::Instr instr = decode_at(want.R[15], f.thumb);
      std::uint32_t c = 0;
      armv4t::Interpreter::step(want, bus, instr, &c);
      cycles += c;
      const bool call = instr.link && !(f.thumb && want.R[15] == instr.address + 2);  // a BL's first half stays
      if (call || want.R[15] < o.pc || want.R[15] >= o.end) break;
    }
    std::string diff = describe_difference(want, got);
    if (got_ticks == 0) diff += "  ran no instruction\n";
    if (got_writes != memory.writes()) diff += "  memory writes differ\n";
    if (got_ticks != cycles) diff += "  cycles " + std::to_string(got_ticks) + " vs " + std::to_string(cycles) + "\n";
    return diff;
  }
};

TEST_P(OverlayEquivalence, CartridgeFunctionsMatchTheInterpreter) {
  if (GetParam() == HealBackend::tcc) GBAVANTRO_NEED_TOOL("tcc", "tcc");
  GuestFunction functions[] = {
      {"fold_table", true}, {"arm_fold.constprop.0", false}, {"copy_words.constprop.0", true},
      {"insertion_sort.constprop.0", true}, {"fib", true},
  };
  int runs = 0;
  std::size_t writes = 0;
  for (GuestFunction& f : functions) {
    f.pc = symbol_address(f.symbol);
    ASSERT_NE(f.pc, 0u) << f.symbol;
    const OverlayCompiled o = load(f, &table);
    ASSERT_NE(o.fn, nullptr) << f.symbol;
    std::mt19937 rng(f.pc);
    for (int s = 0; s < kStatesPerFunction; ++s) {
      const std::uint8_t mode = kAllModes[s % std::size(kAllModes)];
      const std::string diff = compare(f, o, random_state(rng, mode, f.thumb, f.pc));
      EXPECT_EQ(diff, "") << f.symbol << ", state " << s;
      ++runs;
      writes += machine_record().memory.writes().size();
    }
  }
  EXPECT_EQ(runs, static_cast<int>(std::size(functions)) * kStatesPerFunction);
  EXPECT_GT(writes, 0u) << "the sort and the copy store";
}

std::uint64_t g_counted_reads = 0;
std::uint32_t counting_read_u32(std::uint32_t address) {
  ++g_counted_reads;
  return bus_read_u32(address);
}

// Each library keeps the table it was handed, whatever another library was handed later.
TEST_P(OverlayEquivalence, TwoOverlaysKeepTheirOwnTable) {
  if (GetParam() == HealBackend::tcc) GBAVANTRO_NEED_TOOL("tcc", "tcc");
  GbaOverlayCallbacks counting = table;
  counting.bus_read_u32 = counting_read_u32;
  GuestFunction plain{"fold_table", true, symbol_address("fold_table")};
  GuestFunction counted{"copy_words.constprop.0", true, symbol_address("copy_words.constprop.0")};
  const OverlayCompiled a = load(plain, &table);
  const OverlayCompiled b = load(counted, &counting);
  ASSERT_NE(a.fn, nullptr);
  ASSERT_NE(b.fn, nullptr);
  std::mt19937 rng(1);
  for (const OverlayCompiled* o : {&a, &b, &a}) {
    const std::uint64_t before = g_counted_reads;
    g_cpu = to_runtime(random_state(rng, armv4t::kModeSystem, true, o->pc));
    machine_record().reset();
    o->fn();
    EXPECT_EQ(g_counted_reads > before, o == &b);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, OverlayEquivalence, ::testing::Values(HealBackend::tcc, HealBackend::gcc),
                         [](const auto& p) { return std::string(heal_backend_name(p.param)); });

}  // namespace
}  // namespace gbavantro::testing
