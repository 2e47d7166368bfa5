// The gamepad store's table of stores, controller maps and operations. The file format lives in
// pad_binds_file.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/stores/binds_file.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/core/launcher_text.h"
#include "launcher/stores/pad_binds_internal.h"

namespace pad_binds {
namespace {

constexpr const char* kDefaultPath = "input.ini";
constexpr const char* kUnboundLabel = "(unbound)";
// A name that tells the player nothing: vui_pad_binds_remember does not store it, and
// vui_pad_binds_known_at shows a label made from the GUID instead.
constexpr const char* kGenericPadName = "Gamepad";
constexpr std::size_t kGuidTailChars = 8;
constexpr int kMaxPercent = 100;
constexpr int kKindButton = 1;
constexpr int kKindAxis = 2;

// Static storage starts zeroed, and a null spec marks a free slot. The array never moves, so
// pointers to stores and maps stay valid, though a reload clears the maps they point to.
PadStore s_stores[VUI_PAD_MAX_STORES];

bool empty(const char* s) { return s == nullptr || s[0] == '\0'; }

void copy_out(char* dst, int size, const char* text) {
  // The size is tested before the cast, because a negative int would turn into a huge size_t.
  if (dst == nullptr || size <= 0) return;
  launcher_text::copy(dst, static_cast<std::size_t>(size), text);
}

// Callers clear their text results first, so every early return leaves an empty, terminated
// string.
void clear_out(char* dst, int size) { copy_out(dst, size, ""); }

// Finds the store by the address of the spec, not by its contents. The whole table is searched for
// a match before a free slot is claimed, and a claimed slot stays with its spec.
PadStore* slot_of(const VuiPadSpec* spec) {
  for (PadStore& store : s_stores) {
    if (store.spec == spec) return &store;
  }
  for (PadStore& store : s_stores) {
    if (store.spec == nullptr) {
      std::memset(&store, 0, sizeof store);
      store.spec = spec;
      return &store;
    }
  }
  std::fprintf(stderr, "[pad_binds] no free store for spec %p \xe2\x80\x94 raise VUI_PAD_MAX_STORES\n",
               static_cast<const void*>(spec));
  return nullptr;
}

// A d-pad direction that holds another direction's default while that one still holds it too is
// a leftover of an old layout: it goes back to its own default. A swap is the player's choice.
bool heal_cardinals(const VuiPadSpec* spec, Binding* bindings) {
  // The range is cut to the real buttons. For the N64 spec, first is 4 and end is min(4 + 4, 18) =
  // 8, so indexes 4 to 7 are looked at.
  const int first = std::max(spec->cardinal_first, 0);
  const int end = std::min(first + std::max(spec->cardinal_count, 0), button_count(spec));
  bool repaired = false;
  for (int i = first; i < end; ++i) {
    const char* own = spec_default(spec, i);
    // An empty binding means unbound and is left alone, as is a direction that already has its own
    // default.
    if (bindings[i][0] == '\0' || std::strcmp(bindings[i], own) == 0) continue;
    for (int j = first; j < end; ++j) {
      const char* other = spec_default(spec, j);
      // If up and down both hold "dpdown", up goes back to "dpup". If up holds "dpdown" and down
      // holds "dpup", down no longer has its own default, the test fails and the swap stays.
      if (j == i || std::strcmp(bindings[i], other) != 0 || std::strcmp(bindings[j], other) != 0) continue;
      launcher_text::copy(bindings[i], sizeof bindings[i], own);
      repaired = true;
      break;
    }
  }
  return repaired;
}

PadStore* ensure_init(const VuiPadSpec* spec, const char* path) {
  if (spec == nullptr) return nullptr;
  PadStore* store = slot_of(spec);
  if (store == nullptr) return nullptr;
  // A store is reused only for the path it was loaded from. A different path, or a null one, reads
  // the file again and drops what was in memory.
  if (store->loaded != 0 && path != nullptr && std::strcmp(path, store->path) == 0) return store;
  // Copied before loading, since load_ini and write_ini both take the path from the store.
  launcher_text::copy(store->path, sizeof store->path, path != nullptr ? path : kDefaultPath);
  bool absent = false;
  bool has_probe = false;
  load_ini(store, &absent, &has_probe);
  bool repaired = heal_cardinals(spec, store->default_map);
  for (PadMap& map : store->maps) {
    // The call stands left of the || on purpose: the other way round, the first repair would
    // short-circuit it and the remaining maps would go unhealed.
    if (map.in_use != 0) repaired = heal_cardinals(spec, map.bindings) || repaired;
  }
  const bool legacy = spec->legacy_probes != nullptr && !has_probe;
  // Opening a store writes only for a reason: the file is absent, a direction was healed, or a
  // spec with legacy probes found none of them.
  if (absent || repaired || legacy) write_ini(store);
  store->loaded = 1;
  return store;
}

// The store and the map of a GUID for a change; null when either is missing.
PadMap* map_for_change(PadStore* store, const char* guid) {
  if (store == nullptr || empty(guid)) return nullptr;
  // An unknown GUID gets a new map here, so changing a pad also registers it. Queries and deletion
  // use find_map, which adds nothing.
  return alloc_map(store, guid);
}

}  // namespace

// Loops and range checks go through this clamp, so a spec that claims 30 buttons is treated as
// having 24 and the binding arrays are not overrun.
int button_count(const VuiPadSpec* spec) { return std::clamp(spec->count, 0, VUI_PAD_MAX_BUTTONS); }

// Never returns null: a bad index, a missing table and a null entry all give "", so callers can
// compare or copy the result directly.
const char* spec_default(const VuiPadSpec* spec, int button) {
  if (button < 0 || button >= button_count(spec) || spec->defaults == nullptr) return "";
  const char* d = spec->defaults[button];
  return d != nullptr ? d : "";
}

int clamp_percent(int value) { return std::clamp(value, 0, kMaxPercent); }

PadMap* find_map(PadStore* store, const char* guid) {
  if (empty(guid)) return nullptr;
  for (PadMap& map : store->maps) {
    // The comparison is exact. The file reader lower-cases GUIDs, so callers must pass them in
    // lower case to find the same map after a reload.
    if (map.in_use != 0 && std::strcmp(map.guid, guid) == 0) return &map;
  }
  return nullptr;
}

PadMap* alloc_map(PadStore* store, const char* guid) {
  if (PadMap* found = find_map(store, guid)) return found;
  for (PadMap& map : store->maps) {
    if (map.in_use != 0) continue;
    std::memset(&map, 0, sizeof map);
    map.in_use = 1;
    map.deadzone = store->spec->default_deadzone;
    launcher_text::copy(map.guid, sizeof map.guid, guid);
    for (int i = 0; i < VUI_PAD_MAX_BUTTONS; ++i) {
      // A new pad starts from the shared [mapping] layout, and takes the spec's default where that
      // layout is empty. With "a = x" in [mapping], its a button starts on x. Slots past the
      // spec's count become empty.
      const char* start = store->default_map[i][0] != '\0' ? store->default_map[i] : spec_default(store->spec, i);
      launcher_text::copy(map.bindings[i], sizeof map.bindings[i], start);
    }
    return &map;
  }
  // All maps are in use. No old pad is evicted to make room, so the change is dropped by the
  // caller.
  return nullptr;
}

}  // namespace pad_binds

