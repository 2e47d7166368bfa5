// The inline fast paths translated families are compiled with, held to the out-of-line
// functions of the same names: every read through a page, every inline tick, condition, flag
// setter and shifter must leave exactly what the out-of-line call leaves. Calls written with the
// name in parentheses, `(bus_read_u32)(a)`, reach the out-of-line function.
#define RUNTIME_ARM_FAST_PATHS 1

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kRomBase = 0x08000000;
constexpr std::uint32_t kCodePc = 0x08000200;  // R15 outside the BIOS: reads may use pages
constexpr std::uint32_t kPage = RUNTIME_PAGE_MASK + 1;
// One whole page, then a part of the next one: the image ends inside a page.
constexpr std::size_t kRomSize = kPage + 0x104;

class FastPathsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    for (std::size_t i = 0; i < rom_.size(); ++i) rom_[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    attach_rom(*bus_, rom_.data(), rom_.size());
    connect_clock(machine_);
    g_cpu.R[15] = kCodePc;
    sync_bios_access();
  }

  std::vector<std::uint8_t> rom_ = std::vector<std::uint8_t>(kRomSize);
};

struct ReadCase {
  const char* what;
  std::uint32_t address;
};

constexpr ReadCase kReads[] = {
    {"EWRAM", 0x02000100},
    {"EWRAM mirror", 0x02040104},
    {"IWRAM", 0x03007FF0},
    {"IWRAM mirror", 0x03FFFFFC},
    {"ROM header", 0x08000000},
    {"GPIO registers", 0x080000C4},
    {"ROM first page", 0x08004000},
    {"ROM tail page inside the image", kRomBase + kPage + 0x100},
    {"ROM tail page past the image", kRomBase + kPage + 0x104},
    {"ROM tail page far past the image", kRomBase + kPage + 0x7FFC},
    {"ROM past the image", kRomBase + 4 * kPage},
    {"ROM second mirror", 0x0A004000},
    {"ROM EEPROM window", 0x0D004000},
    {"unaligned ROM", 0x08004001},
    {"BIOS", 0x00000100},
};

TEST_F(FastPathsTest, ReadsAgreeWithTheBusFunctions) {
  put_bytes(0x02000100, {0x11, 0x22, 0x33, 0x44});
  put_bytes(0x03007FF0, {0x55, 0x66, 0x77, 0x88});
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.what);
    // The out-of-line read first, so that the page it may open serves the inline one.
    const std::uint32_t word = (bus_read_u32)(c.address & ~3u);
    const std::uint32_t half = (bus_read_u16)(c.address & ~1u);
    const std::uint32_t byte = (bus_read_u8)(c.address);
    EXPECT_EQ(bus_read_u32(c.address & ~3u), word);
    EXPECT_EQ(bus_read_u16(c.address & ~1u), half);
    EXPECT_EQ(bus_read_u8(c.address), byte);
    EXPECT_EQ(bus_read_u8(c.address + 3), (bus_read_u8)(c.address + 3));
  }
  // The paged cases were served by pages, the others were left out of line.
  const auto paged = [](std::uint32_t address) { return g_runtime_read_pages[address >> RUNTIME_PAGE_SHIFT] != nullptr; };
  EXPECT_TRUE(paged(0x02000100));
  EXPECT_TRUE(paged(0x08004000));
  EXPECT_TRUE(paged(kRomBase + kPage));
  EXPECT_FALSE(paged(kRomBase + 4 * kPage));
  EXPECT_FALSE(paged(0x0D004000));
}

TEST_F(FastPathsTest, WritesToCodeAreSeenThroughAnOpenPage) {
  const std::uint32_t code = 0x03000040;
  bus_write_u32(code, 0xE3A00001);  // mov r0,#1
  (bus_read_u32)(code);             // opens the page
  EXPECT_NE(g_runtime_read_pages[code >> RUNTIME_PAGE_SHIFT], nullptr);
  bus_write_u32(code, 0xE3A00002);  // the code rewrites itself: mov r0,#2
  EXPECT_EQ(bus_read_u32(code), 0xE3A00002u);
  bus_write_u8(code, 0x07);
  EXPECT_EQ(bus_read_u32(code), 0xE3A00007u);
}

