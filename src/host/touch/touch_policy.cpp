/*
 * Keeps the window's touch settings consistent as the game's policy, mouse emulation and the
 * chosen visibility change. Call apply_touch_policy() before configure_hub_for(), which reads the
 * policy and claims it stored. A choice made through change_pad_visibility() is marked saved, and
 * later policy changes then leave it alone.
 */
#include "host/touch/touch_policy.h"

#include <cstdio>

namespace gbavantro {

bool touch_features_on(const TouchPadState& state) {
  return state.pad_enabled || state.game_policy || state.mouse_emulation;
}

void apply_touch_policy(TouchPadState& state, bool game_policy, std::uint32_t claims, int pad_default,
                        bool mouse_emulation) {
  state.game_policy = game_policy;
  state.claims = claims;
  state.mouse_emulation = mouse_emulation;
  // Must come before the next line, which shows the pad only when it is enabled.
  if (mouse_emulation) state.pad_enabled = true;
  if (!state.visibility_saved) state.pad_visible = pad_default > 0 && state.pad_enabled;
}

void configure_hub_for(const TouchPadState& state, TouchHub& hub) {
  hub.set_claims(state.game_policy ? state.claims : 0);
  const bool claimed = state.game_policy && (state.claims & kClaimLongPress) != 0;
  hub.set_timing(kTouchTapMs, claimed ? kClaimedLongPressMs : kHostLongPressMs);
}

bool change_pad_visibility(TouchPadState& state, bool visible) {
  const bool v = visible && state.pad_enabled;
  // An unsaved visibility goes on even if its value stays the same, so that confirming the default
  // marks it as saved.
  if (v == state.pad_visible && state.visibility_saved) return false;
  state.pad_visible = v;
  state.visibility_saved = true;
  return true;
}

std::string touch_policy_text(const TouchPadState& state, float px_per_mm, const OverlayInsets& insets) {
  char text[256];
  std::snprintf(text, sizeof text,
                "host_window: touch policy=%s claims=0x%x pad=%s(%s) emulation=%s px_per_mm=%.2f insets=%d,%d,%d,%d",
                state.game_policy ? "game" : "none", static_cast<unsigned>(state.claims),
                state.pad_visible ? "visible" : "hidden", state.visibility_saved ? "saved" : "default",
                state.mouse_emulation ? "on" : "off", static_cast<double>(px_per_mm), insets.left, insets.top,
                insets.right, insets.bottom);
  return text;
}

}  // namespace gbavantro
