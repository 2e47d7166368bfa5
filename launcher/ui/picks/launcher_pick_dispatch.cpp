// The pick dispatch: desktop dialog first (modal: the frame loop waits while it is open), the
// built-in browser with the same request when the desktop has no usable picker or the one it has
// could not show its dialog.
#include <cstdio>

#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/picks/launcher_pick.h"

char g_pick_buf[512];
bool g_native_picker_failed = false;

namespace {

constexpr int kPicked = 1;
constexpr int kCancelledOrRefused = 0;

const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

int run_desktop_picker(const PickRequest& request) {
  std::vector<const char*> list;
  list.reserve(request.patterns.size());
  for (const std::string& p : request.patterns) list.push_back(p.c_str());
  const char* const* patterns = list.empty() ? nullptr : list.data();
  const int count = static_cast<int>(list.size());
  const char* title = or_null(request.title);
  const char* filter = or_null(request.filter_label);
  switch (request.kind) {
    case kPickSaveFile:
      return launcher_try_pick_save_file(title, patterns, count, filter, g_pick_buf, sizeof g_pick_buf);
    case kPickFolder:
      return launcher_try_pick_folder(title, g_pick_buf, sizeof g_pick_buf);
    default:
      return launcher_try_pick_file(title, patterns, count, filter, g_pick_buf, sizeof g_pick_buf);
  }
}

}  // namespace

void ui_pick(LauncherModel* model, PickRequest request) {
  if (launcher_native_file_picker_available() != 0) {
    g_pick_buf[0] = '\0';
    const int result = run_desktop_picker(request);
    if (result == kPicked) {
      if (request.on_done) request.on_done(g_pick_buf);
      g_pick_buf[0] = '\0';
      return;
    }
    if (result == kCancelledOrRefused) {
      // A path cut to the buffer would name another file: the picker refuses it, and we say why
      // (in the window too, through a completion that takes the whole path and refuses it).
      if (launcher_pick_path_too_long() != 0) {
        std::fprintf(stderr, "[vui] the chosen path is longer than %zu bytes; nothing was picked\n",
                     sizeof g_pick_buf - 1);
        if (request.takes_long_paths && request.on_done) {
          request.on_done(launcher_pick_long_path());
          return;
        }
      }
      if (request.on_done) request.on_done(nullptr);
      return;
    }
    g_native_picker_failed = true;
    // Said once per failed pick: without it a broken desktop looks like a dialog that never came.
    std::fprintf(stderr, "[vui] the desktop file picker could not run (%s); using the built-in browser\n",
                 launcher_pick_failure_reason());
  }
  open_builtin_picker(model, std::move(request));
}

void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                  const char* filter_label, PickDone on_done) {
  PickRequest request;
  request.kind = kPickOpenFile;
  if (title != nullptr) request.title = title;
  request.patterns = std::move(patterns);
  if (filter_label != nullptr) request.filter_label = filter_label;
  request.on_done = std::move(on_done);
  ui_pick(model, std::move(request));
}

void ui_pick_folder(LauncherModel* model, const char* title, PickDone on_done) {
  PickRequest request;
  request.kind = kPickFolder;
  if (title != nullptr) request.title = title;
  request.on_done = std::move(on_done);
  ui_pick(model, std::move(request));
}
