// Images whose pointers, tables and copies point outside themselves, as guest-controlled memory
// can at run time. Every buffer is sized exactly, so an address-sanitizer build catches any read
// past its end; the checks here are the result's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/finder/function_finder.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kBase = 0x08000000;

void expect_sound_result(const FunctionFinder& f) {
  for (std::size_t i = 0; i < f.functions.size(); ++i) {
    const Function& fn = f.functions[i];
    EXPECT_LE(fn.start, fn.end) << fn.name;
    EXPECT_LE(fn.end - fn.start, f.image_size) << fn.name << " swept more than the image";
    EXPECT_TRUE(std::is_sorted(fn.resume_points.begin(), fn.resume_points.end()));
    EXPECT_FALSE(fn.absorbed);
    EXPECT_TRUE(fn.source >= f.base && fn.source - f.base < f.image_size) << fn.name;
    if (i > 0) {
      const Function& prev = f.functions[i - 1];
      EXPECT_TRUE(prev.start < fn.start || (prev.start == fn.start && prev.mode < fn.mode));
    }
  }
}

void append_half(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_word(std::vector<std::uint8_t>& out, std::uint32_t v) {
  append_half(out, static_cast<std::uint16_t>(v));
  append_half(out, static_cast<std::uint16_t>(v >> 16));
}

TEST(FinderHostileImage, EmptyAndTinyImages) {
  const std::uint8_t one = 0x70;
  for (const std::uint64_t size : {0u, 1u}) {
    FunctionFinder f(size == 0 ? nullptr : &one, size, kBase);
    f.add_seed(FunctionSeed{kBase, CpuMode::THUMB, {}, 0, false, false});
    f.add_seed(FunctionSeed{kBase, CpuMode::ARM, {}, 0, false, true});
    f.add_code_copy(0x03000000, kBase, 0xFFFFFFFFu, "huge");
    f.add_seed(FunctionSeed{0x03000000, CpuMode::ARM, {}, 0, false, false});
    f.aot_lo = 0;
    f.aot_hi = 0xFFFFFFFFu;
    f.run(256);
    // Nothing fits an instruction: at most empty functions (start = end) come out.
    for (const Function& fn : f.functions) {
      EXPECT_EQ(fn.start, fn.end);
    }
    EXPECT_FALSE(f.looks_like_code(kBase, CpuMode::THUMB, true));
    EXPECT_FALSE(f.is_thumb_func_prologue(kBase));
    EXPECT_FALSE(f.is_arm_func_prologue(kBase));
    EXPECT_EQ(f.read_u32(kBase), size == 0 ? 0u : 0x70u);
    EXPECT_EQ(f.read_u16(kBase - 1), 0u);
  }
}

TEST(FinderHostileImage, TableAndLiteralsPointingPastTheEnd) {
  // Thumb: a bounded switch whose table address is the image's last halfword, then literals
  // pointing just past the end and a pointer table that runs off it.
  std::vector<std::uint8_t> image;
  append_half(image, 0x28FF);  // cmp r0, #255
  append_half(image, 0xD800);  // bhi +0 (next)
  append_half(image, 0x0080);  // lsls r0, r0, #2
  append_half(image, 0x4902);  // ldr r1, [pc, #8]  -> word at 0x10
  append_half(image, 0x1840);  // adds r0, r0, r1
  append_half(image, 0x6800);  // ldr r0, [r0]
  append_half(image, 0x4687);  // mov pc, r0
  append_half(image, 0x4770);  // bx lr (padding)
  append_word(image, 0);       // 0x10: filled below
  append_word(image, kBase + 0x1D);  // a Thumb pointer to the last halfword
  append_half(image, 0x4770);
  append_half(image, 0xB500);  // push {lr}: a prologue whose body is missing
  // The pool at 0x10 holds the address of the last two bytes: the table runs off the image.
  const std::uint32_t last = kBase + static_cast<std::uint32_t>(image.size()) - 2;
  for (int i = 0; i < 4; ++i) {
    image[0x10 + i] = static_cast<std::uint8_t>(last >> (8 * i));
  }
  image.resize(image.size());  // exact size: no slack for an overrun to hide in
  FunctionFinder f(image.data(), image.size(), kBase);
  f.aot_lo = kBase;
  f.aot_hi = 0xFFFFFFFFu;
  f.add_seed(FunctionSeed{kBase, CpuMode::THUMB, {}, 0, false, true});
  f.add_seed(FunctionSeed{last, CpuMode::THUMB, {}, 0, true, false});
  f.add_seed(FunctionSeed{last, CpuMode::ARM, {}, 0, false, false});
  f.run(256);
  expect_sound_result(f);
  EXPECT_EQ(f.jump_table_candidates, 1u);
  EXPECT_TRUE(f.jump_tables.empty());
  f.harvest_aot_pointer_table(last - 2);
  EXPECT_EQ(f.read_u32(last), 0x0000B500u) << "bytes past the end read as zero";
  EXPECT_EQ(f.read_u32_public(last), 0u);
}

TEST(FinderHostileImage, CopiesReachingPastTheImage) {
  std::vector<std::uint8_t> image;
  append_word(image, 0xE1A0C00D);  // mov r12, sp
  append_word(image, 0xE92DD800);  // stmdb sp!, {r11, r12, lr, pc}
  append_half(image, 0xB510);      // push {r4, lr}
  FunctionFinder f(image.data(), image.size(), kBase);
  f.add_code_copy(0x03000000, kBase, 0x10000, "longer than the image");
  f.add_code_copy(0x03100000, kBase + 8, 0xFFFFFFF0u, "wraps");
  f.add_code_copy(0xFFFFFFF0, kBase, 0x100, "wraps the address space");
  f.add_seed(FunctionSeed{0x03000000, CpuMode::ARM, {}, 0, false, false});
  f.add_seed(FunctionSeed{0x03000008, CpuMode::THUMB, {}, 0, false, false});
  f.add_seed(FunctionSeed{0x03100000, CpuMode::THUMB, {}, 0, false, false});
  f.add_seed(FunctionSeed{0xFFFFFFF8, CpuMode::ARM, {}, 0, false, false});
  f.run(256);
  expect_sound_result(f);
  EXPECT_FALSE(f.can_read_at(0x03000008, 4));
  EXPECT_TRUE(f.can_read_at(0x03000008, 2));
}

TEST(FinderHostileImage, RandomImagesKeepEveryReadInside) {
  std::mt19937 rng(20261216);
  auto pick = [&rng](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
  };
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t base = round % 3 == 0 ? 0xFFFFF000u : kBase;
    std::vector<std::uint8_t> image(pick(0, 2048));
    for (std::uint8_t& b : image) {
      b = static_cast<std::uint8_t>(pick(0, 255));
    }
    // Sprinkle addresses that point at, near and past the image end.
    for (std::size_t at = 0; at + 4 <= image.size(); at += 4 * pick(1, 8)) {
      const std::uint32_t v = base + static_cast<std::uint32_t>(image.size()) - pick(0, 8) +
                              pick(0, 1);
      for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
      }
    }
    image.shrink_to_fit();
    FunctionFinder f(image.data(), image.size(), base);
    f.aot_lo = base;
    f.aot_hi = base + 0x1000;
    f.resume_every_instruction = round % 2 == 0;
    const std::uint32_t span = static_cast<std::uint32_t>(image.size()) + 16;
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t addr = base + pick(0, span) - 8;
      f.add_seed(FunctionSeed{addr, pick(0, 1) ? CpuMode::THUMB : CpuMode::ARM, {}, 0,
                              pick(0, 1) != 0, pick(0, 3) == 0});
    }
    f.add_code_copy(0x03000000, base + pick(0, span), pick(0, 4096), "copy");
    f.add_seed(FunctionSeed{0x03000000u + pick(0, 64), CpuMode::ARM, {}, 0, false, false});
    f.add_seed(FunctionSeed{0x03000000u + pick(0, 64), CpuMode::THUMB, {}, 0, false, false});
    f.add_data_range(base + pick(0, span), base + pick(0, span), "data");
    f.add_exclude(base + pick(0, span), "random");
    f.run(256);
    expect_sound_result(f);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round;
      break;
    }
  }
}

}  // namespace
}  // namespace gbavantro
