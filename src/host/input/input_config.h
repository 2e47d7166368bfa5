// The player's key bindings, hotkeys and assist bindings: the defaults, the hotkey text grammar
// and the readers of the launcher's keybinds.ini and config.ini.
#pragma once

#include <array>
#include <cstdint>

namespace gbavantro {

struct Hotkey {
  std::int32_t keycode = 0;    // SDL keycode; 0 = unbound
  std::uint16_t modifiers = 0; // kModCtrl | kModAlt | kModShift as required
  bool operator==(const Hotkey&) const = default;
};

inline constexpr std::uint16_t kModShift = 0x0003;  // either Shift
inline constexpr std::uint16_t kModCtrl = 0x00C0;   // either Ctrl
inline constexpr std::uint16_t kModAlt = 0x0300;    // either Alt

enum HotkeyIndex : int {
  kHotkeyFullscreen, kHotkeyPause, kHotkeyTurbo, kHotkeyWindowBigger, kHotkeyWindowSmaller,
  kHotkeyVolumeUp, kHotkeyVolumeDown, kHotkeyDisplayPerf, kHotkeySolarBrighter, kHotkeySolarDimmer,
  kHotkeySolarLive, kHotkeyCount
};

inline constexpr const char* kHotkeyNames[kHotkeyCount] = {
    "Fullscreen", "Pause", "Turbo", "WindowBigger", "WindowSmaller", "VolumeUp",
    "VolumeDown", "DisplayPerf", "SolarBrighter", "SolarDimmer", "SolarLive"};
inline constexpr const char* kHotkeyDefaults[kHotkeyCount] = {
    "Alt+Return", "Shift+P", "Tab", "", "", "", "", "F", "", "", ""};

inline constexpr int kBindCount = 10;
// keybinds.ini key name per KEYINPUT bit, and the default SDL scancode of each.
inline constexpr const char* kBindKeys[kBindCount] = {"a", "b", "select", "start", "right",
                                                      "left", "up", "down", "r", "l"};
//                                                     X   Z   RShift Return Right Left Up  Down V   C
inline constexpr std::int32_t kDefaultBindings[kBindCount] = {27, 29, 229, 40, 79, 80, 82, 81, 25, 6};

inline constexpr std::int32_t kDefaultAssistRewindKey = 30;  // digit 1
inline constexpr std::int32_t kDefaultAssistFastKey = 31;    // digit 2
inline constexpr std::int32_t kDefaultAssistRewindPad = 109; // left trigger, positive
inline constexpr std::int32_t kDefaultAssistFastPad = 111;   // right trigger, positive
inline constexpr std::int32_t kDefaultFastForwardMultiplier = 4;
inline constexpr std::int32_t kMinFastForwardMultiplier = 2;
inline constexpr std::int32_t kMaxFastForwardMultiplier = 10;

struct InputBindings {
  std::array<std::int32_t, kBindCount> keys{};  // scancode per KEYINPUT bit; 0 = unbound
  std::array<Hotkey, kHotkeyCount> hotkeys{};
  std::int32_t assist_rewind_key = kDefaultAssistRewindKey;
  std::int32_t assist_fast_key = kDefaultAssistFastKey;
  std::int32_t assist_rewind_pad = kDefaultAssistRewindPad;
  std::int32_t assist_fast_pad = kDefaultAssistFastPad;
  bool assist_tools_enabled = true;
  std::int32_t fast_forward_multiplier = kDefaultFastForwardMultiplier;
};

// The bindings a window opens with.
InputBindings default_bindings();

// "[Ctrl+|Alt+|Shift+]*<SDL key name>"; empty, "None", an unknown name or a bare prefix: 0.
Hotkey parse_hotkey(const char* text);

// True when the held modifiers (SDL_Keymod bits) satisfy the binding: each of Ctrl, Alt and
// Shift is down exactly when required; GUI, Caps, Num and Mode do not count.
bool modifiers_match(std::uint16_t held, std::uint16_t required);

std::int32_t clamp_fast_forward_multiplier(std::int32_t value);

// Reads dir/keybinds.ini [player1] and dir/config.ini [KeyMap] and [Launcher] over the
// defaults. Missing files are skipped; a key name SDL does not know unbinds and says so once.
void load_input_config(const char* dir, bool assist_default, int fast_forward_default, InputBindings& bindings);

}  // namespace gbavantro
