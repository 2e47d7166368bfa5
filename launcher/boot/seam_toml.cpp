#include "launcher/boot/seam_toml.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "launcher/boot/seam_text.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"

namespace gbavantro_seam {
namespace {

namespace fs = std::filesystem;

// The text between the first and the last double quote of a value, taken literally (no
// escapes): a trailing comment holding a quote therefore becomes part of the value.
bool quoted_value(std::string_view rest, std::string* value) {
  const std::size_t first = rest.find('"');
  const std::size_t last = rest.rfind('"');
  if (first == std::string_view::npos || last == first) return false;
  value->assign(rest.substr(first + 1, last - first - 1));
  return true;
}

bool find_value(const std::string& text, std::string_view table, std::string_view key, std::string* value) {
  std::string current;
  // A carriage return before the line feed stays part of the line.
  for (const std::string& line : split_lines(text)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#' || line[start] == ';') continue;
    if (line[start] == '[') {
      const std::size_t close = line.find(']', start + 1);
      if (close != std::string::npos) current = line.substr(start + 1, close - start - 1);
      continue;
    }
    if (current != table) continue;
    const std::size_t eq = line.find('=', start);
    if (eq == std::string::npos) continue;
    std::string_view name = std::string_view(line).substr(start, eq - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name != key) continue;
    if (quoted_value(std::string_view(line).substr(eq + 1), value)) return true;
  }
  return false;
}

// A path is handed to the system as a C string: the part before a NUL would name another file.
bool holds_nul(const std::string& toml_path, const char* table, const char* key, const std::string& value) {
  if (value.find('\0') == std::string::npos) return false;
  if (gbavantro::platform::first_report_of(toml_path, std::string("NUL in [") + table + "]." + key)) {
    std::fprintf(stderr, "[gbavantro:launcher] [%s].%s in %s holds a NUL byte: \"%s\"; it is not used\n", table, key,
                 gbavantro::platform::printable(toml_path).c_str(), gbavantro::platform::printable(value).c_str());
  }
  return true;
}

}  // namespace

std::string toml_path_value(const std::string& toml_path, const char* table, const char* key) {
  std::string text;
  std::string value;
  if (table == nullptr || key == nullptr || read_settings_file(toml_path, &text) != FileRead::kRead ||
      !find_value(text, table, key, &value) || value.empty() || holds_nul(toml_path, table, key, value)) {
    return {};
  }
  const fs::path path(value);
  if (path.is_absolute()) return value;
  const fs::path joined = fs::path(toml_path).parent_path() / path;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(joined, ec);
  return ec ? joined.string() : canonical.string();
}

}  // namespace gbavantro_seam
