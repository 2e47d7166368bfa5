// The launcher's own file browser, for desktops without a usable file dialog: one folder at a
// time, folders first, files filtered by the request's patterns. Its state lives in one record;
// the listing is read anew on every frame and kept nowhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/ui/picks/launcher_pick.h"

struct BuiltinPicker {
  bool open = false;
  bool inline_mode = false;
  bool focus_name = false;  // the name field takes the keyboard focus on its next frame
  int32_t kind = kPickOpenFile;
  char title[96] = "Select file";
  char folder[1024] = "";
  char name[1024] = "";  // the chosen file's path, or the name typed for saving
  char error[256] = "";
  bool overwrite_armed = false;  // save: the next confirm may replace the existing file
  std::vector<std::string> patterns;
  std::string filter_label;
  PickDone on_done;
};

struct PickerEntry {
  std::filesystem::path path;
  bool is_dir = false;  // following symbolic links
};

extern BuiltinPicker g_picker;

// Whether a file name passes the browser's patterns (only the last component is tested).
bool builtin_picker_matches(const std::filesystem::path& path);
// Ends the browser, then calls the completion once with path (null: cancelled).
void builtin_picker_finish(const char* path);

// The entries of g_picker.folder the browser lists for its kind, sorted; false when the folder
// cannot be opened.
bool builtin_picker_list(std::vector<PickerEntry>& out);

// What the confirm button does for the current kind: finishes, or leaves an error in g_picker.
// Returns true when the browser finished. in_popup closes the caller's popup first.
bool builtin_picker_confirm(bool in_popup);
