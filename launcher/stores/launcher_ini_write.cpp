#include "launcher/stores/launcher_ini_write.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/stores/binds_file.h"

namespace {

constexpr std::size_t kKeyLineChars = 767;
constexpr std::size_t kHeaderChars = 95;

using Lines = std::vector<std::string>;

// Lines end at each line feed; one carriage return before a line feed or at the very end of the
// file goes with it, and a final line feed starts no further line.
Lines split_lines(std::string_view text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool has_lf = end != std::string_view::npos;
    if (!has_lf) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = has_lf ? end + 1 : end;
  }
  return lines;
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && binds_file::is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// The name inside a header line, or nothing when the line is not a header.
std::optional<std::string_view> header_name(std::string_view line) {
  line = skip_blanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return line.substr(0, line.find(']'));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && binds_file::lower(a) == binds_file::lower(b);
}

bool holds_text(std::string_view line) { return !binds_file::trim_blanks(line).empty(); }

// "key", blanks, '=' at the start of the text (the key compared ignoring case).
bool sets_key(std::string_view text, std::string_view key) {
  if (text.size() < key.size() || !equal_ignoring_case(text.substr(0, key.size()), key)) return false;
  text = skip_blanks(text.substr(key.size()));
  return !text.empty() && text.front() == '=';
}

// Where the key line goes in the section [first, end): the active line, else the first line
// that comments the key out, else after the section's last line with text.
std::size_t place_in_section(const Lines& lines, std::size_t first, std::size_t end, std::string_view key,
                             bool* replace) {
  *replace = true;
  for (std::size_t i = first; i < end; ++i) {
    const std::string_view text = skip_blanks(lines[i]);
    if ((text.empty() || text.front() != '#') && sets_key(text, key)) return i;
  }
  for (std::size_t i = first; i < end; ++i) {
    const std::string_view text = skip_blanks(lines[i]);
    if (!text.empty() && text.front() == '#' && sets_key(skip_blanks(text.substr(1)), key)) return i;
  }
  *replace = false;
  std::size_t after = first;
  for (std::size_t i = first; i < end; ++i) {
    if (holds_text(lines[i])) after = i + 1;
  }
  return after;
}

void set_in_lines(Lines* lines, const std::string& header, std::string_view key, const std::string& key_line) {
  // The name as the header line holds it, so that a name cut to the header's length still finds
  // the section written before.
  const std::string_view section = *header_name(header);
  std::size_t h = 0;
  while (h < lines->size()) {
    const auto name = header_name((*lines)[h]);
    if (name && equal_ignoring_case(*name, section)) break;
    ++h;
  }
  if (h == lines->size()) {
    if (lines->empty() || !lines->back().empty()) lines->emplace_back();
    lines->push_back(header);
    lines->push_back(key_line);
    return;
  }
  std::size_t end = h + 1;
  while (end < lines->size() && !header_name((*lines)[end])) ++end;
  bool replace = false;
  const std::size_t at = place_in_section(*lines, h + 1, end, key, &replace);
  if (replace) {
    (*lines)[at] = key_line;
  } else {
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(at), key_line);
  }
}

}  // namespace

extern "C" void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value) {
  if (path == nullptr || path[0] == '\0') return;
  // Text from callers (controller names come from the device) never adds lines to the file.
  const std::string section_text = binds_file::clean(section != nullptr ? section : "");
  const std::string key_text = binds_file::clean(key != nullptr ? key : "");
  const std::string value_text = binds_file::clean(value != nullptr ? value : "");
  const std::string header(binds_file::cut("[" + section_text + "]", kHeaderChars));
  const std::string key_line(binds_file::cut(key_text + " = " + value_text, kKeyLineChars));

  std::string text;
  const binds_file::ReadStatus status = binds_file::read_whole(path, &text);
  // A file that is there but cannot be read is never replaced: its other sections would be lost.
  if (status == binds_file::ReadStatus::kUnreadable) return;
  if (status == binds_file::ReadStatus::kAbsent || text.empty()) {
    binds_file::write_whole(path, header + "\n" + key_line + "\n");
    return;
  }
  Lines lines = split_lines(text);
  set_in_lines(&lines, header, key_text, key_line);
  std::string out;
  out.reserve(text.size() + key_line.size() + header.size() + 4);
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  binds_file::write_whole(path, out);
}
