// Whole emitted functions against reviewed golden files (tests/runtime/emitter/golden). Each
// golden file is a complete translation unit, so the build also compiles it as C with tcc and as
// C++ with g++: overlays are built from the same text at run time.
// GBAVANTRO_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "guest_code.h"
#include "platform/env_switch.h"
#include "runtime/emitter/emit_function.h"

namespace gbavantro {
namespace {

using namespace testing;

std::string golden_unit(const char* title, const Function& fn, const std::vector<std::uint8_t>& image,
                        const HostNameMap& names, const std::unordered_set<std::uint64_t>* mod_hooked) {
  std::string out = std::string("/* Golden text of the function emitter: ") + title + ". */\n";
  out += "#include \"runtime/core/runtime_arm.h\"\n\n";
  std::map<std::uint64_t, std::string> sorted(names.begin(), names.end());
  for (const auto& [key, name] : sorted) out += "void " + name + "(void);\n";
  const std::string self = names.count(function_key(fn.start, fn.mode)) ? names.at(function_key(fn.start, fn.mode))
                                                                          : "overlay_function";
  if (!names.count(function_key(fn.start, fn.mode))) out += "void " + self + "(void);\n";
  out += "\nvoid " + self + "(void) {\n";
  out += emit_function_body_str(fn, image.data(), image.size(), fn.source, names, nullptr, mod_hooked);
  out += "}\n";
  return out;
}

void check_golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(GBAVANTRO_GEN_GOLDEN_DIR) + "/" + name;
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

std::uint16_t bl_hi(std::uint32_t at, std::uint32_t to) {
  return static_cast<std::uint16_t>(0xF000 | (((to - (at + 4)) >> 12) & 0x7FF));
}
// Both halves take their offsets from the first half's address (at).
std::uint16_t bl_lo(std::uint32_t at, std::uint32_t to) {
  return static_cast<std::uint16_t>(0xF800 | (((to - (at + 4)) >> 1) & 0x7FF));
}

// A family member: every instruction resumable, a polling loop, a Thumb call and a POP/BX return.
TEST(EmitFunctionGolden, ThumbFamilyMember) {
  constexpr std::uint32_t kCallee = 0x08000200;
  const std::uint32_t a = kCodeBase;
  const std::vector<std::uint8_t> image = thumb_bytes({
      0xB500,                                  // push {lr}
      thumb::kLdrR0R1,                         // loop: ldr r0, [r1]
      thumb::kCmpR0_0,                         // cmp r0, #0
      thumb::beq(a + 6, a + 2),                // beq loop
      bl_hi(a + 8, kCallee), bl_lo(a + 8, kCallee),  // bl callee
      thumb::kPopR3,                           // pop {r3}
      thumb::kBxR3,                            // bx r3: a return
  });
  const Function fn = whole_function(kCodeBase, image.size(), CpuMode::THUMB, true);
  const HostNameMap names = {{function_key(kCodeBase, CpuMode::THUMB), "gf_tfunc_08000100"},
                             {function_key(kCallee, CpuMode::THUMB), "gf_tfunc_08000200"}};
  check_golden("thumb_family_member.c", golden_unit("a Thumb family member", fn, image, names, nullptr));
}

// An overlay: no resume points, no names (every exit dispatches), the mod entry line.
TEST(EmitFunctionGolden, ArmOverlay) {
  const std::uint32_t a = kCodeBase;
  const auto bl = [](std::uint32_t at, std::uint32_t to) { return 0xEB000000u | (((to - (at + 8)) >> 2) & 0xFFFFFF); };
  const std::vector<std::uint8_t> image = arm_bytes({
      0xE5910000,             // loop: ldr r0, [r1]
      0xE3500000,             // cmp r0, #0
      0x0AFFFFFC,             // beq loop
      bl(a + 12, 0x08000300), // bl 0x08000300
      0xE1A0F00E,             // mov pc, lr
  });
  const Function fn = whole_function(kCodeBase, image.size(), CpuMode::ARM);
  const std::unordered_set<std::uint64_t> hooked = {function_key(kCodeBase, CpuMode::ARM)};
  check_golden("arm_overlay.c", golden_unit("an ARM overlay", fn, image, {}, &hooked));
}

}  // namespace
}  // namespace gbavantro
