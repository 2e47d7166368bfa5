/*
 * Stands in for the launcher window: a FakeWindow sets the result and the edits, and the C entry
 * function records its arguments, runs the edits and returns the result. The entry function
 * receives no object, so both sides meet in one static State. The fake must therefore exist before
 * the code under test opens the window, and two at once would overwrite each other.
 */
#include "launcher/glue_fake_window.h"

#include <cstring>

namespace gbavantro_seam {
namespace {

struct State {
  int result = VANTRO_LAUNCHER_NO_WINDOW;
  std::function<void(VantroLauncherCSettings*, char*)> play;
  int calls = 0;
  WindowCall last;
};

State& state() {
  static State s;
  return s;
}

std::string text(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

FakeWindow::FakeWindow(int result, std::function<void(VantroLauncherCSettings*, char*)> play) {
  // Starts from a fresh State, so calls counted for an earlier fake don't show up in this one.
  state() = State{};
  state().result = result;
  state().play = std::move(play);
}

FakeWindow::~FakeWindow() { state() = State{}; }

int FakeWindow::calls() const { return state().calls; }

const WindowCall& FakeWindow::last() const { return state().last; }

}  // namespace gbavantro_seam

extern "C" int vantro_launcher_run_window(const char* title, VantroLauncherCSettings* settings,
                                          const VantroLauncherCConfig* config, const void* reserved,
                                          const char* game_path, char* out_path, size_t out_size) {
  using gbavantro_seam::state;
  gbavantro_seam::WindowCall& call = state().last;
  ++state().calls;
  call.title = gbavantro_seam::text(title);
  // Copied before play runs, so the record shows the settings as they came in and not as edited.
  std::memcpy(&call.settings_in, settings, sizeof *settings);
  std::memcpy(&call.config, config, sizeof *config);
  // The texts are copied into strings because the pointers in config may be gone once the call
  // returns.
  call.config_title = gbavantro_seam::text(config->title);
  call.config_path = gbavantro_seam::text(config->config_path);
  call.keybinds_path = gbavantro_seam::text(config->keybinds_path);
  call.save_path = gbavantro_seam::text(config->save_path);
  // Recorded only if exactly one digest was passed; any other count gives an empty text.
  call.expected_sha1 = config->expected_sha1_count == 1 ? gbavantro_seam::text(config->expected_sha1[0]) : "";
  call.reserved = gbavantro_seam::text(static_cast<const char*>(reserved));
  call.game_path = gbavantro_seam::text(game_path);
  call.out_size = out_size;
  if (state().play) state().play(settings, out_path);
  return state().result;
}
