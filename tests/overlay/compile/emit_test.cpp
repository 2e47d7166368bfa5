// The overlay source emitter against reviewed golden files (tests/overlay/golden): a small ARM
// and a small Thumb function, each a complete overlay module. The build also compiles both as C
// with tcc and as C++ with g++, as the two backends do. GBAVANTRO_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/emitter/guest_code.h"
#include "overlay/compile/overlay_emit.h"
#include "platform/env_switch.h"

namespace gbavantro {
namespace {

using namespace testing;

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

void check_golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(GBAVANTRO_OVERLAY_GOLDEN_DIR) + "/" + name;
  if (env::is_on("GBAVANTRO_UPDATE_GOLDEN", env::Rule::kOnWhenSet)) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing; run with GBAVANTRO_UPDATE_GOLDEN=1 and review it";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(text, golden.str()) << "emitted text differs from " << path;
}

std::string second_line(const std::string& text) {
  const std::size_t first = text.find('\n');
  return text.substr(first + 1, text.find('\n', first + 1) - first);
}

// ARM: a polling loop, a call out and a return through the link register.
std::vector<std::uint8_t> arm_image() {
  const std::uint32_t a = kCodeBase;
  const auto bl = [](std::uint32_t at, std::uint32_t to) { return 0xEB000000u | (((to - (at + 8)) >> 2) & 0xFFFFFF); };
  return arm_bytes({
      0xE5910000,             // loop: ldr r0, [r1]
      0xE3500000,             // cmp r0, #0
      0x0AFFFFFC,             // beq loop
      bl(a + 12, a + 0x20),   // bl callee
      0xE1A0F00E,             // mov pc, lr
      0, 0, 0,                // padding
      0xE12FFF1E,             // callee: bx lr
  });
}

// Thumb: push, a test that skips an increment, and a pop/bx return.
std::vector<std::uint8_t> thumb_image() {
  const std::uint32_t a = kCodeBase;
  return thumb_bytes({
      0xB500,                      // push {lr}
      thumb::kMovR2_0,             // mov r2, #0
      thumb::kLdrR0R1,             // ldr r0, [r1]
      thumb::kCmpR0_0,             // cmp r0, #0
      thumb::beq(a + 8, a + 12),   // beq skip
      thumb::kAddR2_1,             // add r2, #1
      thumb::kPopR3,               // skip: pop {r3}
      thumb::kBxR3,                // bx r3
  });
}

TEST(OverlayEmit, ArmFunctionMatchesItsGolden) {
  const auto image = arm_image();
  std::uint32_t end = kUntouched;
  const std::string text = emit_overlay_c(kCodeBase, false, image.data(), image.size(), kCodeBase, &end);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(end, kCodeBase + 0x14);
  char expected[96];
  std::snprintf(expected, sizeof expected, "// function 0x%08X mode=arm end=0x%08X\n", kCodeBase, end);
  EXPECT_EQ(second_line(text), expected);
  EXPECT_NE(text.find("OVL_EXPORT void func_08000100(void) {\n"), std::string::npos);
  EXPECT_NE(text.find("if (gba_mod_function_entry(0x08000100u, 0u, &g_cpu)) return;"), std::string::npos);
  check_golden("arm_function.c", text);
}

TEST(OverlayEmit, ThumbFunctionMatchesItsGolden) {
  const auto image = thumb_image();
  std::uint32_t end = kUntouched;
  const std::string text = emit_overlay_c(kCodeBase, true, image.data(), image.size(), kCodeBase, &end);
  ASSERT_FALSE(text.empty());
  // The finder ends the function at its branch target (the golden records where).
  EXPECT_GT(end, kCodeBase);
  EXPECT_LE(end, kCodeBase + image.size());
  char expected[96];
  std::snprintf(expected, sizeof expected, "// function 0x%08X mode=thumb end=0x%08X\n", kCodeBase, end);
  EXPECT_EQ(second_line(text), expected);
  EXPECT_NE(text.find("if (gba_mod_function_entry(0x08000100u, 1u, &g_cpu)) return;"), std::string::npos);
  check_golden("thumb_function.c", text);
}

// No function in the other instruction set starts there: empty text, end untouched.
TEST(OverlayEmit, WrongModeOrNoCodeGivesEmptyText) {
  const std::vector<std::uint8_t> undefined_thumb = thumb_bytes({0xE800, 0xE800});  // BLX suffix: not ARMv4T
  const std::vector<std::uint8_t> undefined_arm = arm_bytes({0xE7F000F0});           // permanently undefined
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* image;
    bool thumb;
    std::uint32_t pc;
  } cases[] = {
      {"Thumb request on undefined Thumb code", &undefined_thumb, true, kCodeBase},
      {"ARM request on undefined ARM code", &undefined_arm, false, kCodeBase},
      {"pc outside the image", &undefined_arm, false, kCodeBase + 0x100},
  };
  for (const Case& c : cases) {
    std::uint32_t end = kUntouched;
    EXPECT_EQ(emit_overlay_c(c.pc, c.thumb, c.image->data(), c.image->size(), kCodeBase, &end), "") << c.what;
    EXPECT_EQ(end, kUntouched) << c.what;
  }
}

}  // namespace
}  // namespace gbavantro
