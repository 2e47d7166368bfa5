// The game-file and BIOS pick requests.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "platform/env_switch.h"

namespace {

// Follows symbolic links; any error counts as "not a regular file".
bool names_regular_file(const char* path) {
  // The null and empty tests come before stat, so a null pointer never reaches it. A path that
  // exists but names a directory or a device still fails, at S_ISREG.
  struct stat st {};
  return path != nullptr && path[0] != '\0' && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Fills in the request without opening anything, which request_rom_picker does afterwards. Each
// argument may be null, and the request then keeps its own default or a fallback.
PickRequest rom_pick_request(LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool inline_mode) {
  PickRequest request;
  request.kind = kPickOpenFile;
  request.title = (title != nullptr && title[0] != '\0') ? title : "Select game file";
  // Null entries are skipped, so the request can hold fewer patterns than count.
  if (patterns != nullptr)
    for (int i = 0; i < count; ++i)
      if (patterns[i] != nullptr) request.patterns.emplace_back(patterns[i]);
  if (filter_label != nullptr) request.filter_label = filter_label;
  const std::optional<std::string> hint = gbavantro::env::value("VANTRO_DISC_HINT");  // plain value
  // The model's current game wins over the hint. If that file has since been moved, the test fails
  // and the hint gets its turn; with neither usable, start_path stays unset.
  if (model != nullptr && names_regular_file(model->rom_path))
    request.start_path = model->rom_path;
  else if (hint && names_regular_file(hint->c_str()))
    request.start_path = *hint;
  request.inline_mode = inline_mode;
  return request;
}

void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool inline_mode) {
  PickRequest request = rom_pick_request(model, title, patterns, count, filter_label, inline_mode);
  request.takes_long_paths = true;  // the model refuses it with its notice
  // The model is captured as a bare pointer, so it must outlive the pick. A null path leaves the
  // model as it was.
  request.on_done = [model](const char* path) {
    if (path != nullptr) launcher_model_pick_rom(model, path);
  };
  ui_pick(model, std::move(request));
}

void request_bios_picker(LauncherModel* model, const char* title, bool inline_mode) {
  PickRequest request;
  request.kind = kPickOpenFile;
  request.title = (title != nullptr && title[0] != '\0') ? title : "Select BIOS file";
  request.patterns = {"*.bin", "*.rom"};
  request.filter_label = "BIOS image (.bin .rom)";
  // The stored path is passed on without a check that the file exists, unlike the game path in
  // rom_pick_request.
  if (model != nullptr && model->settings.bios_path[0] != '\0') request.start_path = model->settings.bios_path;
  request.inline_mode = inline_mode;
  request.takes_long_paths = true;  // the model refuses it, naming the file
  request.on_done = [model](const char* path) {
    if (path != nullptr) launcher_model_request_bios_path(model, path);
  };
  ui_pick(model, std::move(request));
}
