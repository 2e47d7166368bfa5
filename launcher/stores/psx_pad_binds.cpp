/*
 * Describes the PS1 pad to the generic gamepad store and offers that store's operations with the
 * description already filled in. Two parallel tables give each button its ini key and its default
 * SDL source; together with the seed text, the legacy prefixes and a few numbers they form one
 * spec. Each function passes that spec's address first, then its own arguments in the same order,
 * and hands back whatever the store returns. No layout is held here: the store keeps a pointer to
 * the spec beside the maps it loads, so the spec has to live as long as the program.
 */
#include "launcher/stores/psx_pad_binds.h"

namespace {

// Key and default source per PS1 button; the runner reads sources as SDL controller names.
const char* const kPsxPadKeyName[] = {
    "up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right",
};
// Paired with the key table by index: entry 4 makes "triangle" default to "y", entry 9 makes "l2"
// default to "lefttrigger". A stick direction is an axis name with a sign, and up is "-" because
// SDL's Y axes grow downwards.
const char* const kPsxPadDefaults[] = {
    "dpup",    "dpdown",  "dpleft",  "dpright", "y",       "b",       "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back",
    "lefty-",  "lefty+",  "leftx-",  "leftx+",  "righty-", "righty+", "rightx-", "rightx+",
};
// Catches an entry added to one table only; it compares sizes, so two entries in the wrong order
// still build.
static_assert(sizeof kPsxPadKeyName == sizeof kPsxPadDefaults);

// Files written before the stick buttons existed have no line starting with these.
const char* const kPsxLegacyProbe[] = {"ls_", "rs_", nullptr};

const char* const kPsxSeed =
    "; PSXVantro input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

constexpr int kPsxButtons = sizeof kPsxPadKeyName / sizeof kPsxPadKeyName[0];
constexpr int kPsxDirections = 4;  // up, down, left, right from index 0
constexpr int kPsxDeadzone = 10;
// One more than the longest keys, such as "triangle" and "ls_right" with 8 characters.
constexpr int kPsxKeyWidth = 9;

}  // namespace

extern "C" {

// Filled by position, so the values must follow the field order of VuiPadSpec. The key and default
// tables have the same type, and swapping them would compile without a word.
const VuiPadSpec kPsxPadSpec = {
    kPsxPadKeyName, kPsxPadDefaults, kPsxButtons, kPsxDirections, kPsxDeadzone, kPsxKeyWidth,
    kPsxSeed,       kPsxLegacyProbe, 0,
};

void vui_psx_pad_binds_init(const char* path) { vui_pad_binds_init(&kPsxPadSpec, path); }

void vui_psx_pad_binds_label(const char* path, const char* guid, int button, char* dst, int size) {
  vui_pad_binds_label(&kPsxPadSpec, path, guid, button, dst, size);
}

void vui_psx_pad_binds_set(const char* path, const char* guid, int button, int kind, int code, int sign) {
  vui_pad_binds_set(&kPsxPadSpec, path, guid, button, kind, code, sign);
}

void vui_psx_pad_binds_reset(const char* path, const char* guid) { vui_pad_binds_reset(&kPsxPadSpec, path, guid); }

void vui_psx_pad_binds_remember(const char* path, const char* guid, const char* sdl_name, int deadzone) {
  vui_pad_binds_remember(&kPsxPadSpec, path, guid, sdl_name, deadzone);
}

void vui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int name_custom,
                                    int deadzone) {
  vui_pad_binds_save_profile(&kPsxPadSpec, path, guid, name, name_custom, deadzone);
}

void vui_psx_pad_binds_rename(const char* path, const char* guid, const char* name) {
  vui_pad_binds_rename(&kPsxPadSpec, path, guid, name);
}

void vui_psx_pad_binds_delete(const char* path, const char* guid) { vui_pad_binds_delete(&kPsxPadSpec, path, guid); }

int vui_psx_pad_binds_known_count(const char* path) { return vui_pad_binds_known_count(&kPsxPadSpec, path); }

int vui_psx_pad_binds_known_at(const char* path, int index, char* guid_dst, int guid_size, char* name_dst,
                               int name_size) {
  return vui_pad_binds_known_at(&kPsxPadSpec, path, index, guid_dst, guid_size, name_dst, name_size);
}

void vui_psx_pad_binds_name(const char* path, const char* guid, char* dst, int size) {
  vui_pad_binds_name(&kPsxPadSpec, path, guid, dst, size);
}

int vui_psx_pad_binds_name_is_custom(const char* path, const char* guid) {
  return vui_pad_binds_name_is_custom(&kPsxPadSpec, path, guid);
}

int vui_psx_pad_binds_deadzone(const char* path, const char* guid) {
  return vui_pad_binds_deadzone(&kPsxPadSpec, path, guid);
}

}  // extern "C"