struct CountingObserver : gba::BusWriteObserver {
  bool on_bus_write(std::uint8_t, std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t, std::uint32_t) override {
    ++writes;
    return false;
  }
  int writes = 0;
};

TEST_F(FastPathsTest, WorkRamWritesAgreeWithTheBusFunctions) {
  for (const std::uint32_t address : {0x02000100u, 0x0203FFFCu, 0x02FFFFF8u, 0x03007FF0u, 0x03FFFFF0u}) {
    SCOPED_TRACE(address);
    (bus_write_u32)(address, 0);  // opens the page
    (bus_write_u32)(address + 4, 0);
    std::uint64_t epoch = g_idle_disturb_epoch;
    bus_write_u32(address, 0x11223344);
    bus_write_u16(address + 4, 0xAABBCCDD);  // the halfword keeps its low 16 bits
    bus_write_u8(address + 7, 0x1EE);        // the byte its low 8
    bus_write_u16(address + 1, 0x5566);      // unaligned: out of line, as the bus stores it
    EXPECT_EQ(g_idle_disturb_epoch, epoch + 4);  // every write counts once
    EXPECT_EQ(bus_->read32(address), 0x11556644u);
    EXPECT_EQ(bus_->read32(address + 4), 0xEE00CCDDu);
  }
  CountingObserver observer;
  bus_->write_observer = &observer;  // installed directly: read where it lives
  bus_write_u32(0x02000100, 1);
  bus_write_u8(0x03007FF0, 1);
  bus_->write_observer = nullptr;
  EXPECT_EQ(observer.writes, 2);
}

TEST_F(FastPathsTest, GatesShutWhereTheSlowPathHasWorkToDo) {
  (bus_read_u32)(0x02000000);
  ASSERT_NE(g_runtime_read_pages[0x02000000 >> RUNTIME_PAGE_SHIFT], nullptr);
  // In the BIOS the read must store the protection inputs: the out-of-line read does.
  g_cpu.R[15] = 0x00000100;
  bus_read_u32(0x02000000);
  EXPECT_TRUE(bus_->bios_readable);
  g_cpu.R[15] = kCodePc;
  bus_read_u32(0x02000000);
  EXPECT_FALSE(bus_->bios_readable);
  // A new machine forgets every page.
  set_active_bus(nullptr);
  EXPECT_EQ(g_runtime_read_pages[0x02000000 >> RUNTIME_PAGE_SHIFT], nullptr);
  EXPECT_EQ(bus_read_u32(0x02000000), 0u);  // no machine: the out-of-line read gives 0
}

struct ClockState {
  std::uint64_t cycles;
  std::uint64_t pending;
  std::int64_t budget;
  std::uint32_t line;
  std::uint32_t dot;
};

ClockState clock_state(const gba::GbaPpu& ppu) {
  return {g_runtime_cycles, machine::g_pending_cycles, machine::g_event_budget, ppu.line, ppu.dot};
}

TEST_F(FastPathsTest, InlineTicksLeaveTheClockWhereOutOfLineTicksDo) {
  const auto run = [this](bool inline_ticks) {
    // A fresh machine each time: every device starts from reset.
    machine_ = make_machine();
    connect_clock(machine_);
    g_runtime_cycles = 0;
    runtime_discard_device_lag();
    std::vector<ClockState> seen;
    for (std::uint32_t i = 0; i < 200000; ++i) {
      const std::uint32_t cycles = 1 + (i * 7) % 9;
      if (inline_ticks) {
        runtime_tick(cycles);
      } else {
        (runtime_tick)(cycles);
      }
      if (i % 997 == 0) seen.push_back(clock_state(*ppu_));
    }
    return seen;
  };
  const std::vector<ClockState> out_of_line = run(false);
  const std::vector<ClockState> inlined = run(true);
  ASSERT_EQ(out_of_line.size(), inlined.size());
  for (std::size_t i = 0; i < inlined.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inlined[i].cycles, out_of_line[i].cycles);
    EXPECT_EQ(inlined[i].pending, out_of_line[i].pending);
    EXPECT_EQ(inlined[i].budget, out_of_line[i].budget);
    EXPECT_EQ(inlined[i].line, out_of_line[i].line);
    EXPECT_EQ(inlined[i].dot, out_of_line[i].dot);
  }
}

