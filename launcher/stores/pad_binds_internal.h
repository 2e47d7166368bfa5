// The records behind the gamepad store, shared by its operations and its file code.
#pragma once

#include <cstddef>
#include <string>

#include "launcher/stores/pad_binds.h"

namespace pad_binds {

inline constexpr std::size_t kBindingChars = 47;
inline constexpr std::size_t kGuidChars = 39;
inline constexpr std::size_t kNameChars = 63;
inline constexpr std::size_t kKeyChars = 31;
inline constexpr std::size_t kSectionChars = 95;
inline constexpr std::size_t kPathChars = 1023;
inline constexpr std::size_t kLineChars = 255;
inline constexpr int kMinComputedKeyWidth = 11;

using Binding = char[kBindingChars + 1];

struct PadMap {
  char guid[kGuidChars + 1];
  char name[kNameChars + 1];
  int name_custom;
  int deadzone;
  Binding bindings[VUI_PAD_MAX_BUTTONS];
  int in_use;
};

struct PadStore {
  const VuiPadSpec* spec;  // null: a free slot
  Binding default_map[VUI_PAD_MAX_BUTTONS];
  PadMap maps[VUI_PAD_MAX_MAPS];
  int loaded;
  char path[kPathChars + 1];
};

// The pad spec's button count within 0..24.
int button_count(const VuiPadSpec* spec);
const char* spec_default(const VuiPadSpec* spec, int button);  // "" when none
int clamp_percent(int value);

// The in-use map of the GUID, or null.
PadMap* find_map(PadStore* store, const char* guid);
// The map of the GUID, taking the first free one when there is none; null when all are in use.
PadMap* alloc_map(PadStore* store, const char* guid);

// Defaults and no maps, then the file when it reads. Sets *absent for a missing file and
// *has_probe when a line starts with one of the pad spec's legacy probes.
void load_ini(PadStore* store, bool* absent, bool* has_probe);
// The whole file from memory, keeping every line outside the managed sections.
void write_ini(const PadStore* store);

}  // namespace pad_binds
