// The built-in browser's state: opening it for a request, where it starts, the listing with its
// pattern test and order, the confirm rules of the three kinds, and finishing.
#include "launcher/ui/picks/launcher_builtin_picker.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>

#include "platform/env_switch.h"

namespace fs = std::filesystem;

BuiltinPicker g_picker;

namespace {

// N comes from the destination array, so text that does not fit is cut to N - 1 bytes and still
// terminated.
template <size_t N>
void copy_text(char (&out)[N], const std::string& text) {
  std::snprintf(out, N, "%s", text.c_str());
}

// Status queries follow symbolic links; a failed query counts as "nothing there".
bool is_regular(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}
bool is_folder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// Bytes outside A to Z pass unchanged, so multi-byte UTF-8 names stay intact but their letters are
// not folded.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The size test comes first because the unsigned subtraction would wrap for a tail longer than the
// string.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string current_folder() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

// First of: the request's start path, the current game file, the folder of the AppImage, HOME,
// the working folder.
fs::path start_candidate(const LauncherModel* model, const std::string& start_path) {
  if (!start_path.empty() && (is_regular(start_path) || is_folder(start_path))) return start_path;
  if (model != nullptr && model->rom_path[0] != '\0' && is_regular(model->rom_path)) return model->rom_path;
  const std::optional<std::string> appimage = gbavantro::env::value("VANTRO_APPIMAGE_PATH");  // plain value
  if (appimage && !appimage->empty()) {
    const fs::path folder = fs::path(*appimage).parent_path();
    if (is_folder(folder)) return folder;
  }
  // HOME is returned unchecked; open_builtin_picker falls back to the working folder when it is
  // not a folder.
  if (const std::optional<std::string> home = gbavantro::env::value("HOME")) return *home;  // plain value
  return current_folder();
}

const char* default_title(int32_t kind) {
  if (kind == kPickFolder) return "Select folder";
  if (kind == kPickSaveFile) return "Save file";
  return "Select file";
}

// Ordinary entries are settled by their own type. Links and unknown types need the second query,
// which follows the link: one to a folder counts as a folder, and a dangling one leaves ok false
// so the listing drops it.
bool entry_is_dir(const fs::directory_entry& entry, bool& ok) {
  std::error_code ec;
  const fs::file_status own = entry.symlink_status(ec);
  if (!ec && own.type() != fs::file_type::symlink && own.type() != fs::file_type::unknown) {
    ok = true;
    return own.type() == fs::file_type::directory;
  }
  const fs::file_status target = entry.status(ec);
  ok = !ec && fs::exists(target);
  return ok && target.type() == fs::file_type::directory;
}

// Any folder sorts ahead of any file, so "zeta/" comes before "alpha.gba". Names that differ only
// in ASCII case compare as equal, and std::sort leaves their relative order open.
bool before(const PickerEntry& a, const PickerEntry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  // std::string compares as unsigned bytes, a prefix first.
  return lower_ascii(a.path.filename().string()) < lower_ascii(b.path.filename().string());
}

// The popup is closed first, while the caller is still inside it. Callers that pass a g_picker
// array get a temporary std::string here, which keeps the path alive when builtin_picker_finish
// resets the record.
void finish_with(bool in_popup, const std::string& path) {
  if (in_popup) ImGui::CloseCurrentPopup();
  builtin_picker_finish(path.c_str());
}

bool confirm_folder(bool in_popup) {
  if (is_folder(g_picker.folder)) {
    finish_with(in_popup, g_picker.folder);
    return true;
  }
  copy_text(g_picker.error, "Open an existing folder first.");
  return false;
}

bool confirm_save(bool in_popup) {
  fs::path target = g_picker.name;
  // A name ending in a slash, such as "saves/", has no last component and is refused like an empty
  // one.
  if (target.empty() || !target.has_filename()) {
    copy_text(g_picker.error, "Type a file name to save as.");
    return false;
  }
  // A relative name is taken from the folder on show: "a.sav" in "/home/u/roms" becomes
  // "/home/u/roms/a.sav". An absolute one is kept, so its parent may be another folder.
  if (!target.is_absolute()) target = fs::path(g_picker.folder) / target;
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = g_picker.folder;
  if (!is_folder(parent)) {
    copy_text(g_picker.error, "That folder does not exist.");
    return false;
  }
  std::error_code ec;
  // The link itself is queried, not its target, so a dangling link also counts as an existing
  // name.
  const bool taken = fs::exists(fs::symlink_status(target, ec));
  if (!taken || g_picker.overwrite_armed) {
    finish_with(in_popup, target.string());
    return true;
  }
  g_picker.overwrite_armed = true;
  copy_text(g_picker.error, "That file already exists. Press Overwrite to replace it.");
  return false;
}

// The name field can be edited by hand, so the existence and pattern tests are made here again and
// not left to the listing.
bool confirm_open(bool in_popup) {
  const fs::path chosen = g_picker.name;
  if (is_regular(chosen) && builtin_picker_matches(chosen)) {
    finish_with(in_popup, g_picker.name);
    return true;
  }
  if (!g_picker.filter_label.empty())
    std::snprintf(g_picker.error, sizeof g_picker.error, "Select an existing file matching: %s",
                  g_picker.filter_label.c_str());
  else
    copy_text(g_picker.error, "Select an existing file of the right type.");
  return false;
}

}  // namespace

