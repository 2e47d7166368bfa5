// The fixed name tables of buttons, hotkeys and views. The hotkey order is the order of the
// bindings dispatcher's hotkeys; a profile's hotkey_mask indexes it by bit.
#include <iterator>

#include "launcher/core/launcher_capture.h"

namespace {

constexpr const char* kButtonNames[] = {"Up", "Down", "Left", "Right", "A", "B",
                                        "X",  "Y",    "L",    "R",     "Start", "Select"};
constexpr const char* kHotkeyNames[] = {
    "Fullscreen",       "Reset",            "Pause",             "Pause (dimmed)", "Fast-forward",
    "Window bigger",    "Window smaller",   "Volume up",         "Volume down",    "FPS readout",
    "Toggle renderer",  "Solar level up",   "Solar level down",  "Resume live solar", "Rewind",
    "Save states menu", "Open launcher",    "Fast-forward toggle"};
constexpr const char* kViewNames[] = {"Dashboard", "Settings", "Controller", "Netplay",
                                      "Mods",      "Assist Tools", "Credits", "Lobby"};

template <std::size_t N>
const char* entry(const char* const (&table)[N], unsigned index) {
  return index < N ? table[index] : "?";
}

}  // namespace

extern "C" {

const char* launcher_button_name(unsigned index) { return entry(kButtonNames, index); }
const char* launcher_hotkey_name(unsigned index) { return entry(kHotkeyNames, index); }
const char* launcher_view_name(unsigned index) { return entry(kViewNames, index); }

}  // extern "C"
