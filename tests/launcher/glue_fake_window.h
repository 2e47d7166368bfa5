// The launcher window's entry function as the glue's tests need it: linked into the test
// instead of the stand-in, it records what the glue passed, lets the test edit the settings
// block and the chosen game file the way a player's choices would, and returns a chosen result.
#pragma once

#include <functional>
#include <string>

#include "launcher/window/launcher_entry.h"

namespace gbavantro_seam {

struct WindowCall {
  std::string title;
  VantroLauncherCSettings settings_in;  // the block as the glue filled it
  VantroLauncherCConfig config;         // pointers valid only during the call
  std::string config_title, config_path, keybinds_path, save_path, expected_sha1, reserved, game_path;
  std::size_t out_size = 0;
};

// One fake per test; its result and edits apply to every call while it lives.
class FakeWindow {
 public:
  explicit FakeWindow(int result, std::function<void(VantroLauncherCSettings*, char* out_path)> play = {});
  ~FakeWindow();
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  int calls() const;
  const WindowCall& last() const;
};

}  // namespace gbavantro_seam
