// keybinds.ini is written by the launcher's keyboard store and read by the game window: a file
// the store writes must give the window the same scancode for every console button.
#include <gtest/gtest.h>

#include <string>

#include "host/input/input_config.h"
#include "launcher/stores/keybinds.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// The store's slot of each of the window's buttons, by the name both files use.
int store_slot(const std::string& name) {
  for (int i = 0; i < VANTROUI_KEYBINDS_BUTTONS; ++i) {
    if (name == vantroui_keybinds_button_name(i)) return i;
  }
  return -1;
}

TEST(KeybindsInterop, TheWindowReadsWhatTheLauncherStoreWrote) {
  testing::TempDir dir;
  const std::string file = dir.file("keybinds.ini");
  vantroui_keybinds_init(file.c_str());  // writes the defaults
  // Every button moved off its default, to keys with plain and spaced names.
  const std::int32_t keys[kBindCount] = {40, 44, 225, 43, 7, 4, 26, 22, 21, 20};  // Return Space LShift Tab D A W S R Q
  for (int bit = 0; bit < kBindCount; ++bit) {
    const int slot = store_slot(kBindKeys[bit]);
    ASSERT_GE(slot, 0) << kBindKeys[bit];
    vantroui_keybinds_set_button(1, slot, keys[bit]);
  }
  vantroui_keybinds_save();

  InputBindings read = default_bindings();
  load_input_config(dir.path().c_str(), true, kDefaultFastForwardMultiplier, read);
  for (int bit = 0; bit < kBindCount; ++bit) {
    EXPECT_EQ(read.keys[bit], keys[bit]) << kBindKeys[bit];
  }
}

}  // namespace
}  // namespace gbavantro
