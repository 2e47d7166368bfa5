/*
 * Binds the generic gamepad store to the N64. Two parallel tables give each input its key and its
 * default source, and kN64PadSpec joins them with the seed text and the layout numbers. The
 * exported functions, apart from the path helper, add that spec to their arguments and forward to
 * the generic store, which does the loading, healing and saving. No state is kept here: the store
 * finds its data by the address of the spec.
 */
#include "launcher/stores/n64_pad_binds.h"

namespace {

// Key and default source per N64 input; the runner reads sources as SDL controller names.
const char* const kN64PadKeyName[] = {
    "a",        "b",          "z",          "start",       "dpad_up",  "dpad_down",
    "dpad_left", "dpad_right", "l",         "r",           "c_up",     "c_down",
    "c_left",   "c_right",    "stick_up",   "stick_down",  "stick_left", "stick_right",
};
// Paired with kN64PadKeyName by index, so both tables must change together: index 2 is "z" and
// starts on "lefttrigger+". A trailing + or - picks the direction of an axis.
const char* const kN64PadDefaults[] = {
    "a",        "b",          "lefttrigger+", "start",     "dpup",     "dpdown",
    "dpleft",   "dpright",    "leftshoulder", "rightshoulder", "righty-", "righty+",
    "rightx-",  "rightx+",    "lefty-",     "lefty+",      "leftx-",   "leftx+",
};
// Both arrays hold pointers, so equal byte sizes mean equal lengths (18 each). The order of the
// entries is not checked.
static_assert(sizeof kN64PadKeyName == sizeof kN64PadDefaults);

const char* const kN64Seed =
    "; N64Vantro input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xe2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

constexpr int kN64Buttons = sizeof kN64PadKeyName / sizeof kN64PadKeyName[0];
// With four directions the repair in heal_cardinals covers indexes 4 to 7, dpad_up to dpad_right.
// Moving those keys in the table means changing this index too.
constexpr int kN64FirstDirection = 4;  // dpad_up
constexpr int kN64Directions = 4;
constexpr int kN64Deadzone = 15;
// 0 asks the writer to compute the width; "stick_right" then sets it to 11 characters.
constexpr int kN64KeyWidth = 0;  // the longest key, "stick_right"

}  // namespace

extern "C" {

// The store is looked up by this object's address, so the wrappers must share this one instance; a
// copy would claim a second store. The null field means no legacy probes, so a file is not
// rewritten for lacking them.
const VuiPadSpec kN64PadSpec = {
    kN64PadKeyName, kN64PadDefaults, kN64Buttons, kN64Directions, kN64Deadzone, kN64KeyWidth,
    kN64Seed,       nullptr,         kN64FirstDirection,
};

void vui_n64_pad_binds_init(const char* path) { vui_pad_binds_init(&kN64PadSpec, path); }

void vui_n64_pad_binds_source(const char* path, const char* guid, int button, char* dst, int size) {
  vui_pad_binds_label(&kN64PadSpec, path, guid, button, dst, size);
}

void vui_n64_pad_binds_set(const char* path, const char* guid, int button, int kind, int code, int sign) {
  vui_pad_binds_set(&kN64PadSpec, path, guid, button, kind, code, sign);
}

void vui_n64_pad_binds_reset(const char* path, const char* guid) { vui_pad_binds_reset(&kN64PadSpec, path, guid); }

void vui_n64_pad_binds_remember(const char* path, const char* guid, const char* sdl_name, int deadzone) {
  vui_pad_binds_remember(&kN64PadSpec, path, guid, sdl_name, deadzone);
}

void vui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int name_custom,
                                    int deadzone) {
  vui_pad_binds_save_profile(&kN64PadSpec, path, guid, name, name_custom, deadzone);
}

void vui_n64_pad_binds_rename(const char* path, const char* guid, const char* name) {
  vui_pad_binds_rename(&kN64PadSpec, path, guid, name);
}

void vui_n64_pad_binds_delete(const char* path, const char* guid) { vui_pad_binds_delete(&kN64PadSpec, path, guid); }

int vui_n64_pad_binds_known_count(const char* path) { return vui_pad_binds_known_count(&kN64PadSpec, path); }

int vui_n64_pad_binds_known_at(const char* path, int index, char* guid_dst, int guid_size, char* name_dst,
                               int name_size) {
  return vui_pad_binds_known_at(&kN64PadSpec, path, index, guid_dst, guid_size, name_dst, name_size);
}

void vui_n64_pad_binds_name(const char* path, const char* guid, char* dst, int size) {
  vui_pad_binds_name(&kN64PadSpec, path, guid, dst, size);
}

int vui_n64_pad_binds_name_is_custom(const char* path, const char* guid) {
  return vui_pad_binds_name_is_custom(&kN64PadSpec, path, guid);
}

int vui_n64_pad_binds_deadzone(const char* path, const char* guid) {
  return vui_pad_binds_deadzone(&kN64PadSpec, path, guid);
}

void vui_n64_pad_binds_path(const char* reference, char* dst, int size) {
  vui_pad_binds_sibling_path(reference, "input.ini", dst, size);
}

}  // extern "C"
