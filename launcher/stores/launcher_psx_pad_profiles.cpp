// PS1 and N64 controller profiles (name, custom-name flag, dead zone) in their pad stores, and
// the choice of a controller for a PS1 gamepad player who has none yet.
#include <algorithm>
#include <string>
#include <string_view>

#include "launcher/stores/launcher_binds.h"
#include "launcher/stores/launcher_binds_internal.h"
#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_text.h"
#include "launcher/stores/n64_pad_binds.h"
#include "launcher/stores/psx_binds.h"
#include "launcher/stores/psx_pad_binds.h"

using namespace launcher_binds;

namespace {

// Keeps each gamepad player's controller, name and dead zone in step between the model and the pad
// files, which are keyed by GUID. Sync runs over the visible players, finds a controller for those
// without one and updates names and instances; launch preparation runs over all players and also
// saves their profiles. A custom name from the store ranks above the name the device reports, and
// a name made from the GUID is the last resort. The exported functions check the profile before
// they touch the model, and those that take a player number count from 1, while the helpers use a
// zero-based index.
constexpr int kPlayers = 8;
constexpr int kNameChars = 64;
constexpr int kGuidChars = 40;
// Upper end of the range to which a dead zone is clamped before it is saved.
constexpr int kMaxDeadzone = 100;

bool player_ok(const LauncherModel* m, const char* id, int player) {
  return m != nullptr && is(m, id) && player >= 1 && player <= kPlayers;
}

// Tests the source alone, unlike uses_gamepad, so it also finds gamepad players who still need a
// controller.
bool on_gamepad(const LauncherModel* m, int p) { return m->settings.pad_source[p] == kGamepadSource; }

// Another gamepad player (not skip) already uses the GUID.
bool used_by_other(const LauncherModel* m, int skip, const char* guid, int limit = kPlayers) {
  // With limit set to p, the search covers just the players before p; the default covers all
  // eight.
  for (int p = 0; p < limit; ++p) {
    if (p != skip && on_gamepad(m, p) && std::string_view(m->settings.pad_guid[p]) == guid) return true;
  }
  return false;
}

std::string stored_name(const char* guid) {
  // Starts zeroed, so the result is an empty string if the store writes no name.
  char name[kNameChars] = {};
  vui_psx_pad_binds_name(psx_pad_file(), guid, name, kNameChars);
  return name;
}

// Returns a pointer into the caller's array, good for as long as that array lives. Of two entries
// with the same GUID the first is found.
const LauncherPadInfo* attached(const LauncherPadInfo* pads, int count, const char* guid) {
  for (int i = 0; i < count; ++i) {
    if (std::string_view(pads[i].guid) == guid) return &pads[i];
  }
  return nullptr;
}

int deadzone(const LauncherModel* m, int p) { return std::clamp(m->settings.pad_deadzone[p], 0, kMaxDeadzone); }

// The name and saved profile of a gamepad player before Play.
void save_for_launch(LauncherModel* m, int p, const LauncherPadInfo* pads, int count) {
  const char* guid = guid_of(m, p);
  if (guid[0] == '\0') return;
  // A custom name is kept as stored. Otherwise the attached device's name comes first, then the
  // model's name, then the one made from the GUID.
  const int custom = vui_psx_pad_binds_name_is_custom(psx_pad_file(), guid);
  std::string name;
  if (custom != 0) {
    name = stored_name(guid);
    if (name.empty()) name = fallback_pad_name(guid);
  } else {
    name = placeholder_name(m->pad_name[p]) ? fallback_pad_name(guid) : std::string(m->pad_name[p]);
    if (const LauncherPadInfo* pad = attached(pads, count, guid); pad != nullptr && pad->name[0] != '\0') {
      name = pad->name;
      launcher_text::copy(m->pad_name[p], pad->name);
      m->pad_instance[p] = pad->instance_id;
    }
  }
  // The custom flag is passed back as it was read, so saving before launch does not turn a device
  // name into a custom one.
  vui_psx_pad_binds_save_profile(psx_pad_file(), guid, name.c_str(), custom, deadzone(m, p));
}

// Three cases: a player without a GUID is given a controller, one whose controller is attached
// gets its current instance and name, and one whose controller is absent keeps the GUID but loses
// the instance.
void sync_player(LauncherModel* m, int p, const LauncherPadInfo* pads, int count) {
  if (guid_of(m, p)[0] == '\0') {
    if (count > 0) {
      // The fallback if no attached pad with a GUID is free, in which case two players share the
      // first pad.
      const LauncherPadInfo* pick = &pads[0];
      for (int i = 0; i < count; ++i) {
        if (pads[i].guid[0] != '\0' && !used_by_other(m, p, pads[i].guid)) {
          pick = &pads[i];
          break;
        }
      }
      launcher_model_set_source(m, p, kGamepadSource, pick->instance_id, pick->name, pick->guid);
      return;
    }
    // With nothing attached, the first remembered controller that no other gamepad player uses is
    // taken.
    const int known = vui_psx_pad_binds_known_count(psx_pad_file());
    for (int i = 0; i < known; ++i) {
      char guid[kGuidChars] = {}, name[kNameChars] = {};
      if (vui_psx_pad_binds_known_at(psx_pad_file(), i, guid, kGuidChars, name, kNameChars) == 0) continue;
      if (guid[0] == '\0' || used_by_other(m, p, guid)) continue;
      const std::string shown = placeholder_name(name) ? fallback_pad_name(guid) : std::string(name);
      // Instance 0, because this controller is known from the pad file and is not attached.
      launcher_model_set_source(m, p, kGamepadSource, 0, shown.c_str(), guid);
      return;
    }
    return;
  }
  const char* guid = guid_of(m, p);
  if (const LauncherPadInfo* pad = attached(pads, count, guid)) {
    m->pad_instance[p] = pad->instance_id;
    if (vui_psx_pad_binds_name_is_custom(psx_pad_file(), guid) != 0) {
      const std::string name = stored_name(guid);
      if (!name.empty()) launcher_text::copy(m->pad_name[p], name.c_str());
    } else if (!placeholder_name(pad->name)) {
      // The pad file is updated when the name differs from the model's, so repeated syncs with an
      // unchanged name write nothing.
      if (std::string_view(pad->name) != m->pad_name[p]) {
        launcher_text::copy(m->pad_name[p], pad->name);
        vui_psx_pad_binds_remember(psx_pad_file(), guid, pad->name, -1);
      }
    }
    return;
  }
  // The old instance belongs to a device that is gone. The stored name is preferred; without a
  // usable one, the model's name stays unless it is a placeholder.
  m->pad_instance[p] = 0;
  const std::string name = stored_name(guid);
  if (!placeholder_name(name.c_str())) {
    launcher_text::copy(m->pad_name[p], name.c_str());
  } else if (placeholder_name(m->pad_name[p])) {
    launcher_text::copy(m->pad_name[p], fallback_pad_name(guid).c_str());
  }
}

// Switches every gamepad player on the GUID to the keyboard, then refreshes everyone.
void drop_guid(LauncherModel* m, const std::string& guid) {
  // Players sharing the controller are all moved, so no gamepad player is left on a deleted
  // profile.
  for (int p = 0; p < kPlayers; ++p) {
    if (on_gamepad(m, p) && guid == m->settings.pad_guid[p]) launcher_model_set_source(m, p, kKeyboardSource, 0, nullptr, nullptr);
  }
  launcher_binds_refresh(m);
}

}  // namespace