using pad_binds::PadMap;
using pad_binds::PadStore;

extern "C" {

void vui_pad_binds_init(const VuiPadSpec* spec, const char* path) {
  if (spec == nullptr) return;
  PadStore* store = pad_binds::slot_of(spec);
  if (store == nullptr) return;
  // Clearing the flag makes ensure_init read the file again even when the path is unchanged.
  store->loaded = 0;
  pad_binds::ensure_init(spec, path);
}

void vui_pad_binds_remember(const VuiPadSpec* spec, const char* path, const char* guid, const char* sdl_name,
                            int deadzone) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  PadMap* map = pad_binds::map_for_change(store, guid);
  if (map == nullptr) return;
  // A name the player chose is kept, unless it is empty; otherwise the name SDL reports replaces
  // the old one.
  const bool may_rename = map->name_custom == 0 || map->name[0] == '\0';
  if (!pad_binds::empty(sdl_name) && std::strcmp(sdl_name, pad_binds::kGenericPadName) != 0 && may_rename) {
    launcher_text::copy(map->name, sizeof map->name, sdl_name);
  }
  // A negative deadzone keeps the stored one, and 150 is stored as 100.
  if (deadzone >= 0) map->deadzone = std::min(deadzone, pad_binds::kMaxPercent);
  pad_binds::write_ini(store);
}

