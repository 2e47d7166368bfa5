// The window's touch set-up: which touch features are on, the pad's visibility rules and the
// settings the touch hub takes from them. Pure state changes; the window adds SDL's hint, the
// log lines and the saving.
#pragma once

#include <cstdint>
#include <string>

#include "host/touch/host_overlay.h"
#include "host/touch/touch_hub.h"
#include "host/touch/touch_pad.h"

namespace gbavantro {

// Long presses come sooner when the game claims them for itself.
inline constexpr unsigned kTouchTapMs = 350;
inline constexpr unsigned kClaimedLongPressMs = 450;
inline constexpr unsigned kHostLongPressMs = 650;

// The pad, a game touch policy or mouse touch emulation: the window then feeds the hub.
bool touch_features_on(const TouchPadState& state);

// Stores the policy; mouse emulation enables the pad; an unsaved visibility follows pad_default
// (above 0 shows the pad).
void apply_touch_policy(TouchPadState& state, bool game_policy, std::uint32_t claims, int pad_default,
                        bool mouse_emulation);
// Claims (only under a game policy) and timing for the hub.
void configure_hub_for(const TouchPadState& state, TouchHub& hub);

// Shows or hides the pad (never shown while disabled) and marks the choice saved. False when
// it was already so and saved: nothing to do.
bool change_pad_visibility(TouchPadState& state, bool visible);

// "host_window: touch policy=... claims=0x.. pad=...(...) emulation=... px_per_mm=... insets=..."
std::string touch_policy_text(const TouchPadState& state, float px_per_mm, const OverlayInsets& insets);

}  // namespace gbavantro
