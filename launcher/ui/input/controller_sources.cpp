// The items of an input-source combo: "None", the keyboard choices and the game controllers a
// player may take. The controller list is rebuilt each frame the combo is open, in a fixed array.
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/input/launcher_pads.h"

namespace {

// The values of settings.pad_source, also passed to launcher_model_set_source; the two sides must
// keep the same numbers.
constexpr int kSourceNone = 0, kSourceKeyboard = 1, kSourceController = 2;
constexpr size_t kItemBytes = 96;

const char* T(const char* text) { return launcher_i18n_text(text); }

// The null tests allow a model without a profile, or a profile without an id, to count as no
// match; strcmp on a null pointer would be undefined.
bool profile_is(const LauncherModel* m, const char* id) {
  return m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, id) == 0;
}

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

// "Gamepad" and an empty name say nothing about the controller.
const char* shown_name(const char* name) {
  return !filled(name) || std::strcmp(name, "Gamepad") == 0 ? "Controller" : name;
}

// Takes the array by reference so its size comes from the type. A longer text is cut but still
// terminated, and null gives an empty string.
template <size_t N>
void copy(char (&dst)[N], const char* src) {
  std::snprintf(dst, N, "%s", src != nullptr ? src : "");
}

// A selectable row showing a controller's own name: the device names it, so the name is drawn
// as plain text and never becomes an ID or a format.
bool name_selectable(const char* text, bool selected) {
  // The selectable has a hidden label and only supplies the clickable row; the name is then drawn
  // over it from the remembered x position. The "##pad" ID is the same in each row, so callers
  // have to push an ID of their own around the call.
  const ImVec2 start = ImGui::GetCursorPos();
  const bool chosen = ImGui::Selectable("##pad", selected);
  ImGui::SameLine();
  ImGui::SetCursorPosX(start.x);
  ImGui::TextUnformatted(text);
  return chosen;
}

// Keeps the list unique by GUID, so two attached controllers that report the same GUID share one
// entry. The GUID must not be null.
bool listed(const PadSourceEntry* entries, int count, const char* guid) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(entries[i].guid, guid) == 0) return true;
  return false;
}

// With several matches the first attached one wins. The pointer leads into g_pads, which the frame
// loop refills, so it must not be kept beyond the frame.
const LauncherPadInfo* attached_with_guid(const char* guid) {
  if (!filled(guid)) return nullptr;
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i)
    if (std::strcmp(g_pads[i].guid, guid) == 0) return &g_pads[i];
  return nullptr;
}

// The PS1 gamepad store's known controllers, named from an attached one unless the user named them.
int add_psx_known(PadSourceEntry (&out)[kMaxPadSources], int n) {
  // The store position i and the entry count n drift apart as records are skipped, so neither can
  // stand in for the other.
  const int known = launcher_binds_psx_known_count();
  for (int i = 0; i < known && n < kMaxPadSources; ++i) {
    // The sizes match the guid and name fields of PadSourceEntry. Declaring the buffers inside the
    // loop clears them, so nothing is carried over from the previous record.
    char guid[40] = {}, name[64] = {};
    if (launcher_binds_psx_known_at(i, guid, sizeof guid, name, sizeof name) == 0 || guid[0] == '\0') continue;
    if (listed(out, n, guid)) continue;
    PadSourceEntry& e = out[n++];
    // The caller's array may be uninitialised. Clearing the entry leaves a controller that is not
    // attached with connected false and instance 0.
    e = PadSourceEntry{};
    copy(e.guid, guid);
    const LauncherPadInfo* pad = attached_with_guid(guid);
    if (pad != nullptr) {
      e.connected = true;
      e.instance = pad->instance_id;
      // The device's own name replaces the stored one only if the user gave none and the device
      // reports something useful. A stored "Blue Pad" survives a device that calls itself
      // "Gamepad".
      if (launcher_binds_psx_name_is_custom(guid) == 0 && filled(pad->name) && std::strcmp(pad->name, "Gamepad") != 0)
        copy(name, pad->name);
    }
    copy(e.name, shown_name(name));
  }
  return n;
}

