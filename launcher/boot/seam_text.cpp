/*
 * Reads, takes apart and rewrites settings files as lines of text. A load goes from
 * read_settings_file to for_each_section_entry, which hands trimmed keys and values to a visitor;
 * a save goes through split_out_section, join_with_section and write_settings_file. Both
 * directions recognise a header in the same way, so a save replaces the very sections a load would
 * read. The number readers report no errors: bad text still yields a value.
 */
#include "launcher/boot/seam_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/atomic_file.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "platform/remembered_path.h"

namespace gbavantro_seam {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Missing and refused must stay apart: the savers create a missing file but leave one they could
// not read untouched.
FileRead read_settings_file(const std::string& path, std::string* text) {
  switch (gbavantro::platform::read_outside_text("[gbavantro:launcher]", path, kMaxSettingsFileBytes, text)) {
    case gbavantro::platform::TextRead::read: return FileRead::kRead;
    case gbavantro::platform::TextRead::missing: return FileRead::kMissing;
    case gbavantro::platform::TextRead::refused: break;
  }
  return FileRead::kUnreadable;
}

// A final line end does not start another line: "a\n\nb\n" gives "a", "" and "b", and empty text
// gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Returns a view into the caller's text, as trim_blanks does, so that text must outlive the
// result.
std::string_view trim_line(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && (is_blank(line.back()) || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads an optional sign and digits after leading white space and stops at the first other
// character: "12px" gives 12, "abc" gives 0.
std::int32_t leading_int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (is_blank(text[i]) || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;  // magnitude, held just past the int32 range once it saturates
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Stopping at 2147483648 keeps the next multiplication far inside 64 bits however many digits
    // follow. That value is also the exact magnitude of the int32 minimum, so "-2147483648"
    // survives, while the positive side is cut to 2147483647 below.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kMax + 1);
  }
  if (negative) return static_cast<std::int32_t>(std::max(-value, kMin));
  return static_cast<std::int32_t>(std::min(value, kMax));
}

float leading_float(std::string_view text) {
  const std::string copy(text);  // strtod needs a terminator
  // Text that does not start with a number gives 0, not the 1.0 used for infinities, NaN and
  // values too large for a float.
  const double value = std::strtod(copy.c_str(), nullptr);
  // Beyond float's range counts as not finite (and a narrowing cast of it is undefined).
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) return 1.0f;
  return static_cast<float>(value);
}

// The views passed to visit point into lines that are gone once this function returns, so a
// visitor must copy what it keeps. Repeated sections with the same header are visited in file
// order as if they were one.
void for_each_section_entry(const std::string& text, std::string_view header_prefix,
                            const std::function<void(std::string_view, std::string_view)>& visit) {
  bool inside = false;
  for (const std::string& raw : split_lines(text)) {
    const std::string_view line = trim_line(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      inside = line.substr(0, header_prefix.size()) == header_prefix;
      continue;
    }
    if (!inside) continue;
    // Only the first '=' separates, so a value may contain more: "zip = a=b.zip" gives "a=b.zip".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    visit(trim_blanks(line.substr(0, eq)), trim_blanks(line.substr(eq + 1)));
  }
}

// Header lines of the wanted section go to neither list, since the new section brings its own.
// Lines before the first header count as outside.
void split_out_section(const std::string& text, std::string_view header, std::vector<std::string>* outside,
                       std::vector<std::string>* inside) {
  outside->clear();
  inside->clear();
  bool in_section = false;
  for (std::string line : split_lines(text)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '[') {
      in_section = std::string_view(line).substr(first, header.size()) == header;
      if (!in_section) outside->push_back(std::move(line));
      continue;
    }
    (in_section ? inside : outside)->push_back(std::move(line));
  }
  while (!outside->empty() && outside->back().empty()) outside->pop_back();
}

std::string join_with_section(const std::vector<std::string>& outside, const std::string& section) {
  std::string out;
  for (const std::string& line : outside) out += line + "\n";
  // One empty line sets the section apart. split_out_section has removed the empty lines at the
  // end of outside, so repeated saves do not pile them up.
  if (!outside.empty()) out += "\n";
  return out + section;
}

void report_not_saved(const std::string& path, const std::string& error) {
  std::fprintf(stderr, "[gbavantro:launcher] %s not saved: %s\n", gbavantro::platform::printable(path).c_str(),
               gbavantro::platform::printable(error).c_str());
}

bool write_settings_file(const std::string& path, const std::string& text) {
  std::string error;
  if (gbavantro::platform::write_file_atomic(path, text, &error)) return true;
  report_not_saved(path, error);
  return false;
}

std::string read_cache_line(const std::string& path) {
  const std::string line = gbavantro::platform::read_remembered_path("[gbavantro:launcher]", path).line.path;
  // An overlong line is dropped whole, since a shortened path would name a different file; the
  // caller sees the same empty string as for no remembered path.
  return line.size() > kMaxCacheLineBytes ? std::string{} : line;
}

}  // namespace gbavantro_seam
