// The high-level BIOS calls against results computed here: registers, memory and cycle costs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "runtime/bios_hle/bios_hle.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

// Common ground for the tests of single calls: set the argument registers with regs, dispatch with
// call, then read the results from g_cpu or the bus. State carries over between calls within one
// test, so each case sets its registers again.
class BiosHleTest : public MachineTest {
 protected:
  // Runs one call and returns the cycles it charged.
  std::uint64_t call(std::uint32_t swi) {
    // The cycle counter keeps running across calls, so the cost has to be taken as a difference. A
    // result of 1 from the dispatcher means it handled the call; 0 means it declined.
    const std::uint64_t before = g_runtime_cycles;
    EXPECT_EQ(gba::bios_hle_dispatch(swi), 1) << "SWI 0x" << std::hex << swi;
    return g_runtime_cycles - before;
  }
  // Arguments left out become 0, which keeps results of an earlier call from leaking into the next
  // one.
  void regs(std::uint32_t r0, std::uint32_t r1 = 0, std::uint32_t r2 = 0, std::uint32_t r3 = 0) {
    g_cpu.R[0] = r0;
    g_cpu.R[1] = r1;
    g_cpu.R[2] = r2;
    g_cpu.R[3] = r3;
  }
};

// Gives the register bits of a signed value: u(-3) is 0xFFFFFFFD.
constexpr std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }

TEST_F(BiosHleTest, Division) {
  struct Case {
    std::int32_t num, den;
    std::uint32_t r0, r1, r3, cost;
  };
  // r0 is the quotient, r1 the remainder and r3 the quotient's magnitude. The cost is 13 * n + 11,
  // where n is clz(den) - clz(num) but at least 1, so the cheapest division costs 24. For 100 / 7
  // that is 29 - 25 = 4 steps, or 63 cycles. Dividing by zero gives 1 or -1 with the numerator's
  // sign and returns the numerator as remainder; -5 / 0 takes 32 - 0 = 32 steps, or 427. INT_MIN /
  // -1 does not fit 32 signed bits and wraps to 0x80000000.
  const Case cases[] = {
      {7, -2, u(-3), 1, 3, 24},
      {-5, 0, u(-1), u(-5), 1, 427},
      {5, 0, 1, 5, 1, 13 * 3 + 11},  // clz(0) - clz(5) = 3
      {INT_MIN, -1, 0x80000000u, 0, 0x80000000u, 24},
      {0, 5, 0, 0, 0, 24},
      {100, 7, 14, 2, 14, 13 * 4 + 11},
      {-100, 7, u(-14), u(-2), 14, 13 * 29 + 11},  // a negative numerator has no leading zeros
  };
  for (const Case& c : cases) {
    // r2 gets a marker value, since the call must leave it as it was.
    regs(u(c.num), u(c.den), 0x2222);
    EXPECT_EQ(call(0x06), c.cost) << c.num << " / " << c.den;
    EXPECT_EQ(g_cpu.R[0], c.r0) << c.num << " / " << c.den;
    EXPECT_EQ(g_cpu.R[1], c.r1) << c.num << " / " << c.den;
    EXPECT_EQ(g_cpu.R[3], c.r3) << c.num << " / " << c.den;
    EXPECT_EQ(g_cpu.R[2], 0x2222u);
    // DivArm takes the denominator in r0 and the numerator in r1. Swapping them has to give the
    // same quotient at the same cost.
    regs(u(c.den), u(c.num));
    EXPECT_EQ(call(0x07), c.cost);
    EXPECT_EQ(g_cpu.R[0], c.r0) << "DivArm " << c.num << " / " << c.den;
  }
}

TEST_F(BiosHleTest, SquareRootIsTheFloorRootWithTheLoopsCost) {
  regs(0);
  EXPECT_EQ(call(0x08), 53u);
  EXPECT_EQ(g_cpu.R[0], 0u);
  regs(4);
  EXPECT_EQ(call(0x08), 48u);
  EXPECT_EQ(g_cpu.R[0], 2u);
  // The values sit on and beside perfect squares, where a root that is off by one shows up.
  // 0xFFFE0001 is 65535 squared, the largest square that fits 32 bits.
  for (const std::uint32_t x : {1u, 2u, 3u, 15u, 16u, 17u, 1000000u, 999999u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFE0001u}) {
    regs(x);
    call(0x08);
    // A double holds each 32-bit integer exactly, so the floor is reliable. In single precision
    // 0xFFFFFFFF would round up to 2^32 and give 65536 instead of 65535.
    const auto root = static_cast<std::uint32_t>(std::floor(std::sqrt(static_cast<double>(x))));
    EXPECT_EQ(g_cpu.R[0], root) << x;
  }
}

