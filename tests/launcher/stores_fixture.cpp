/*
 * Resets the binding stores between tests and compares text with golden files in the source tree.
 * expect_golden either rewrites the golden file or reads it back through golden_text. Files are
 * read and written in binary, so a CRLF is not taken for a plain newline.
 */
#include "stores_fixture.h"

#include <fstream>
#include <iterator>

#include "launcher/stores/gb_binds.h"
#include "launcher/stores/genesis_binds.h"
#include "launcher/stores/keybinds.h"
#include "launcher/stores/n64_binds.h"
#include "launcher/stores/nes_binds.h"
#include "launcher/stores/pad_binds.h"
#include "launcher/stores/psx_binds.h"
#include "platform/env_switch.h"

namespace stores_test {
namespace {

std::string golden_path(const std::string& name) { return std::string(GBAVANTRO_SOURCE_DIR) + "/tests/launcher/golden/" + name; }

}  // namespace

void forget_stores() {
  vantroui_keybinds_forget_for_tests();
  vui_gb_binds_forget_for_tests();
  vui_genesis_binds_forget_for_tests();
  vui_n64_binds_forget_for_tests();
  vui_nes_binds_forget_for_tests();
  vui_pad_binds_forget_for_tests();
  vui_psx_binds_forget_for_tests();
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool exists(const std::string& path) {
  std::error_code ec;
  // With the error_code overload a failed lookup returns false and does not throw.
  return std::filesystem::exists(path, ec);
}

std::string golden_text(const std::string& name) {
  const std::string path = golden_path(name);
  // Non-fatal, because a fatal assertion cannot be used in a function that returns a value.
  EXPECT_TRUE(exists(path)) << path << " is missing; run with GBAVANTRO_UPDATE_GOLDEN=1 and review it";
  return read_text(path);
}

void expect_golden(const std::string& name, const std::string& text) {
  using gbavantro::env::Rule;
  if (gbavantro::env::is_on("GBAVANTRO_UPDATE_GOLDEN", Rule::kOnWhenSet)) {
    std::ofstream(golden_path(name), std::ios::binary | std::ios::trunc) << text;
    // An update run compares nothing, so it cannot fail on a difference.
    return;
  }
  EXPECT_EQ(golden_text(name), text) << "differs from golden/" << name;
}

}  // namespace stores_test