// The source is set before the profile calls, so they run with the new controller already handed
// to the model. The n64 branch has no profile call and only refreshes, and other profiles do
// neither.
void choose_controller(LauncherModel* model, int player, const PadSourceEntry& e) {
  launcher_model_set_source(model, player, kSourceController, e.instance, e.name, e.guid);
  if (profile_is(model, "psx")) {
    launcher_binds_apply_psx_pad_profile(model, player);
    launcher_binds_refresh(model);
  } else if (profile_is(model, "snes")) {
    launcher_binds_apply_snes_pad_profile(model, player + 1);
    launcher_binds_refresh(model);
  } else if (profile_is(model, "n64")) {
    launcher_binds_refresh(model);
  }
}

void draw_keyboard_items(LauncherModel* model, int player, int source) {
  // The first player gets two keyboard rows when a mouse is offered, told apart by mouse_source,
  // so just one is marked while the source is the keyboard. The early return keeps the plain row
  // below from adding a second "Keyboard".
  if (model->mouse_offered && player == 0) {
    const bool mouse = model->settings.mouse_source != 0;
    if (ImGui::Selectable(T("Keyboard + Mouse"), source == kSourceKeyboard && mouse))
      launcher_model_set_mouse_source(model, 1);
    if (ImGui::Selectable(T("Keyboard"), source == kSourceKeyboard && !mouse)) launcher_model_set_mouse_source(model, 0);
    return;
  }
  if (ImGui::Selectable(T("Keyboard"), source == kSourceKeyboard)) {
    launcher_model_set_source(model, player, kSourceKeyboard, 0, nullptr, nullptr);
    if (profile_is(model, "psx")) launcher_binds_refresh(model);
  }
}

// The "nes" profile lists attached controllers by position and matches them by device slot.
void draw_nes_controllers(LauncherModel* model, int player, int source) {
  // The stored device is the instance id plus one, which leaves 0 free to mean that none is
  // stored: 4 matches the controller with instance 3.
  const int32_t device = model->settings.pad_device[player];
  const char* own_guid = model->settings.pad_guid[player];
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
    const LauncherPadInfo& pad = g_pads[i];
    // A stored device decides alone, even if its controller is gone. The GUID is compared only
    // when the device is 0, and two blank GUIDs do not count as a match.
    const bool same = device != 0 ? device == pad.instance_id + 1
                                   : filled(own_guid) && filled(pad.guid) && std::strcmp(own_guid, pad.guid) == 0;
    // The position serves as ID because names may repeat, and name_selectable uses one fixed ID.
    ImGui::PushID(i);
    if (name_selectable(pad.name, source == kSourceController && same))
      launcher_model_set_source(model, player, kSourceController, pad.instance_id, pad.name, pad.guid);
    ImGui::PopID();
  }
  // A disabled row tells the user why there is nothing to pick.
  if (g_pad_count <= 0) {
    ImGui::BeginDisabled();
    ImGui::Selectable(T("(no gamepad connected)"), false);
    ImGui::EndDisabled();
  }
}

}  // namespace

