/*
 * Reads and writes the binding stores' text files and supplies the parsing pieces for their lines.
 * A store reads a file whole, cuts it into chunks, then trims and converts the fields; on the way
 * back it cleans values and writes the whole text at once. Key names are resolved by SDL first and
 * by a small alias table second. The trimming helpers return views into the caller's text, which
 * must outlive them.
 */
#include "launcher/stores/binds_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/platform/launcher_sdl_names.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace binds_file {
namespace {

constexpr std::size_t kAliasNameChars = 31;

}  // namespace

// Codes are SDL scancodes, and several names may share one. Keep names in lower case and within
// kAliasNameChars, or the lookup cannot match them.
const NameAlias kKeyAliases[] = {
    {"enter", 40},  {"return", 40},    {"tab", 43},    {"space", 44},  {"lshift", 225},
    {"rshift", 229}, {"lctrl", 224},   {"rctrl", 228}, {"backslash", 49}, {"escape", 41},
    {"esc", 41},    {"backspace", 42},
};
const std::size_t kKeyAliasCount = sizeof kKeyAliases / sizeof kKeyAliases[0];

ReadStatus read_whole(const char* path, std::string* text) {
  text->clear();
  if (path == nullptr || path[0] == '\0') return ReadStatus::kAbsent;
  switch (gbavantro::platform::read_outside_text("[gbavantro:launcher]", path, kMaxFileBytes, text)) {
    case gbavantro::platform::TextRead::read: return ReadStatus::kOk;
    case gbavantro::platform::TextRead::missing: return ReadStatus::kAbsent;
    case gbavantro::platform::TextRead::refused: break;
  }
  // Kept apart from kAbsent, so a store can tell a file it could not read from one that does not
  // exist.
  return ReadStatus::kUnreadable;
}

std::vector<std::string> chunks(std::string_view text, std::size_t max_chars) {
  return gbavantro::platform::line_chunks(text, max_chars);
}

bool write_whole(const char* path, std::string_view text) {
  if (path == nullptr || path[0] == '\0') return false;
  struct stat st {};
  if (::stat(path, &st) == 0) {
    // The atomic rename would replace a folder's entry, a device or a read-only file that an
    // ordinary open for writing could not touch.
    if (!S_ISREG(st.st_mode) || ::access(path, W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    // Only a missing file may be created; any other stat error, such as a folder that may not be
    // searched, refuses the write.
    return false;
  }
  return gbavantro::platform::write_file_atomic(path, text, nullptr);
}

std::string clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned value keeps bytes from 0x80 up out of the test, so UTF-8 text passes unchanged.
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return out;
}

// The cast matters: isspace is undefined for negative char values.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) { return trim_right(trim_left(s)); }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view cut(std::string_view s, std::size_t n) { return s.substr(0, n < s.size() ? n : s.size()); }

std::int32_t parse_int(std::string_view s) {
  s = trim_left(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Stops growing once past INT32_MAX, so int64 cannot overflow however many digits follow.
    // 5000000000 is held as it is and then clamped to 2147483647.
    if (value <= INT32_MAX) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// "Return" is answered by SDL; "enter" is unknown to it and reaches the alias table, giving 40.
std::int32_t scancode_from_name(std::string_view name) {
  if (name.empty()) return 0;
  const std::string text(name);
  if (const std::int32_t code = vantro_sdl_scancode_from_name(text.c_str()); code != 0) return code;
  const std::string key = lower(cut(name, kAliasNameChars));
  for (std::size_t i = 0; i < kKeyAliasCount; ++i) {
    if (key == kKeyAliases[i].name) return kKeyAliases[i].code;
  }
  return 0;
}

// "None" reads back as 0 through scancode_from_name(), so an unbound key survives a save and load.
std::string scancode_name_or_none(std::int32_t code) {
  const char* name = code != 0 ? vantro_sdl_scancode_name(code) : "";
  return name[0] != '\0' ? std::string(name) : std::string("None");
}

}  // namespace binds_file
