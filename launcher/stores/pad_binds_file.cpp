// Reading and writing input.ini. The store owns [gamepads], [mapping] and [mapping.<guid>];
// every other line is foreign and stays at the top of the file on every rewrite.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/stores/binds_file.h"
#include "launcher/core/launcher_text.h"
#include "launcher/stores/pad_binds_internal.h"

namespace pad_binds {
namespace {

constexpr std::string_view kMappingPrefix = "mapping.";

using binds_file::cut;
using binds_file::lower;

// The state load_ini is in between headers; kNone covers foreign sections, whose lines it ignores.
enum class Section : std::uint8_t { kNone, kMapping, kDevice, kGamepads };

// The name of a header as the reader and the writer both take it: after '[', up to ']',
// at most 95 characters, lower-cased.
std::string section_name(std::string_view after_bracket) {
  return lower(cut(after_bracket.substr(0, after_bracket.find(']')), kSectionChars));
}

void set_binding(Binding* binding, std::string_view text) {
  // The view need not end in a zero byte, so it goes through a std::string before the C-style
  // copy.
  launcher_text::copy(*binding, sizeof *binding, std::string(cut(text, kBindingChars)).c_str());
}

// A [mapping] style line: a known button key, and the first source of the value.
void parse_mapping_line(const VuiPadSpec* spec, std::string_view key, std::string_view value, Binding* bindings) {
  const std::string k = lower(cut(key, kKeyChars));
  const int count = button_count(spec);
  for (int i = 0; i < count; ++i) {
    // The key from the file is already lower-case, so the spec's names must be as well. A key that
    // matches none is ignored, and the next rewrite drops its line.
    if (spec->names[i] == nullptr || k != spec->names[i]) continue;
    value = cut(value, kBindingChars);
    // Only the text before the first comma counts: "LeftX-, a" becomes "leftx-".
    std::string source = lower(binds_file::trim(value.substr(0, value.find(','))));
    // Unbound is an empty string in memory and a word in the file; append_bindings turns it back
    // into "none".
    if (source == "none" || source == "disabled") source.clear();
    set_binding(&bindings[i], source);
    return;
  }
}

void parse_device_line(const VuiPadSpec* spec, PadMap* map, std::string_view key, std::string_view value) {
  const std::string k = lower(cut(key, kKeyChars));
  if (k == "deadzone") {
    // Out-of-range values are pulled to the nearest end, so "150" loads as 100.
    map->deadzone = clamp_percent(binds_file::parse_int(value));
  } else if (k == "name_custom") {
    map->name_custom = binds_file::parse_int(value) != 0 ? 1 : 0;
  } else if (k == "name") {
    // [gamepads] holds the name the player sees; this key only fills a gap.
    if (map->name[0] == '\0') launcher_text::copy(map->name, std::string(cut(value, kNameChars)).c_str());
  } else {
    parse_mapping_line(spec, key, value, map->bindings);
  }
}

bool starts_with_probe(const VuiPadSpec* spec, std::string_view line) {
  if (spec->legacy_probes == nullptr) return false;
  for (const char* const* probe = spec->legacy_probes; *probe != nullptr; ++probe) {
    if (line.starts_with(*probe)) return true;
  }
  return false;
}

bool is_managed(std::string_view name) {
  // Expects a name from section_name, so "[Mapping]" counts as managed too. These must cover the
  // sections load_ini reads: one missing here would be kept as foreign and also written again.
  return name == "mapping" || name == "gamepads" || name.starts_with(kMappingPrefix);
}

std::string padded(int width, const char* key, const std::string& value) {
  char line[kLineChars + kPathChars];
  // Pads the key on the right so that the equals signs line up: at width 11, "a" is followed by
  // ten spaces and then " = ".
  std::snprintf(line, sizeof line, "%-*s = %s\n", width, key, value.c_str());
  return line;
}

int key_width(const VuiPadSpec* spec) {
  // A width set in the spec is taken as it is, even if some key is longer; only 0 or less leads to
  // the measurement below.
  if (spec->key_width > 0) return spec->key_width;
  int width = kMinComputedKeyWidth;
  for (int i = 0; i < button_count(spec); ++i) {
    if (spec->names[i] != nullptr) width = std::max(width, static_cast<int>(std::strlen(spec->names[i])));
  }
  return width;
}

void append_bindings(std::string* out, const VuiPadSpec* spec, int width, const Binding* bindings) {
  for (int i = 0; i < button_count(spec); ++i) {
    const std::string value = bindings[i][0] != '\0' ? binds_file::clean(bindings[i]) : "none";
    *out += padded(width, spec->names[i] != nullptr ? spec->names[i] : "", value);
  }
}

// The lines of the old file outside the managed sections, or false when the file is there but
// cannot be read (then nothing may be written: its foreign lines would be lost).
bool foreign_lines(const char* path, std::vector<std::string>* kept) {
  std::string text;
  const binds_file::ReadStatus status = binds_file::read_whole(path, &text);
  // An absent file is not a failure: the text stays empty, nothing is kept and the caller starts
  // from the seed.
  if (status == binds_file::ReadStatus::kUnreadable) return false;
  // Carries over from line to line until the next header. In "[video]", "x=1", "[mapping]", "a=b",
  // "[audio]" the third and fourth lines are dropped and the rest is kept.
  bool dropping = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a newline and still counts.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Empty lines are not carried over. The writer adds its own after each section, and keeping
    // them would make the file grow with each save.
    if (line.empty()) continue;
    std::string_view body = line;
    while (!body.empty() && binds_file::is_blank(body.front())) body.remove_prefix(1);
    // Decided before the test below, so a managed header goes together with its lines, and a
    // foreign header ends the dropping.
    if (!body.empty() && body.front() == '[') dropping = is_managed(section_name(body.substr(1)));
    if (dropping) continue;
    // The writer ends lines with a bare newline, so the carriage return of a CRLF file is taken
    // off.
    if (line.back() == '\r') line.remove_suffix(1);
    kept->emplace_back(line);
  }
  return true;
}

}  // namespace