TEST_F(FastPathsTest, InlineTickReadsTheMaskAndSessionModeWhereTheyLive) {
  runtime_tick(1);  // measures the horizon: the next ticks could only count
  ASSERT_TRUE(g_runtime_tick_plain);
  g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_I_BIT;
  raise_irq(1);
  runtime_tick(1);  // masked: counting is all there is to do
  EXPECT_EQ(g_runtime_irq_entries, 0u);
  // Session mode is read where it lives, even when written directly.
  machine::g_session_execution = true;
  const std::uint64_t pending = machine::g_pending_cycles;
  runtime_tick(5);
  machine::g_session_execution = false;
  EXPECT_EQ(machine::g_pending_cycles, pending);
}

TEST_F(FastPathsTest, YieldCheckReadsEveryInputWhereItLives) {
  g_runtime_watchdog_checks = false;
  EXPECT_FALSE(runtime_should_yield());
  g_runtime_break_pc = kCodePc;
  EXPECT_TRUE(runtime_should_yield());
  g_runtime_break_pc = 0;
  g_frame_present_quit = true;
  EXPECT_TRUE(runtime_should_yield());
  g_frame_present_quit = false;
  bus_->io.halted = true;
  EXPECT_TRUE(runtime_should_yield());
  bus_->io.halted = false;
  EXPECT_FALSE(runtime_should_yield());
}

// The five flags of the gate word are written by their own names all over the program; each
// must land in its byte, so one load of the word sees it. The barrier stands where a call
// would stand in translated code: the names and the word are different objects to the compiler.
TEST_F(FastPathsTest, GateFlagsWrittenByNameShowInTheGateWord) {
  struct GateFlag {
    const char* what;
    bool* flag;
    unsigned byte;
  };
  const GateFlag flags[] = {
      {"session mode", &g_runtime_session_execution, RUNTIME_GATE_SESSION},
      {"present quit", &g_frame_present_quit, RUNTIME_GATE_PRESENT_QUIT},
      {"unwind request", &g_runtime_unwind_request, RUNTIME_GATE_UNWIND},
      {"watchdog checks", &g_runtime_watchdog_checks, RUNTIME_GATE_WATCHDOG},
  };
  g_runtime_watchdog_checks = false;
  asm volatile("" ::: "memory");
  ASSERT_EQ(runtime_fast_gate(), 0u);
  for (const GateFlag& f : flags) {
    *f.flag = true;
    asm volatile("" ::: "memory");
    EXPECT_EQ(g_runtime_gate_word[f.byte], 1u) << f.what;
    EXPECT_NE(runtime_fast_gate() & RUNTIME_GATE_YIELD_MASK, 0u) << f.what;
    *f.flag = false;
  }
  g_runtime_shadow_tick = 0x01000000;  // its top byte alone
  asm volatile("" ::: "memory");
  EXPECT_NE(runtime_fast_gate() & RUNTIME_GATE_TICK_MASK, 0u);
  EXPECT_EQ(runtime_fast_gate() & RUNTIME_GATE_YIELD_MASK, 0u);
  g_runtime_shadow_tick = 0;
  g_runtime_unwind_request = true;
  EXPECT_TRUE(runtime_should_yield());
  g_runtime_unwind_request = false;
  asm volatile("" ::: "memory");
  EXPECT_EQ(runtime_fast_gate(), 0u);
  EXPECT_FALSE(runtime_should_yield());
}

constexpr std::uint32_t kValues[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF, 0x12345678,
                                     31, 32, 33, 255};
constexpr std::uint32_t kNzcvShift = 28;
constexpr std::uint32_t kNzcvCombinations = 16;