// Returns the number of entries written; those beyond it are left untouched, so callers must stop
// at the count. The order is known PS1 controllers, then the player's own, then attached ones not
// yet listed, and the list stops at kMaxPadSources.
int build_pad_sources(const LauncherModel* model, int player, PadSourceEntry (&out)[kMaxPadSources]) {
  int n = 0;
  if (model == nullptr || player < 0 || player >= VANTRO_LAUNCHER_PLAYERS) return 0;
  const char* own_guid = model->settings.pad_guid[player];
  if (profile_is(model, "psx")) {
    n = add_psx_known(out, n);
    // Keeps the player's current controller in the PS1 list when the store does not know it, even
    // while unplugged; otherwise no row would be marked as selected.
    if (model->settings.pad_source[player] == kSourceController && filled(own_guid) && !listed(out, n, own_guid) &&
        n < kMaxPadSources) {
      PadSourceEntry& e = out[n++];
      e = PadSourceEntry{};
      copy(e.guid, own_guid);
      copy(e.name, shown_name(model->pad_name[player]));
      const LauncherPadInfo* pad = attached_with_guid(own_guid);
      e.connected = pad != nullptr;
      // Without an attached match the instance falls back to the one the model remembers for this
      // player.
      e.instance = pad != nullptr ? pad->instance_id : model->pad_instance[player];
    }
  }
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads && n < kMaxPadSources; ++i) {
    const LauncherPadInfo& pad = g_pads[i];
    // Entries are matched and marked by GUID, so a controller without one is left out. For the PS1
    // profile this also skips attached controllers that the steps above have already added.
    if (!filled(pad.guid) || listed(out, n, pad.guid)) continue;
    PadSourceEntry& e = out[n++];
    e = PadSourceEntry{};
    copy(e.guid, pad.guid);
    copy(e.name, shown_name(pad.name));
    e.instance = pad.instance_id;
    e.connected = true;
  }
  return n;
}

// Compares by GUID, not by instance, so two controllers with equal GUIDs count as one here too.
bool pad_source_taken(const LauncherModel* model, int player, const char* guid) {
  if (model == nullptr || !filled(guid)) return false;
  // Only visible players can block a controller; one still assigned to a hidden player remains
  // free to choose.
  const int visible = launcher_model_visible_player_count(model);
  for (int p = 0; p < visible && p < VANTRO_LAUNCHER_PLAYERS; ++p) {
    // Skipping the asking player keeps the row of their own controller enabled.
    if (p == player || model->settings.pad_source[p] != kSourceController) continue;
    if (std::strcmp(model->settings.pad_guid[p], guid) == 0) return true;
  }
  return false;
}

void draw_source_selectables(LauncherModel* model, int player) {
  if (model == nullptr || player < 0 || player >= VANTRO_LAUNCHER_PLAYERS) return;
  // Read once, so the marks on the rows below still show the old source if "None" is clicked in
  // this frame.
  const int source = model->settings.pad_source[player];
  if (ImGui::Selectable(T("None"), source == kSourceNone)) {
    launcher_model_set_source(model, player, kSourceNone, 0, nullptr, nullptr);
    if (profile_is(model, "psx")) launcher_binds_refresh(model);
  }
  draw_keyboard_items(model, player, source);
  if (profile_is(model, "nes")) {
    draw_nes_controllers(model, player, source);
    return;
  }
  // Lives on the stack and is filled again each frame, so no pointer to an entry may be kept after
  // the return.
  PadSourceEntry entries[kMaxPadSources];
  const int n = build_pad_sources(model, player, entries);
  if (n == 0) {
    ImGui::BeginDisabled();
    ImGui::Selectable(T("(no gamepad connected)"), false);
    ImGui::EndDisabled();
    return;
  }
  const char* own_guid = model->settings.pad_guid[player];
  for (int i = 0; i < n; ++i) {
    const PadSourceEntry& e = entries[i];
    // A name takes up to 63 bytes, which with the space and terminator leaves 31 for the
    // translated suffix; anything longer is cut.
    char text[kItemBytes];
    if (e.connected)
      std::snprintf(text, sizeof text, "%s", e.name);
    else
      std::snprintf(text, sizeof text, "%s %s", e.name, T("(disconnected)"));
    // Stored before the row is drawn, because a click changes the model in between and the
    // disabled block must still be closed as it was opened.
    const bool taken = pad_source_taken(model, player, e.guid);
    const bool selected = source == kSourceController && filled(own_guid) && std::strcmp(own_guid, e.guid) == 0;
    ImGui::PushID(i);
    if (taken) ImGui::BeginDisabled();
    if (name_selectable(text, selected)) choose_controller(model, player, e);
    if (taken) ImGui::EndDisabled();
    ImGui::PopID();
  }
}