extern "C" {

// Replaces placeholder names alone; a real name already in the model stays.
void launcher_binds_hydrate_psx_pad_names(LauncherModel* m) {
  if (m == nullptr || !is(m, "psx")) return;
  for (int p = 0; p < kPlayers; ++p) {
    if (!uses_gamepad(m, p) || !placeholder_name(m->pad_name[p])) continue;
    const std::string name = stored_name(guid_of(m, p));
    // The temporary fallback string lives until the end of the full expression, so its c_str() is
    // still valid while copy reads it.
    launcher_text::copy(m->pad_name[p],
                        placeholder_name(name.c_str()) ? fallback_pad_name(guid_of(m, p)).c_str() : name.c_str());
  }
}

// Takes a zero-based index and clamps it rather than rejecting it: 9 becomes 7 and -3 becomes 0.
// The stored dead zone replaces the one in the model.
void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index) {
  if (m == nullptr || !is(m, "psx")) return;
  const int p = std::clamp(index, 0, kPlayers - 1);
  if (!uses_gamepad(m, p)) return;
  const std::string name = stored_name(guid_of(m, p));
  if (!placeholder_name(name.c_str())) launcher_text::copy(m->pad_name[p], name.c_str());
  m->settings.pad_deadzone[p] = vui_psx_pad_binds_deadzone(psx_pad_file(), guid_of(m, p));
  // The reload counts players from 1, hence p + 1.
  reload_player_display(m, p + 1);
}

// Saves under a real name even if the model holds a placeholder, then copies that name back so
// that the screen and the pad file agree.
void launcher_binds_save_psx_gamepad(LauncherModel* m, int player) {
  if (!player_ok(m, "psx", player) || !uses_gamepad(m, player - 1)) return;
  const int p = player - 1;
  const std::string name = placeholder_name(m->pad_name[p]) ? fallback_pad_name(guid_of(m, p)) : m->pad_name[p];
  const int custom = vui_psx_pad_binds_name_is_custom(psx_pad_file(), guid_of(m, p));
  vui_psx_pad_binds_save_profile(psx_pad_file(), guid_of(m, p), name.c_str(), custom, deadzone(m, p));
  launcher_text::copy(m->pad_name[p], name.c_str());
  reload_player_display(m, player);
}