void vui_pad_binds_save_profile(const VuiPadSpec* spec, const char* path, const char* guid, const char* name,
                                int name_custom, int deadzone) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  PadMap* map = pad_binds::map_for_change(store, guid);
  if (map == nullptr) return;
  if (!pad_binds::empty(name)) launcher_text::copy(map->name, sizeof map->name, name);
  map->name_custom = name_custom != 0 ? 1 : 0;
  // Unlike in vui_pad_binds_remember, a negative value here means the spec's default, 15 for the
  // N64.
  map->deadzone = pad_binds::clamp_percent(deadzone < 0 ? spec->default_deadzone : deadzone);
  pad_binds::write_ini(store);
}

void vui_pad_binds_rename(const VuiPadSpec* spec, const char* path, const char* guid, const char* name) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  if (pad_binds::empty(name)) return;
  PadMap* map = pad_binds::map_for_change(store, guid);
  if (map == nullptr) return;
  launcher_text::copy(map->name, sizeof map->name, name);
  // Marks the name as the player's, which stops vui_pad_binds_remember from replacing it when the
  // pad is next seen.
  map->name_custom = 1;
  pad_binds::write_ini(store);
}

void vui_pad_binds_delete(const VuiPadSpec* spec, const char* path, const char* guid) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  PadMap* map = store != nullptr ? pad_binds::find_map(store, guid) : nullptr;
  if (map == nullptr) return;
  // Zeroing also clears in_use, so the slot is free for another pad. The rewrite then leaves out
  // both its name line and its section.
  std::memset(map, 0, sizeof *map);
  pad_binds::write_ini(store);
}

void vui_pad_binds_set(const VuiPadSpec* spec, const char* path, const char* guid, int button, int kind, int code,
                       int sign) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  // The index is checked before the map is fetched, so that a bad button does not register a new
  // pad.
  if (store == nullptr || button < 0 || button >= pad_binds::button_count(spec)) return;
  PadMap* map = pad_binds::map_for_change(store, guid);
  if (map == nullptr) return;
  // Stays empty for any other kind, which the writer puts in the file as "none".
  std::string source;
  if (kind == pad_binds::kKindButton) {
    source = vantro_sdl_controller_button_name(code);
  } else if (kind == pad_binds::kKindAxis) {
    const char* axis = vantro_sdl_controller_axis_name(code);
    // An axis named "leftx" with sign -1 gives "leftx-"; a sign of 0 counts as positive.
    source = std::string(axis[0] != '\0' ? axis : "axis") + (sign < 0 ? '-' : '+');
  }
  launcher_text::copy(map->bindings[button], sizeof map->bindings[button], source.c_str());
  pad_binds::write_ini(store);
}

void vui_pad_binds_reset(const VuiPadSpec* spec, const char* path, const char* guid) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  PadMap* map = pad_binds::map_for_change(store, guid);
  if (map == nullptr) return;
  for (int i = 0; i < pad_binds::button_count(spec); ++i) {
    // Takes the spec's defaults rather than the [mapping] layout. The pad's name, custom flag and
    // deadzone are kept.
    launcher_text::copy(map->bindings[i], sizeof map->bindings[i], pad_binds::spec_default(spec, i));
  }
  pad_binds::write_ini(store);
}

void vui_pad_binds_label(const VuiPadSpec* spec, const char* path, const char* guid, int button, char* dst,
                         int size) {
  pad_binds::clear_out(dst, size);
  PadStore* store = pad_binds::ensure_init(spec, path);
  if (store == nullptr) return;  // no store: text results stay empty
  // The first non-empty source wins: the pad's own map, then [mapping], then the spec's default. A
  // button out of range keeps this label.
  const char* label = pad_binds::kUnboundLabel;
  if (button >= 0 && button < pad_binds::button_count(spec)) {
    const PadMap* map = pad_binds::find_map(store, guid);
    if (map != nullptr && map->bindings[button][0] != '\0') {
      label = map->bindings[button];
    } else if (store->default_map[button][0] != '\0') {
      label = store->default_map[button];
    } else if (pad_binds::spec_default(spec, button)[0] != '\0') {
      label = pad_binds::spec_default(spec, button);
    }
  }
  pad_binds::copy_out(dst, size, label);
}

