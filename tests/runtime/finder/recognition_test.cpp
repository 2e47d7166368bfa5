// Code recognition: do a few instructions decode, does the address start with a prologue.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/finder/function_finder.h"

namespace gbavantro {
namespace {

// Checks the two questions the finder asks of raw bytes: whether they decode as code, and whether
// they open a function. The builders turn encodings into a little-endian image, which a finder
// then reads at kBase or through a code copy. The last argument of looks_like_code selects the
// thorough test of several instructions; without it a bad later instruction goes unnoticed.
constexpr std::uint32_t kBase = 0x08000000;

// Thumb encodings used below.
constexpr std::uint16_t kThumbMovsR0 = 0x2001;     // movs r0, #1
// Undefined on the GBA's ARMv4T, but ARMv5T uses this prefix for BLX, so a decoder for later cores
// would accept it.
constexpr std::uint16_t kThumbUndefined = 0xE800;  // 11101: undefined
constexpr std::uint16_t kThumbPushR4R7Lr = 0xB5F0;
// Differs from the value above only in bit 8, which adds lr to the PUSH list.
constexpr std::uint16_t kThumbPushR4R7 = 0xB4F0;
// ARM encodings.
constexpr std::uint32_t kArmMovR12Sp = 0xE1A0C00D;
// The low 16 bits are the register list: 0xD800 sets bits 15, 14, 12 and 11. Bit 14 is lr, the one
// the prologue test depends on.
constexpr std::uint32_t kArmStmdbSpR11R12LrPc = 0xE92DD800;
constexpr std::uint32_t kArmStmdbSpR4R5 = 0xE92D0030;
constexpr std::uint32_t kArmNop = 0xE1A00000;       // mov r0, r0
constexpr std::uint32_t kArmUndefined = 0xE7F000F0;

// Stores the low byte first: 0xB5F0 becomes F0 B5.
std::vector<std::uint8_t> halfwords(std::initializer_list<std::uint16_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t v : values) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values) {
    for (int i = 0; i < 4; ++i) {
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  return out;
}

TEST(FinderRecognition, MisalignedAddressesAreNeverCode) {
  const auto image = words({kArmNop, kArmNop, kArmNop, kArmNop});
  FunctionFinder f(image.data(), image.size(), kBase);
  EXPECT_FALSE(f.looks_like_code(kBase + 1, CpuMode::THUMB, false));
  EXPECT_FALSE(f.looks_like_code(kBase + 2, CpuMode::ARM, false));
  // The upper half of the ARM NOP is 0xE1A0, which as Thumb is an unconditional branch, so it
  // decodes.
  EXPECT_TRUE(f.looks_like_code(kBase + 2, CpuMode::THUMB, false));
  EXPECT_TRUE(f.looks_like_code(kBase + 4, CpuMode::ARM, true));
}

TEST(FinderRecognition, ThoroughTestStopsAtTheImageEnd) {
  const auto image = halfwords({kThumbMovsR0, kThumbMovsR0, kThumbMovsR0, kThumbMovsR0,
                                kThumbMovsR0, kThumbMovsR0, kThumbMovsR0, kThumbMovsR0});
  FunctionFinder f(image.data(), image.size(), kBase);
  // Six bytes before the end: three halfwords decode, the fourth is not there.
  EXPECT_TRUE(f.looks_like_code(kBase + 10, CpuMode::THUMB, true));
  // Running out of image after some decoded instructions is accepted, but here not even the first
  // one exists.
  EXPECT_FALSE(f.looks_like_code(kBase + 16, CpuMode::THUMB, false));
}

TEST(FinderRecognition, UndefinedInstructionAmongTheFirstSix) {
  const auto image = halfwords({kThumbMovsR0, kThumbMovsR0, kThumbUndefined, kThumbMovsR0,
                                kThumbMovsR0, kThumbMovsR0, kThumbMovsR0, kThumbMovsR0});
  FunctionFinder f(image.data(), image.size(), kBase);
  // The undefined halfword is the third, so only the thorough test from kBase meets it. The quick
  // test fails once it starts on that halfword, at kBase + 4.
  EXPECT_FALSE(f.looks_like_code(kBase, CpuMode::THUMB, true));
  EXPECT_TRUE(f.looks_like_code(kBase, CpuMode::THUMB, false));
  EXPECT_FALSE(f.looks_like_code(kBase + 4, CpuMode::THUMB, false));
  // ARM alike.
  const auto arm = words({kArmNop, kArmUndefined, kArmNop});
  FunctionFinder g(arm.data(), arm.size(), kBase);
  EXPECT_FALSE(g.looks_like_code(kBase, CpuMode::ARM, true));
  EXPECT_TRUE(g.looks_like_code(kBase, CpuMode::ARM, false));
}

TEST(FinderRecognition, DataRangesAreNotCode) {
  const auto image = words({kArmNop, kArmNop, kArmNop, kArmNop});
  FunctionFinder f(image.data(), image.size(), kBase);
  f.add_data_range(kBase + 4, kBase + 8, "pool");
  EXPECT_FALSE(f.looks_like_code(kBase + 4, CpuMode::ARM, false));
  EXPECT_TRUE(f.looks_like_code(kBase, CpuMode::ARM, false));
}

TEST(FinderRecognition, ArmPrologues) {
  // The push with lr may be the first or the second word. At offset 16 a plain NOP precedes it and
  // the answer is still yes, so the first word need not be the MOV; at offset 12 both words are
  // NOPs and the answer is no.
  const auto image = words({kArmMovR12Sp, kArmStmdbSpR11R12LrPc, kArmStmdbSpR4R5, kArmNop,
                            kArmNop, kArmStmdbSpR11R12LrPc});
  FunctionFinder f(image.data(), image.size(), kBase);
  EXPECT_TRUE(f.is_arm_func_prologue(kBase)) << "MOV r12, sp then STMDB sp!, {.., lr}";
  EXPECT_TRUE(f.is_arm_func_prologue(kBase + 4));
  EXPECT_FALSE(f.is_arm_func_prologue(kBase + 8)) << "STMDB sp! without lr";
  EXPECT_FALSE(f.is_arm_func_prologue(kBase + 12));
  EXPECT_TRUE(f.is_arm_func_prologue(kBase + 16)) << "second word, at the image end";
  EXPECT_FALSE(f.is_arm_func_prologue(kBase + 24));
}

TEST(FinderRecognition, ThumbPrologues) {
  const auto image = halfwords({kThumbPushR4R7Lr, kThumbPushR4R7, kThumbMovsR0});
  FunctionFinder f(image.data(), image.size(), kBase);
  EXPECT_TRUE(f.is_thumb_func_prologue(kBase));
  EXPECT_FALSE(f.is_thumb_func_prologue(kBase + 2));
  EXPECT_FALSE(f.is_thumb_func_prologue(kBase + 4));
  EXPECT_FALSE(f.is_thumb_func_prologue(kBase + 6)) << "past the end";
  // Through a code copy.
  f.add_code_copy(0x03000000, kBase, 6, "copy");
  EXPECT_TRUE(f.is_thumb_func_prologue(0x03000000));
}

}  // namespace
}  // namespace gbavantro