// Runs `op` from every flag start, inline and out of line, and compares CPSR and result.
template <typename Inline, typename OutOfLine>
void expect_same(Inline inline_op, OutOfLine out_of_line_op) {
  for (std::uint32_t nzcv = 0; nzcv < kNzcvCombinations; ++nzcv) {
    const std::uint32_t start = nzcv << kNzcvShift;
    for (const std::uint32_t a : kValues) {
      for (const std::uint32_t b : kValues) {
        g_cpu.cpsr = ARM_MODE_SYSTEM | start;
        const std::uint32_t r1 = out_of_line_op(a, b);
        const std::uint32_t cpsr1 = g_cpu.cpsr;
        g_cpu.cpsr = ARM_MODE_SYSTEM | start;
        const std::uint32_t r2 = inline_op(a, b);
        ASSERT_EQ(r2, r1) << a << " " << b;
        ASSERT_EQ(g_cpu.cpsr, cpsr1) << a << " " << b;
      }
    }
  }
}

TEST_F(FastPathsTest, FlagSettersShiftersAndConditionsAgree) {
  expect_same([](std::uint32_t a, std::uint32_t b) { arm_set_nz(a ^ b); return 0u; },
              [](std::uint32_t a, std::uint32_t b) { (arm_set_nz)(a ^ b); return 0u; });
  expect_same([](std::uint32_t a, std::uint32_t b) { arm_set_nzc_logic(a & b, b & 1u); return 0u; },
              [](std::uint32_t a, std::uint32_t b) { (arm_set_nzc_logic)(a & b, b & 1u); return 0u; });
  expect_same([](std::uint32_t a, std::uint32_t b) { arm_set_nzcv_add(a, b, a + b); return 0u; },
              [](std::uint32_t a, std::uint32_t b) { (arm_set_nzcv_add)(a, b, a + b); return 0u; });
  expect_same([](std::uint32_t a, std::uint32_t b) { arm_set_nzcv_sub(a, b, a - b); return 0u; },
              [](std::uint32_t a, std::uint32_t b) { (arm_set_nzcv_sub)(a, b, a - b); return 0u; });
  expect_same([](std::uint32_t a, std::uint32_t b) { arm_set_nzcv_adc(a, b, 1u, a + b + 1u); return 0u; },
              [](std::uint32_t a, std::uint32_t b) { (arm_set_nzcv_adc)(a, b, 1u, a + b + 1u); return 0u; });
  expect_same([](std::uint32_t a, std::uint32_t b) { arm_set_nzcv_sbc(a, b, 0u, a - b - 1u); return 0u; },
              [](std::uint32_t a, std::uint32_t b) { (arm_set_nzcv_sbc)(a, b, 0u, a - b - 1u); return 0u; });
  expect_same([](std::uint32_t a, std::uint32_t b) { return arm_shift_lsl(a, b, 1); },
              [](std::uint32_t a, std::uint32_t b) { return (arm_shift_lsl)(a, b, 1); });
  expect_same([](std::uint32_t a, std::uint32_t b) { return arm_shift_lsr(a, b, 1); },
              [](std::uint32_t a, std::uint32_t b) { return (arm_shift_lsr)(a, b, 1); });
  expect_same([](std::uint32_t a, std::uint32_t b) { return arm_shift_asr(a, b, 1); },
              [](std::uint32_t a, std::uint32_t b) { return (arm_shift_asr)(a, b, 1); });
  expect_same([](std::uint32_t a, std::uint32_t b) { return arm_shift_ror(a, b, b & 1); },
              [](std::uint32_t a, std::uint32_t b) { return (arm_shift_ror)(a, b, b & 1); });
  expect_same([](std::uint32_t a, std::uint32_t) { return static_cast<std::uint32_t>(arm_cond_passes(a)); },
              [](std::uint32_t a, std::uint32_t) { return static_cast<std::uint32_t>((arm_cond_passes)(a)); });
  expect_same([](std::uint32_t a, std::uint32_t b) { return runtime_mem_cycles(a << 24 | b, 4u >> (b & 2u), b & 1); },
              [](std::uint32_t a, std::uint32_t b) { return (runtime_mem_cycles)(a << 24 | b, 4u >> (b & 2u), b & 1); });
}

}  // namespace
}  // namespace gbavantro::testing
