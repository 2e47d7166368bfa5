// moderation.ini: a comment header, then "[ignored]" and "[blocked]" sections of "id = label"
// lines. Ids and labels come from the lobby server and from other players, so what is written
// must read back as the same entries: ids that the reader would split, skip or trim are refused,
// and line breaks in labels become spaces.
#include "launcher/online/vantro_moderation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_text.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace {

constexpr int kMaxEntries = 512;
constexpr std::size_t kIdChars = 39;
constexpr std::size_t kLabelChars = 63;
constexpr std::size_t kPathChars = 1024;
constexpr std::size_t kLineChars = 511;
// 512 entries of at most 39 + 63 characters, with the header, take some 60 KiB.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 20;

struct Entry {
  char id[kIdChars + 1];
  char label[kLabelChars + 1];
  int level;
};

Entry g_entries[kMaxEntries];
int g_count = 0;
char g_path[kPathChars];
bool g_loaded = false;

constexpr const char* kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

bool blank(char c) { return c == ' ' || c == '\t'; }

// Trims leading spaces and tabs and trailing spaces, tabs, CR and LF, in place.
char* trim(char* s) {
  while (blank(*s)) ++s;
  std::size_t n = std::strlen(s);
  while (n > 0 && (blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
  return s;
}

int find(const char* id) {
  if (id == nullptr || id[0] == '\0') return -1;
  for (int i = 0; i < g_count; ++i) {
    if (std::strcmp(g_entries[i].id, id) == 0) return i;
  }
  return -1;
}

void append(const char* id, const char* label, int level) {
  Entry& e = g_entries[g_count++];
  e = Entry{};
  launcher_text::copy(e.id, id);
  launcher_text::copy(e.label, label);
  e.level = level;
}

void read_line(char* line, int& level) {
  char* s = trim(line);
  if (s[0] == '\0' || s[0] == '#' || s[0] == ';') return;
  if (s[0] == '[') {
    level = std::strcmp(s, "[ignored]") == 0 ? VANTRO_MOD_IGNORED : std::strcmp(s, "[blocked]") == 0 ? VANTRO_MOD_BLOCKED : 0;
    return;
  }
  if (level == 0) return;
  char* eq = std::strchr(s, '=');
  const char* label = "";
  if (eq != nullptr) {
    *eq = '\0';
    label = trim(eq + 1);
  }
  const char* id = trim(s);
  if (id[0] == '\0' || std::strlen(id) > kIdChars) return;
  append(id, label, level);
}

void read_text(const std::string& text) {
  int level = 0;
  for (const std::string_view raw : gbavantro::platform::text_lines(text)) {
    if (g_count >= kMaxEntries) break;
    if (raw.size() > kLineChars) continue;  // too long: skipped whole
    char line[kLineChars + 1];
    const std::size_t n = raw.substr(0, raw.find('\0')).copy(line, kLineChars);
    line[n] = '\0';
    read_line(line, level);
  }
}

// What the reader would take back as this id: no control character, no '=', no outer blank,
// and no start that makes a comment or a section header.
bool id_reads_back(const char* id) {
  if (id[0] == '[' || id[0] == '#' || id[0] == ';' || blank(id[0])) return false;
  const std::size_t n = std::strlen(id);
  if (blank(id[n - 1])) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    if (c < 0x20 || c == 0x7F || c == '=') return false;
  }
  return true;
}

void set_label(Entry& e, const char* label) {
  launcher_text::copy(e.label, label);
  for (char* p = e.label; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = ' ';
  }
}

void write_section(std::string& out, int level, const char* name) {
  bool header = false;
  for (int i = 0; i < g_count; ++i) {
    if (g_entries[i].level != level) continue;
    if (!header) out += std::string("\n[") + name + "]\n";
    header = true;
    out += std::string(g_entries[i].id) + " = " + g_entries[i].label + "\n";
  }
}

}  // namespace

extern "C" {

void vantro_moderation_load(const char* folder) {
  g_count = 0;
  g_loaded = true;
  const int n = std::snprintf(g_path, sizeof g_path, "%s/moderation.ini", launcher_text::empty(folder) ? "." : folder);
  // A cut path names some other file: keep the list in memory only.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof g_path) g_path[0] = '\0';
  if (g_path[0] == '\0') return;
  std::string text;
  switch (gbavantro::platform::read_outside_text("[gbavantro:launcher]", g_path, kMaxFileBytes, &text)) {
    case gbavantro::platform::TextRead::read: read_text(text); break;
    case gbavantro::platform::TextRead::missing: break;
    case gbavantro::platform::TextRead::refused:
      // Something is there that could not be read: the list stays in memory only, so a later
      // change never replaces the player's file with a list that lacks its entries.
      g_path[0] = '\0';
      break;
  }
}

int vantro_moderation_save(void) {
  if (!g_loaded || g_path[0] == '\0') return -1;
  std::string out = kHeader;
  write_section(out, VANTRO_MOD_IGNORED, "ignored");
  write_section(out, VANTRO_MOD_BLOCKED, "blocked");
  return gbavantro::platform::write_file_atomic(g_path, out, nullptr) ? 0 : -1;
}

int vantro_moderation_level(const char* id) {
  const int i = find(id);
  return i < 0 ? 0 : g_entries[i].level;
}

int vantro_moderation_is_ignored(const char* id) { return vantro_moderation_level(id) != 0 ? 1 : 0; }
int vantro_moderation_is_blocked(const char* id) { return vantro_moderation_level(id) == VANTRO_MOD_BLOCKED ? 1 : 0; }

void vantro_moderation_set(const char* id, const char* label, int level) {
  if (id == nullptr || id[0] == '\0') return;
  char cut[kIdChars + 1];
  launcher_text::copy(cut, id);
  if (!id_reads_back(cut)) return;
  const int i = find(cut);
  if (i >= 0) {
    if (level != 0) {
      g_entries[i].level = level;
      if (!launcher_text::empty(label)) set_label(g_entries[i], label);
    } else {
      g_entries[i] = g_entries[--g_count];
    }
  } else {
    if (level == 0 || g_count >= kMaxEntries) return;
    append(cut, "", level);
    if (!launcher_text::empty(label)) set_label(g_entries[g_count - 1], label);
  }
  vantro_moderation_save();
}

int vantro_moderation_count(void) { return g_count; }

int vantro_moderation_get(int index, char* id, size_t id_capacity, char* label, size_t label_capacity, int* level) {
  if (index < 0 || index >= g_count) return 0;
  if (id != nullptr && id_capacity > 0) launcher_text::copy(id, id_capacity, g_entries[index].id);
  if (label != nullptr && label_capacity > 0) launcher_text::copy(label, label_capacity, g_entries[index].label);
  if (level != nullptr) *level = g_entries[index].level;
  return 1;
}

size_t vantro_moderation_blocked_list(char* buffer, size_t capacity) {
  const bool write = buffer != nullptr && capacity > 0;
  if (write) buffer[0] = '\0';
  std::size_t total = 0;
  std::size_t written = 0;
  bool full = false;
  for (int i = 0; i < g_count; ++i) {
    if (g_entries[i].level != VANTRO_MOD_BLOCKED) continue;
    const std::size_t sep = total > 0 ? 1 : 0;
    const std::size_t n = std::strlen(g_entries[i].id);
    total += sep + n;
    if (!write || full) continue;
    if (written + sep + n + 1 > capacity) {
      full = true;
      continue;
    }
    if (sep != 0) buffer[written++] = ';';
    std::memcpy(buffer + written, g_entries[i].id, n + 1);
    written += n;
  }
  return total;
}

}  // extern "C"
