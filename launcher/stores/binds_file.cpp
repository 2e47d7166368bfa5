#include "launcher/stores/binds_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/platform/launcher_sdl_names.h"
#include "platform/atomic_file.h"

namespace binds_file {
namespace {

constexpr std::size_t kAliasNameChars = 31;
constexpr std::size_t kReadChunk = 4096;

}  // namespace

const NameAlias kKeyAliases[] = {
    {"enter", 40},  {"return", 40},    {"tab", 43},    {"space", 44},  {"lshift", 225},
    {"rshift", 229}, {"lctrl", 224},   {"rctrl", 228}, {"backslash", 49}, {"escape", 41},
    {"esc", 41},    {"backspace", 42},
};
const std::size_t kKeyAliasCount = sizeof kKeyAliases / sizeof kKeyAliases[0];

ReadStatus read_whole(const char* path, std::string* text) {
  text->clear();
  if (path == nullptr || path[0] == '\0') return ReadStatus::kAbsent;
  struct stat st {};
  if (::stat(path, &st) != 0) return errno == ENOENT ? ReadStatus::kAbsent : ReadStatus::kUnreadable;
  // A FIFO would block the launcher and a device may never end: regular files only.
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) return ReadStatus::kUnreadable;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadStatus::kAbsent : ReadStatus::kUnreadable;
  // The file may have been swapped or grown since the stat: check again and bound the read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::kUnreadable;
  }
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text->size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      ::close(fd);
      text->clear();
      return ReadStatus::kUnreadable;
    }
    if (n == 0) break;
    text->append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadStatus::kOk;
}

std::vector<std::string> chunks(std::string_view text, std::size_t max_chars) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool has_lf = end != std::string_view::npos;
    if (!has_lf) end = text.size();
    std::string_view line = text.substr(start, end - start);
    do {
      std::string_view chunk = cut(line, max_chars);
      line.remove_prefix(chunk.size());
      const std::size_t nul = chunk.find('\0');
      out.emplace_back(chunk.substr(0, nul));
    } while (!line.empty());
    start = has_lf ? end + 1 : end;
  }
  return out;
}

bool write_whole(const char* path, std::string_view text) {
  if (path == nullptr || path[0] == '\0') return false;
  struct stat st {};
  if (::stat(path, &st) == 0) {
    // The atomic rename would replace a folder's entry, a device or a read-only file that an
    // ordinary open for writing could not touch.
    if (!S_ISREG(st.st_mode) || ::access(path, W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return gbavantro::platform::write_file_atomic(path, text, nullptr);
}

std::string clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return out;
}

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
    if (value <= INT32_MAX) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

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

std::string scancode_name_or_none(std::int32_t code) {
  const char* name = code != 0 ? vantro_sdl_scancode_name(code) : "";
  return name[0] != '\0' ? std::string(name) : std::string("None");
}

}  // namespace binds_file