// Same steps as for PS1 but with the N64 pad file; the refresh then covers all players.
void launcher_binds_save_n64_gamepad(LauncherModel* m, int player) {
  if (!player_ok(m, "n64", player) || !uses_gamepad(m, player - 1)) return;
  const int p = player - 1;
  const std::string name = placeholder_name(m->pad_name[p]) ? fallback_pad_name(guid_of(m, p)) : m->pad_name[p];
  const int custom = vui_n64_pad_binds_name_is_custom(n64_pad_file(), guid_of(m, p));
  vui_n64_pad_binds_save_profile(n64_pad_file(), guid_of(m, p), name.c_str(), custom, deadzone(m, p));
  launcher_text::copy(m->pad_name[p], name.c_str());
  launcher_binds_refresh(m);
}

// An empty name is ignored, so a rename cannot blank the stored name. The model gets the new name
// directly, without reading it back.
void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name) {
  if (!player_ok(m, "psx", player) || guid_of(m, player - 1)[0] == '\0' || launcher_text::empty(name)) return;
  vui_psx_pad_binds_rename(psx_pad_file(), guid_of(m, player - 1), name);
  launcher_text::copy(m->pad_name[player - 1], name);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name) {
  if (!player_ok(m, "n64", player) || guid_of(m, player - 1)[0] == '\0' || launcher_text::empty(name)) return;
  vui_n64_pad_binds_rename(n64_pad_file(), guid_of(m, player - 1), name);
  launcher_text::copy(m->pad_name[player - 1], name);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player) {
  if (!player_ok(m, "psx", player) || guid_of(m, player - 1)[0] == '\0') return;
  // Copied because guid_of refers to the model's own GUID, which changes while drop_guid is still
  // comparing the other players against it.
  const std::string guid = guid_of(m, player - 1);
  vui_psx_pad_binds_delete(psx_pad_file(), guid.c_str());
  drop_guid(m, guid);
}

// Deletes the profile first and switches its players afterwards, so the final refresh reads a
// store without it.
void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player) {
  if (!player_ok(m, "n64", player) || guid_of(m, player - 1)[0] == '\0') return;
  const std::string guid = guid_of(m, player - 1);
  vui_n64_pad_binds_delete(n64_pad_file(), guid.c_str());
  drop_guid(m, guid);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player) {
  if (!player_ok(m, "psx", player)) return;
  vui_psx_binds_save(bindings_path());
  reload_player_display(m, player);
}

int launcher_binds_psx_known_count(void) { return vui_psx_pad_binds_known_count(psx_pad_file()); }

int launcher_binds_psx_known_at(int index, char* guid, int guid_size, char* name, int name_size) {
  return vui_psx_pad_binds_known_at(psx_pad_file(), index, guid, guid_size, name, name_size);
}

// A null or empty GUID counts as not custom and does not reach the store.
int launcher_binds_psx_name_is_custom(const char* guid) {
  return launcher_text::empty(guid) ? 0 : vui_psx_pad_binds_name_is_custom(psx_pad_file(), guid);
}

void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherPadInfo* pads, int count) {
  if (m == nullptr || !is(m, "psx")) return;
  // A missing list is treated as no pads, which sends players without a GUID to the remembered
  // controllers.
  if (pads == nullptr || count < 0) count = 0;
  const int shown = std::clamp(launcher_model_visible_player_count(m), 0, kPlayers);
  // Players are handled in order, so a controller given to one counts as used when the next one
  // picks.
  for (int p = 0; p < shown; ++p) {
    if (on_gamepad(m, p)) sync_player(m, p, pads, count);
  }
}

// Covers all eight players, not just the visible ones, and picks from attached pads alone; a
// player still without a GUID is skipped by save_for_launch.
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherPadInfo* pads, int count) {
  if (m == nullptr || !is(m, "psx")) return;
  if (pads == nullptr || count < 0) count = 0;
  for (int p = 0; p < kPlayers; ++p) {
    if (!on_gamepad(m, p)) continue;
    if (guid_of(m, p)[0] == '\0' && count > 0) {
      const LauncherPadInfo* pick = &pads[0];
      // Player 1 takes the first pad without a search. Later players avoid pads of lower-numbered
      // ones: with pads A and B and two players without a GUID, player 1 gets A and player 2 gets
      // B. If none is free, the first pad is shared.
      for (int i = 0; p > 0 && i < count; ++i) {
        if (!used_by_other(m, p, pads[i].guid, p)) {
          pick = &pads[i];
          break;
        }
      }
      launcher_model_set_source(m, p, kGamepadSource, pick->instance_id, pick->name, pick->guid);
    }
    // Has to follow the assignment above, since the profile is saved under the GUID just given.
    save_for_launch(m, p, pads, count);
  }
}

}  // extern "C"
