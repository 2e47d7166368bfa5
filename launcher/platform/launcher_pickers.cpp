// The launcher's desktop pickers through the shared zenity adapter. A chosen file whose
// extension matches none of the picker's patterns is refused with a warning; a path that does
// not fit the caller's buffer is refused too (a cut path would name another file).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/platform/launcher_platform.h"
#include "platform/env_switch.h"
#include "platform/zenity_picker.h"

namespace {

using gbavantro::DialogFilterEntry;
using gbavantro::ZenityFilePicker;
using gbavantro::ZenityMode;
using gbavantro::ZenityOutcome;

// Shown by run() only after an open pick fails the extension check; save and folder picks skip
// that check.
constexpr const char* kRefusal =
    "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for PlayStation "
    "discs, select the .cue sheet).";
// Longest path the self-test accepts. Its buffer adds one byte for the terminator, so run() takes
// 4095 bytes and refuses 4096.
constexpr std::size_t kSelftestPathChars = 4095;

// The path the last try-pick refused because it did not fit the caller's buffer; "" when it
// refused none (a chosen path is never empty).
std::string g_last_long_path;
// Why the last try-pick found no desktop picker that could show its dialog.
std::string g_last_failure;

// Null and "" count alike as "not given", so C callers may pass either.
bool usable(const char* s) { return s != nullptr && *s != '\0'; }

// Joins the usable patterns into a single dialog entry: "*.gba", null, "*.zip" become
// "*.gba;*.zip". With no description the joined list is also the label. An empty result means the
// dialog gets no filter.
std::vector<DialogFilterEntry> filters(const char* const* patterns, int count, const char* description) {
  if (patterns == nullptr || count <= 0) return {};
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (!usable(patterns[i])) continue;
    if (!joined.empty()) joined += ';';
    joined += patterns[i];
  }
  if (joined.empty()) return {};
  return {{usable(description) ? description : joined, joined}};
}

// Folds ASCII letters only, so the outcome does not depend on the locale.
bool equal_ci(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(*a) != lower(*b)) return false;
  }
  // Both strings must end together: ".cu" against ".cue" stops at the terminator and 'e', which
  // differ.
  return *a == *b;
}

// Looks for the dot only after the last slash or backslash, so "/roms.d/game" has no extension and
// only a catch-all pattern admits it.
bool extension_allowed(const std::string& path, const char* const* patterns, int count) {
  const std::size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int i = 0; i < count; ++i) {
    const char* p = patterns[i];
    if (!usable(p)) continue;
    if (std::strcmp(p, "*") == 0 || std::strcmp(p, "*.*") == 0) return true;
    // p + 1 skips the star but keeps the dot, so "*.CUE" compares ".CUE" with ".cue". The rest is
    // compared literally, not as a wildcard.
    if (p[0] == '*' && p[1] == '.' && p[2] != '\0' && !ext.empty() && equal_ci(ext.c_str(), p + 1)) return true;
  }
  return false;
}

// 1 with the path in out, 0 when cancelled or refused, -1 when no picker could run or show
// its dialog.
int run(ZenityMode mode, const char* title, const char* const* patterns, int count, const char* description,
        char* out, int size, bool check_extension) {
  // Cleared before any return, so the reason and long path read afterwards belong to this call and
  // not to an earlier one.
  g_last_failure.clear();
  g_last_long_path.clear();
  if (out == nullptr || size <= 0) {
    g_last_failure = "no buffer for the path";
    return -1;
  }
  // Ended before the dialog opens, so a cancel or refusal leaves "" in the buffer and not an old
  // path.
  out[0] = '\0';
  if (count < 0) count = 0;
  const ZenityFilePicker picker;
  ZenityOutcome outcome = picker.run(mode, title, filters(patterns, count, description));
  // These two kinds answer -1 and not 0, which lets the caller tell a picker that did not work
  // from a player who cancelled.
  if (outcome.kind == ZenityOutcome::Kind::unavailable || outcome.kind == ZenityOutcome::Kind::failed) {
    g_last_failure = std::move(outcome.reason);
    return -1;
  }
  if (outcome.kind == ZenityOutcome::Kind::cancelled) return 0;
  // Checked before the length, so an overlong path of the wrong type brings the warning and is not
  // recorded as too long.
  if (check_extension && patterns != nullptr && count > 0 && !extension_allowed(outcome.path, patterns, count)) {
    picker.warn(usable(title) ? title : "Select file", kRefusal);
    return 0;
  }
  // size counts the terminator: a buffer of 8 holds a path of 7 bytes at most, and the copy below
  // moves that extra byte too.
  if (outcome.path.size() >= static_cast<std::size_t>(size)) {
    g_last_long_path = outcome.path;
    return 0;
  }
  std::memcpy(out, outcome.path.c_str(), outcome.path.size() + 1);
  return 1;
}

// Folds -1 into 0 for the forms that report only success; a caller that needs the difference uses
// the try form.
int plain(int result) { return result == 1 ? 1 : 0; }

}  // namespace

extern "C" {

int launcher_pick_path_too_long(void) { return g_last_long_path.empty() ? 0 : 1; }

// Points into g_last_failure, which the next pick rewrites; copy the text to keep it longer.
const char* launcher_pick_failure_reason(void) { return g_last_failure.c_str(); }
const char* launcher_pick_long_path(void) { return g_last_long_path.c_str(); }

int launcher_native_file_picker_available(void) { return ZenityFilePicker::available() ? 1 : 0; }

int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* description,
                           char* out, int size) {
  return run(ZenityMode::open_file, title != nullptr ? title : "Select file", patterns, count, description, out, size,
             true);
}

int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* description, char* out,
                       int size) {
  return plain(launcher_try_pick_file(title, patterns, count, description, out, size));
}

int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                                char* out, int size) {
  // No extension check here: the patterns only filter the dialog, and a typed name that matches
  // none of them is still returned.
  return run(ZenityMode::save_file, title != nullptr ? title : "Save file", patterns, count, description, out, size,
             false);
}

int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                            char* out, int size) {
  return plain(launcher_try_pick_save_file(title, patterns, count, description, out, size));
}

int launcher_try_pick_folder(const char* title, char* out, int size) {
  return run(ZenityMode::folder, title != nullptr ? title : "Select folder", nullptr, 0, nullptr, out, size, false);
}

int launcher_pick_folder(const char* title, char* out, int size) { return plain(launcher_try_pick_folder(title, out, size)); }

int launcher_pick_rom(char* out, int size) { return launcher_pick_file("Select game file", nullptr, 0, nullptr, out, size); }

// Answers 1 when the test ran, whatever the pick gave, and 0 when the variable is unset, empty,
// "0" or "false". The comparison is exact, so "FALSE" runs it.
int launcher_file_picker_selftest(void) {
  const std::optional<std::string> value = gbavantro::env::value("VANTRO_UI_PICKER_SELFTEST");  // plain value
  if (!value || value->empty() || *value == "0" || *value == "false") return 0;
  std::printf("[picker-selftest] native_available=%d\n", launcher_native_file_picker_available());
  static char path[kSelftestPathChars + 1];
  const int result = launcher_try_pick_file("Select game file", nullptr, 0, nullptr, path, sizeof path);
  std::printf("[picker-selftest] result=%d path=[%s]\n", result == 1 ? 1 : 0, result == 1 ? path : "");
  // Only -1 means the fallback; a cancelled dialog prints result=0 and "no".
  std::printf("[picker-selftest] builtin_fallback=%s\n", result < 0 ? "yes" : "no");
  std::fflush(stdout);
  return 1;
}

}  // extern "C"