int vui_pad_binds_known_count(const VuiPadSpec* spec, const char* path) {
  const PadStore* store = pad_binds::ensure_init(spec, path);
  int count = 0;
  if (store != nullptr) {
    for (const PadMap& map : store->maps) count += map.in_use != 0 ? 1 : 0;
  }
  return count;
}

int vui_pad_binds_known_at(const VuiPadSpec* spec, const char* path, int index, char* guid_dst, int guid_size,
                           char* name_dst, int name_size) {
  pad_binds::clear_out(guid_dst, guid_size);
  pad_binds::clear_out(name_dst, name_size);
  const PadStore* store = pad_binds::ensure_init(spec, path);
  if (store == nullptr || index < 0) return 0;
  for (const PadMap& map : store->maps) {
    // Only used slots lower the index. With slots 0 and 3 in use, index 1 drops to 0 at slot 0,
    // skips the two free slots and stops at slot 3. Deleting a pad therefore shifts the indexes
    // after it.
    if (map.in_use == 0 || index-- > 0) continue;
    pad_binds::copy_out(guid_dst, guid_size, map.guid);
    std::string shown = "Controller";
    if (map.name[0] != '\0' && std::strcmp(map.name, pad_binds::kGenericPadName) != 0) {
      shown = map.name;
    } else if (const std::string_view guid(map.guid); guid.size() >= pad_binds::kGuidTailChars) {
      // The end of the GUID tells unnamed pads apart: one ending in 89abcdef is shown as
      // "Controller", an ellipsis and those eight characters. A shorter GUID leaves plain
      // "Controller".
      shown += " \xe2\x80\xa6" + std::string(guid.substr(guid.size() - pad_binds::kGuidTailChars));
    }
    pad_binds::copy_out(name_dst, name_size, shown.c_str());
    return 1;
  }
  return 0;
}

void vui_pad_binds_name(const VuiPadSpec* spec, const char* path, const char* guid, char* dst, int size) {
  pad_binds::clear_out(dst, size);
  PadStore* store = pad_binds::ensure_init(spec, path);
  const PadMap* map = store != nullptr ? pad_binds::find_map(store, guid) : nullptr;
  // Gives the stored name as it is, possibly empty, without the substitute label of
  // vui_pad_binds_known_at.
  if (map != nullptr) pad_binds::copy_out(dst, size, map->name);
}

int vui_pad_binds_name_is_custom(const VuiPadSpec* spec, const char* path, const char* guid) {
  PadStore* store = pad_binds::ensure_init(spec, path);
  const PadMap* map = store != nullptr ? pad_binds::find_map(store, guid) : nullptr;
  return map != nullptr && map->name_custom != 0 ? 1 : 0;
}

int vui_pad_binds_deadzone(const VuiPadSpec* spec, const char* path, const char* guid) {
  // Needed because the fallback below reads the spec even when no store could be opened.
  if (spec == nullptr) return 0;
  PadStore* store = pad_binds::ensure_init(spec, path);
  const PadMap* map = store != nullptr ? pad_binds::find_map(store, guid) : nullptr;
  return map != nullptr ? pad_binds::clamp_percent(map->deadzone) : spec->default_deadzone;
}

void vui_pad_binds_sibling_path(const char* reference, const char* file_name, char* dst, int size) {
  pad_binds::clear_out(dst, size);
  if (dst == nullptr || size <= 0 || pad_binds::empty(file_name)) return;
  std::string result = file_name;
  if (reference != nullptr) {
    const std::string_view ref(reference);
    const std::size_t sep = ref.find_last_of("/\\");
    // sep + 1 keeps the separator: "/cfg/keybinds.ini" with "input.ini" gives "/cfg/input.ini".
    if (sep != std::string_view::npos) result = std::string(ref.substr(0, sep + 1)) + file_name;
  }
  // Equal sizes fail too, because the terminator needs a byte: the 14 characters of
  // "/cfg/input.ini" need a size of 15.
  if (result.size() >= static_cast<std::size_t>(size)) return;
  pad_binds::copy_out(dst, size, result.c_str());
}

void vui_pad_binds_forget_for_tests(void) {
  for (pad_binds::PadStore& store : pad_binds::s_stores) std::memset(&store, 0, sizeof store);
}

}  // extern "C"