// Rebuilds the shared layout and all maps from the file at store->path. Memory is reset first, so
// an absent or unreadable file leaves the spec's defaults and no pads; the absent flag tells the
// two cases apart.
void load_ini(PadStore* store, bool* absent, bool* has_probe) {
  const VuiPadSpec* spec = store->spec;
  // Must precede the parsing, because alloc_map copies this layout into each new pad.
  for (int i = 0; i < VUI_PAD_MAX_BUTTONS; ++i) set_binding(&store->default_map[i], spec_default(spec, i));
  std::memset(store->maps, 0, sizeof store->maps);
  *has_probe = false;
  std::string text;
  const binds_file::ReadStatus status = binds_file::read_whole(store->path, &text);
  *absent = status == binds_file::ReadStatus::kAbsent;
  if (status != binds_file::ReadStatus::kOk) return;

  Section section = Section::kNone;
  std::string device_guid;
  for (const std::string& chunk : binds_file::chunks(text, kLineChars)) {
    const std::string_view line = binds_file::trim(chunk);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // Tested before the line is interpreted, so a probe can match a header as well as a key;
    // comment lines have already been skipped.
    if (starts_with_probe(spec, line)) *has_probe = true;
    if (line.front() == '[') {
      const std::string name = section_name(line.substr(1));
      section = Section::kNone;
      if (name == "mapping") section = Section::kMapping;
      if (name == "gamepads") section = Section::kGamepads;
      // The size test rejects "[mapping.]", which names no pad.
      if (name.size() > kMappingPrefix.size() && name.starts_with(kMappingPrefix)) {
        section = Section::kDevice;
        // The map exists from its header on, so that an empty section still remembers the pad.
        device_guid = cut(std::string_view(name).substr(kMappingPrefix.size()), kGuidChars);
        // The result may be null when the maps are full; the lines of that section then find no
        // map and are skipped.
        alloc_map(store, device_guid.c_str());
      }
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = binds_file::trim_right(line.substr(0, eq));
    const std::string_view value = binds_file::trim_left(line.substr(eq + 1));
    if (section == Section::kMapping) {
      parse_mapping_line(spec, key, value, store->default_map);
    } else if (section == Section::kDevice) {
      // Looked up again for each line, by the GUID of the last device header. Keys the section
      // lacks keep the values alloc_map gave them.
      if (PadMap* map = find_map(store, device_guid.c_str())) parse_device_line(spec, map, key, value);
    } else if (section == Section::kGamepads) {
      // Lower-cased like the section names, so that both places lead to the same map.
      const std::string guid = lower(cut(key, kGuidChars));
      PadMap* map = guid.empty() ? nullptr : alloc_map(store, guid.c_str());
      // Overwrites the name, while a device section only fills an empty one, so the entry here
      // wins whichever section comes first.
      if (map != nullptr) launcher_text::copy(map->name, std::string(cut(value, kNameChars)).c_str());
    }
  }
}

void write_ini(const PadStore* store) {
  const VuiPadSpec* spec = store->spec;
  std::vector<std::string> kept;
  // The old file is read before anything is written, and one that cannot be read cancels the save;
  // the change then lives only in memory.
  if (!foreign_lines(store->path, &kept)) return;
  std::string out;
  for (const std::string& line : kept) out += line + "\n";
  // The seed is used only when nothing foreign was kept. Its comment lines count as foreign on the
  // next rewrite, so they are carried over rather than added twice.
  if (kept.empty() && spec->seed != nullptr) out += spec->seed;

  bool any_name = false;
  // Decides whether [gamepads] is written at all: pads without a name appear only as a device
  // section.
  for (const PadMap& map : store->maps) any_name = any_name || (map.in_use != 0 && map.name[0] != '\0');
  if (any_name) {
    out += "[gamepads]\n";
    for (const PadMap& map : store->maps) {
      if (map.in_use != 0 && map.name[0] != '\0') {
        out += binds_file::clean(map.guid) + " = " + binds_file::clean(map.name) + "\n";
      }
    }
    out += "\n";
  }
  const int width = key_width(spec);
  out += "[mapping]\n";
  append_bindings(&out, spec, width, store->default_map);
  out += "\n";
  // Device sections follow [mapping], so a reader meets the shared layout first. Each one lists
  // all its buttons, unbound ones as "none", so later changes to [mapping] do not alter a saved
  // pad.
  for (const PadMap& map : store->maps) {
    if (map.in_use == 0) continue;
    out += "[mapping." + binds_file::clean(map.guid) + "]\n";
    out += padded(width, "deadzone", std::to_string(clamp_percent(map.deadzone)));
    out += padded(width, "name_custom", map.name_custom != 0 ? "1" : "0");
    append_bindings(&out, spec, width, map.bindings);
    out += "\n";
  }
  binds_file::write_whole(store->path, out);
}

}  // namespace pad_binds