TEST_F(BiosHleTest, ArcTan) {
  regs(0);
  EXPECT_EQ(call(0x09), 45u);
  EXPECT_EQ(g_cpu.R[0], 0u);
  EXPECT_EQ(g_cpu.R[1], 0u);
  EXPECT_EQ(g_cpu.R[3], 41721u);
  // The tangent has 14 fraction bits, so 0x4000 is 1.0, and a result of 0x4000 would be a quarter
  // turn. The arc tangent of 1.0 is an eighth of a turn, 0x2000.
  regs(0x4000);
  EXPECT_EQ(call(0x09), 67u);
  EXPECT_EQ(g_cpu.R[0], 0x2000u);
  EXPECT_EQ(g_cpu.R[3], 0x8000u);
  regs(u(-0x4000));
  call(0x09);
  EXPECT_EQ(g_cpu.R[0], u(-0x2000));  // sign-extended from 16 bits
}

TEST_F(BiosHleTest, ArcTan2ByOctant) {
  struct Case {
    std::int32_t x, y;
    std::uint32_t angle;
  };
  // A full turn is 0x10000, so each octant adds 0x2000: (-1, 1) lies at 135 degrees, three
  // octants, giving 0x6000. The first row of cases lies on the axes, the second on the diagonals.
  const Case cases[] = {
      {0, 5, 0x4000}, {-3, 0, 0x8000}, {5, 0, 0}, {0, -5, 0xC000},
      {1, 1, 0x2000},  {-1, 1, 0x6000}, {-1, -1, 0xA000}, {1, -1, 0xE000},
  };
  for (const Case& c : cases) {
    regs(u(c.x), u(c.y));
    const std::uint64_t cost = call(0x0A);
    EXPECT_EQ(g_cpu.R[0], c.angle) << c.x << "," << c.y;
    EXPECT_EQ(g_cpu.R[3], 0x170u);
    // On an axis the angle is known without computing an arc tangent, so the call is cheap and r1
    // still holds y. Off the axes the cost depends on the ratio and is not checked.
    if (c.x == 0 || c.y == 0) {
      EXPECT_EQ(cost, 11u);
      EXPECT_EQ(g_cpu.R[1], u(c.y));
    }
  }
}