// Replacing the whole record also clears the name, error and overwrite state of the previous
// request.
void open_builtin_picker(LauncherModel* model, PickRequest&& request) {
  // A completion still held belongs to a request nobody answered: it goes without a call.
  g_picker = BuiltinPicker();
  g_picker.open = true;
  g_picker.kind = request.kind;
  g_picker.inline_mode = request.inline_mode;
  g_picker.patterns = std::move(request.patterns);
  g_picker.filter_label = std::move(request.filter_label);
  g_picker.on_done = std::move(request.on_done);
  copy_text(g_picker.title, request.title.empty() ? default_title(request.kind) : request.title);

  fs::path start = start_candidate(model, request.start_path);
  // A start path that is a file is preselected and the browser opens in its folder. A folder pick
  // uses just the parent.
  if (is_regular(start)) {
    if (request.kind != kPickFolder) copy_text(g_picker.name, start.string());
    start = start.parent_path();
  }
  copy_text(g_picker.folder, !start.empty() && is_folder(start) ? start.string() : current_folder());
  g_picker.focus_name = true;
}

bool builtin_picker_open() { return g_picker.open; }
bool builtin_picker_inline() { return g_picker.inline_mode; }

// Case is ignored and a leading '*' is the one wildcard. For "*.gba" the tail ".gba" is compared,
// so "Game.GBA" passes; "bios.bin" has to equal the whole name. "*.*" accepts names without a dot
// too.
bool builtin_picker_matches(const fs::path& path) {
  if (g_picker.patterns.empty()) return true;
  const std::string name = lower_ascii(path.filename().string());
  for (const std::string& raw : g_picker.patterns) {
    const std::string pattern = lower_ascii(raw);
    if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
    if (pattern[0] == '*' ? ends_with(name, pattern.substr(1)) : name == pattern) return true;
  }
  return false;
}

// The completion is moved out and the record reset before the call, so a completion may open
// another pick without having it wiped afterwards. For the same reason path must not point into
// g_picker.
void builtin_picker_finish(const char* path) {
  PickDone done = std::move(g_picker.on_done);
  g_picker = BuiltinPicker();
  if (done) done(path);
}

bool builtin_picker_list(std::vector<PickerEntry>& out) {
  out.clear();
  std::error_code ec;
  // With this option a folder that denies permission gives an empty listing and no error; a
  // missing path still returns false.
  fs::directory_iterator it(g_picker.folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;
  // An error part-way through ends the listing where it stands.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    bool ok = false;
    const bool dir = entry_is_dir(*it, ok);
    if (!ok) continue;
    // A folder pick lists folders alone. The other kinds keep every folder for navigation and test
    // just the files against the patterns.
    if (g_picker.kind == kPickFolder ? !dir : (!dir && !builtin_picker_matches(it->path()))) continue;
    out.push_back({it->path(), dir});
  }
  std::sort(out.begin(), out.end(), before);
  return true;
}

bool builtin_picker_confirm(bool in_popup) {
  if (g_picker.kind == kPickFolder) return confirm_folder(in_popup);
  if (g_picker.kind == kPickSaveFile) return confirm_save(in_popup);
  return confirm_open(in_popup);
}