TEST_F(BiosHleTest, CpuSetAndCpuFastSet) {
  put_bytes(kEwram, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x10,
                     0x21, 0x32, 0x43, 0x54});
  // A count of 0 writes nothing and costs the bare 10 cycles. The costs checked below fit 10 plus
  // 2 for each unit moved.
  regs(kEwram, kEwram + 0x100, 0);
  EXPECT_EQ(call(0x0B), 10u);
  EXPECT_EQ(get_bytes(kEwram + 0x100, 2), (std::vector<std::uint8_t>{0, 0}));

  // Bit 24 keeps the source fixed, turning the copy into a fill. Three halfwords cover six bytes,
  // so the last two of the eight compared must still be 0.
  regs(kEwram, kEwram + 0x100, (1u << 24) | 3);  // 16-bit fill
  EXPECT_EQ(call(0x0B), 16u);
  EXPECT_EQ(get_bytes(kEwram + 0x100, 8), (std::vector<std::uint8_t>{0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0, 0}));
  EXPECT_EQ(g_cpu.R[0], kEwram);  // registers are not advanced
  EXPECT_EQ(g_cpu.R[2], (1u << 24) | 3);

  // Bit 26 selects words, so a count of 2 moves eight bytes and costs 10 + 2 * 2 = 14.
  regs(kEwram, kEwram + 0x200, (1u << 26) | 2);  // 32-bit copy
  EXPECT_EQ(call(0x0B), 14u);
  EXPECT_EQ(get_bytes(kEwram + 0x200, 8), get_bytes(kEwram, 8));

  // The count of 5 is rounded up to 8 words, which is 32 bytes and 10 + 2 * 8 = 26 cycles. The
  // four bytes after the block must stay 0.
  regs(kEwram, kEwram + 0x300, 5);  // CpuFastSet: words always, in blocks of 8
  EXPECT_EQ(call(0x0C), 26u);
  EXPECT_EQ(get_bytes(kEwram + 0x300, 32), get_bytes(kEwram, 32));
  EXPECT_EQ(get_bytes(kEwram + 0x320, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  regs(kEwram + 4, kEwram + 0x400, (1u << 24) | 3);  // CpuFastSet fill
  call(0x0C);
  // The third word of the output is compared, because there a fill and a copy differ: a copy would
  // have taken it from kEwram + 12.
  EXPECT_EQ(get_bytes(kEwram + 0x408, 4), get_bytes(kEwram + 4, 4));
}

TEST_F(BiosHleTest, ChecksumAndSoundBias) {
  regs(0);
  EXPECT_EQ(call(0x0D), 45u);
  EXPECT_EQ(g_cpu.R[0], 0xBAAE187Fu);
  EXPECT_EQ(g_cpu.R[1], 1u);
  EXPECT_EQ(g_cpu.R[3], 0x4000u);
  // The call sets the bias level to 0x200 when r0 is not 0, and to 0 when it is. The mask keeps
  // the ten low bits, so whatever the register holds above them does not matter here.
  regs(1);
  EXPECT_EQ(call(0x19), 45u);
  EXPECT_EQ(bus_read_u16(0x04000088) & 0x3FFu, 0x200u);
  regs(0);
  call(0x19);
  EXPECT_EQ(bus_read_u16(0x04000088) & 0x3FFu, 0u);
}

TEST_F(BiosHleTest, MidiKeyToFrequencySaturatesInsteadOfOverflowing) {
  // The call reads its base frequency from offset 4 of the record r0 points to. r1 is the key,
  // with 180 as the one that returns the base unchanged, and r2 is a fraction of a semitone in
  // 1/256 steps.
  bus_write_u32(kEwram + 4, 0x100000);
  regs(kEwram, 180, 0);
  EXPECT_EQ(call(0x1F), 45u);
  EXPECT_EQ(g_cpu.R[0], 0x100000u);
  regs(kEwram, 168, 0);  // one octave below the base key
  call(0x1F);
  EXPECT_EQ(g_cpu.R[0], 0x80000u);
  regs(kEwram, 192, 128);  // an octave and half a semitone above
  call(0x1F);
  // Twelve keys make an octave and 128 / 256 is half a semitone, so the exponent is 12.5 / 12. It
  // is computed in single precision, since the truncated result depends on the rounding.
  EXPECT_EQ(g_cpu.R[0], static_cast<std::uint32_t>(0x100000 * std::exp2f((192.0f + 0.5f - 180.0f) / 12.0f)));
  bus_write_u32(kEwram + 4, 0xFFFFFFFF);
  regs(kEwram, 0xFFFFFFFF, 0);  // far beyond any key: the quotient exceeds 32 bits
  call(0x1F);
  // The result is held at the largest 32-bit value. Converting an out-of-range float to an integer
  // would be undefined in C++.
  EXPECT_EQ(g_cpu.R[0], 0xFFFFFFFFu);
}

// The documented formulas, in single precision, truncated and wrapped to the field.
std::uint32_t fixed(float v) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(v * 256.0f))); }

TEST_F(BiosHleTest, BgAffineSet) {
  struct Entry {
    std::int32_t ox, oy;
    std::int16_t cx, cy, sx, sy;
    std::uint16_t angle;
  };
  // The first entry is the identity, the second mixes a rotation with different scales and an
  // off-centre origin, and the third pushes every field to an extreme.
  const Entry entries[] = {
      {0x1000, 0x2000, 0, 0, 0x100, 0x100, 0},
      {0x4000, 0x800, 120, 80, 0x180, 0x80, 0x2000},
      {0x7FFFFFFF, INT32_MIN, -32768, -32768, 0x7FFF, 0x7FFF, 0xC000},  // X and Y pass 32 bits
  };
  std::uint32_t src = kEwram;
  for (const Entry& e : entries) {
    bus_write_u32(src, u(e.ox));
    bus_write_u32(src + 4, u(e.oy));
    bus_write_u16(src + 8, static_cast<std::uint16_t>(e.cx));
    bus_write_u16(src + 10, static_cast<std::uint16_t>(e.cy));
    bus_write_u16(src + 12, static_cast<std::uint16_t>(e.sx));
    bus_write_u16(src + 14, static_cast<std::uint16_t>(e.sy));
    bus_write_u16(src + 16, e.angle);
    // The fields take 18 bytes, but an entry occupies 20 so that the next one starts on a word
    // boundary. Results are packed at 16 bytes each.
    src += 20;
  }
  regs(kEwram, kEwram + 0x100, 3);
  EXPECT_EQ(call(0x0E), 10u + 60u * 3);
  for (int i = 0; i < 3; ++i) {
    const Entry& e = entries[i];
    // Only the upper byte of the angle counts: 0x2000 becomes 32, and 32 / 128 of pi is an eighth
    // of a turn.
    const float theta = static_cast<float>(e.angle >> 8) * (1.0f / 128.0f) * 3.1415927f;
    const float fx = e.sx / 256.0f, fy = e.sy / 256.0f;
    const float pa = fx * std::cos(theta), pb = -fx * std::sin(theta);
    const float pc = fy * std::sin(theta), pd = fy * std::cos(theta);
    // The translation moves the rotated and scaled screen centre onto the origin, so it uses the
    // unrounded matrix values, not the fixed-point ones written to memory.
    const float x = e.ox / 256.0f - (e.cx * pa + e.cy * pb);
    const float y = e.oy / 256.0f - (e.cx * pc + e.cy * pd);
    const std::uint32_t dst = kEwram + 0x100 + 16 * static_cast<std::uint32_t>(i);
    // The matrix terms are 16-bit fields with 8 fraction bits, hence the mask. X and Y use the
    // full 32 bits, to which fixed already wraps.
    EXPECT_EQ(bus_read_u16(dst), fixed(pa) & 0xFFFF) << i;
    EXPECT_EQ(bus_read_u16(dst + 2), fixed(pb) & 0xFFFF) << i;
    EXPECT_EQ(bus_read_u16(dst + 4), fixed(pc) & 0xFFFF) << i;
    EXPECT_EQ(bus_read_u16(dst + 6), fixed(pd) & 0xFFFF) << i;
    EXPECT_EQ(bus_read_u32(dst + 8), fixed(x)) << i;
    EXPECT_EQ(bus_read_u32(dst + 12), fixed(y)) << i;
  }
  // Literal values guard against a mistake shared by the call and the formulas above: scale 1.0 at
  // angle 0 is 0x100, and with the centre at 0 X equals the origin.
  EXPECT_EQ(bus_read_u16(kEwram + 0x100), 0x100u);  // identity: pa = 1.0
  EXPECT_EQ(bus_read_u32(kEwram + 0x108), 0x1000u);

  bus_write_u32(kEwram + 0x200, 0x5A5A5A5A);
  // The count is signed. Read as unsigned, -1 would run on for billions of entries; here it means
  // no entries, the base cost of 10 and an untouched destination.
  regs(kEwram, kEwram + 0x200, u(-1));
  EXPECT_EQ(call(0x0E), 10u);
  EXPECT_EQ(bus_read_u32(kEwram + 0x200), 0x5A5A5A5Au);
}

TEST_F(BiosHleTest, ObjAffineSetWritesWithTheStride) {
  bus_write_u16(kEwram, 0x200);      // scale x 2.0
  bus_write_u16(kEwram + 2, 0x80);   // scale y 0.5
  bus_write_u16(kEwram + 4, 0x4000); // a quarter turn
  // r3 is the distance between the four results, not between entries. A stride of 8 puts them at
  // +0, +8, +0x10 and +0x18, as the parameters lie in OAM, interleaved with the sprite attributes.
  regs(kEwram, kEwram + 0x100, 1, 8);
  EXPECT_EQ(call(0x0F), 50u);
  EXPECT_EQ(bus_read_u16(kEwram + 0x100), fixed(2.0f * std::cos(3.1415927f / 2)) & 0xFFFF);
  // At a quarter turn the sine is 1, so the second term is -2.0, or 0xFE00 in 16 bits, and the
  // third is 0.5, or 0x80. The cosine terms are tiny and truncate to 0.
  EXPECT_EQ(bus_read_u16(kEwram + 0x108), fixed(-2.0f) & 0xFFFF);
  EXPECT_EQ(bus_read_u16(kEwram + 0x110), fixed(0.5f) & 0xFFFF);
  EXPECT_EQ(bus_read_u16(kEwram + 0x118), fixed(0.5f * std::cos(3.1415927f / 2)) & 0xFFFF);
}

// A declined call still has to be run by the BIOS code, which needs its arguments intact and must
// not be charged twice. So the dispatcher returns 0 and leaves both registers and clock alone.
TEST_F(BiosHleTest, CallsLeftToTheBiosAreDeclinedWithoutCost) {
  for (const std::uint32_t swi : {0x00u, 0x01u, 0x02u, 0x03u, 0x04u, 0x05u, 0x1Au, 0x1Eu, 0x20u, 0xFFu}) {
    const std::uint64_t before = g_runtime_cycles;
    regs(1, 2, 3, 4);
    EXPECT_EQ(gba::bios_hle_dispatch(swi), 0) << swi;
    EXPECT_EQ(g_runtime_cycles, before);
    EXPECT_EQ(g_cpu.R[0], 1u);
  }
}

TEST_F(BiosHleTest, ModeSwitchInstallsTheHook) {
  // The hook pointer is global. Ending on LLE clears it again, so ordinary calls are not
  // intercepted after this test.
  gba::bios_hle_set_mode(gba::BiosHleMode::Hle);
  EXPECT_NE(g_bios_hle_hook, nullptr);
  EXPECT_EQ(gba::bios_hle_mode(), gba::BiosHleMode::Hle);
  gba::bios_hle_set_mode(gba::BiosHleMode::Lle);
  EXPECT_EQ(g_bios_hle_hook, nullptr);
  EXPECT_STREQ(gba::bios_hle_mode_name(gba::BiosHleMode::Lle), "LLE (recompiled BIOS)");
  EXPECT_STREQ(gba::bios_hle_mode_name(gba::BiosHleMode::Hle), "HLE (with LLE fallback)");
  // 7 is no enumerator; the name function must return a string even then, not a null pointer.
  EXPECT_STREQ(gba::bios_hle_mode_name(static_cast<gba::BiosHleMode>(7)), "unknown");
}

TEST_F(BiosHleTest, BootSkipLeavesTheBiosHandOverState) {
  // Everything is filled with junk first, so a zero afterwards proves that it was written and was
  // not there from the start.
  for (auto& r : g_cpu.R) r = 0xDEADBEEF;
  // These two banked registers are markers for state that the hand-over must leave alone.
  g_cpu.r13_bank[ARM_BANK_FIQ] = 0x1234;
  g_cpu.spsr_bank[ARM_BANK_IRQ] = 0x5678;
  bus_write_u32(0x03007FFC, 0x08001234);
  gba::bios_hle_boot_skip(0x08000000);
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(g_cpu.R[i], 0u) << i;
  EXPECT_EQ(g_cpu.R[13], 0x03007F00u);
  EXPECT_EQ(g_cpu.R[14], 0u);
  EXPECT_EQ(g_cpu.R[15], 0x08000000u);
  // 0x1F is System mode in ARM state with both interrupt disable bits clear.
  EXPECT_EQ(g_cpu.cpsr, 0x1Fu);
  // System mode shares its stack pointer with User mode, so this bank has to agree with R[13]. If
  // they differed, the next mode switch would load the wrong stack.
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_USER], 0x03007F00u);
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_IRQ], 0x03007FA0u);
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_SUPERVISOR], 0x03007FE0u);
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_FIQ], 0x1234u);
  EXPECT_EQ(g_cpu.spsr_bank[ARM_BANK_IRQ], 0x5678u);
  // The last word of IWRAM is where the BIOS looks up the game's interrupt handler, so an old
  // pointer must not survive the boot.
  EXPECT_EQ(bus_read_u32(0x03007FFC), 0u);
}

}  // namespace
}  // namespace gbavantro::testing
