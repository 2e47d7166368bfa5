// The lobby's "Lobby Settings" modal: where the room can be reached and the match settings the
// host edits (guests see the host's values, read again every frame).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_room.h"
#include "launcher/ui/netplay/np_views.h"

// Draws the settings dialog of an open lobby and passes the host's edits to the callback table.
// draw_lobby_room_modal is called each frame: it opens or keeps the popup by np.room_open, draws
// the address rows, refreshes the settings when needed and has match_settings draw them, disabled
// for guests. The values live in the model's np record, where a delay or prediction edit is
// clamped, stored and sent in one step. This flag says they have been read once;
// np_room_read_settings sets it, and from then on a host's frames keep the model's values.
bool g_lobby_settings_synced = false;

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr float kPortW = 96, kGap = 8, kFieldW = 140;

void dim(const LauncherTheme& th, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void lan_rows(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t) {
  LauncherNetplayState& np = m->np;
  char address[64], port[16];
  np_split_endpoint(np.lan_lobby_address, address, sizeof address, port, sizeof port);
  // Latched before the call, so the table is asked once and not on every frame. A failed lookup is
  // latched too: "Unavailable" stays until public_ip_fetched is cleared elsewhere.
  if (!np.public_ip_fetched) {
    np.public_ip_fetched = true;
    np.public_ip[0] = '\0';
    // A callback that reports failure may already have written part of an address, so the buffer
    // is emptied again.
    if (t->public_address == nullptr || t->public_address(t->user_data, np.public_ip, sizeof np.public_ip) == 0) np.public_ip[0] = '\0';
    // Ends the text even if the callback filled the whole buffer without a terminator.
    np.public_ip[sizeof np.public_ip - 1] = '\0';
    if (np.public_ip[0] == '\0') launcher_text::copy(np.public_ip, "Unavailable");
  }
  const float a = ImGui::GetContentRegionAvail().x;
  const float x = ImGui::GetCursorPosX();
  dim(th, T("LAN IP Address"));
  // SameLine counts from the window's left edge, hence the line start x. The label lands at x + a
  // - 96, the same place where the port field below begins.
  ImGui::SameLine(x + a - kPortW);
  dim(th, T("Port"));
  // Address, gap and port fill the line exactly: with 500 pixels available that is 396 + 8 + 96.
  ImGui::SetNextItemWidth(a - kPortW - kGap);
  np_copyable_readonly_input("##lobby_ip", address, sizeof address, th);
  ImGui::SameLine(0, kGap);
  ImGui::SetNextItemWidth(kPortW);
  np_copyable_readonly_input("##lobby_port", port, sizeof port, th);
  ImGui::Spacing();
  dim(th, T("Public IP Address"));
  const float fh = ImGui::GetFrameHeight();
  // Leaves room for the gap and the square "?" button, whose side is the frame height.
  ImGui::SetNextItemWidth(a - fh - kGap);
  np_copyable_readonly_input("##lobby_public_ip", np.public_ip, sizeof np.public_ip, th);
  ImGui::SameLine(0, kGap);
  ImGui::Button("?", ImVec2(fh, fh));
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(360);
    ImGui::TextUnformatted(T("Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward "
                             "the Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote "
                             "friends Join Direct with your Public IP and that Port.\n3. Players on your local network can keep "
                             "using the LAN IP Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave "
                             "the lobby open while they connect."));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

void server_row(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t) {
  dim(th, T("Lobby Server"));
  char server[256];
  const char* url = t->lobby_server_url != nullptr ? t->lobby_server_url(t->user_data) : nullptr;
  // Takes the first non-empty of the table's URL, the model's lobby_url and a fixed text. A null
  // callback and a null or empty result all fall through to the model.
  launcher_text::copy(server, url != nullptr && url[0] != '\0' ? url : m->lobby_url[0] != '\0' ? m->lobby_url : "lobby server");
  ImGui::SetNextItemWidth(-1);
  np_copyable_readonly_input("##lobby_server", server, sizeof server, th);
}

// Only hovering has an effect; the click result is ignored. The part of id after "##" is not
// displayed but keeps the several "?" buttons apart for ImGui.
void help_button(const char* id, const char* text) {
  const float fh = ImGui::GetFrameHeight();
  ImGui::Button(id, ImVec2(fh, fh));
  // ImGui reports no hover on disabled items by default. The flag keeps the help readable for
  // guests and while the manual value is switched off.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(360);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

void match_settings(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, bool host) {
  LauncherNetplayState& np = m->np;
  // Disabled blocks nest, so a guest's controls stay locked whatever the inner blocks decide. Each
  // Begin is paired with an End under the same condition; a flag that changed between the two
  // would unbalance ImGui's disabled stack.
  if (!host) ImGui::BeginDisabled();
  ImGui::TextUnformatted(T("Manual Input Delay"));
  ImGui::SameLine();
  dim(th, T("(frames)"));
  ImGui::Checkbox("##manual_input_delay", &np.match_manual_delay);
  vui::tooltip_for_last_item(T("Off (default): at match start the host sets input delay from the highest peer latency in the "
                               "lobby.\n\nOn: use the frame value to the right for every player."));
  ImGui::SameLine();
  // Tested after the checkbox, so a click unlocks the field in the same frame, and the matching
  // EndDisabled below sees the same value.
  if (!np.match_manual_delay) ImGui::BeginDisabled();
  ImGui::SetNextItemWidth(kFieldW);
  // InputInt edits a copy, so an unclamped number never reaches np. The setter stores the clamped
  // one, and the next frame starts from that.
  int delay = np.match_input_delay;
  const bool delay_changed = ImGui::InputInt("##lobby_input_delay", &delay, 1);
  // Sends on each change and once more when the field loses focus after an edit. Ctrl-clicking a
  // step button moves by ImGui's default fast step of 100, which the clamp in the setter catches.
  if (delay_changed || ImGui::IsItemDeactivatedAfterEdit()) np_room_set_delay(m, t, delay);
  ImGui::SameLine();
  help_button("?##input_delay_help",
              "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer RTT "
              "(§59/§60 WAN-aware):\n  0–50 ms → 3, 50–80 → 4, 80–120 → 6,\n  120–160 → 7, then steps up (floor 3).\nForced "
              "TURN floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), auto D "
              "covers one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max 20)\n\nToo low "
              "stalls when packets arrive late. Too high adds input lag for everyone.");
  if (!np.match_manual_delay) ImGui::EndDisabled();
  ImGui::Spacing();
  ImGui::TextUnformatted(T("Manual Input Prediction"));
  ImGui::SameLine();
  dim(th, T("(frames)"));
  // Without rollback both the checkbox and the field are locked. This block encloses the one that
  // follows the manual flag, so they are closed in reverse order.
  if (!np.match_rollback) ImGui::BeginDisabled();
  ImGui::Checkbox("##manual_input_prediction", &np.match_manual_prediction);
  vui::tooltip_for_last_item(T("Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the "
                               "frame value to the right.\n\nLocked when Disable Rollback is on (delay-sync)."));
  ImGui::SameLine();
  if (!np.match_manual_prediction) ImGui::BeginDisabled();
  ImGui::SetNextItemWidth(kFieldW);
  int prediction = np.match_input_prediction;
  const bool prediction_changed = ImGui::InputInt("##lobby_input_prediction", &prediction, 1);
  if (prediction_changed || ImGui::IsItemDeactivatedAfterEdit()) np_room_set_prediction(m, t, prediction);
  ImGui::SameLine();
  help_button("?##input_prediction_help",
              "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
              "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
              "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the buffer "
              "refills; sustained freezes raise delay.");
  if (!np.match_manual_prediction) ImGui::EndDisabled();
  if (!np.match_rollback) ImGui::EndDisabled();
  ImGui::Spacing();
  if (launcher_model_multitap_analog_available(m) != 0) {
    // The table's value wins over the saved setting when the table offers a getter.
    bool analog = t->match_multitap_analog != nullptr ? t->match_multitap_analog(t->user_data) != 0 : m->settings.multitap_analog != 0;
    if (ImGui::Checkbox(T("Multitap analog (hack)"), &analog)) {
      // Stored in the settings as well as sent, so the choice also holds for a table that has no
      // getter or setter.
      m->settings.multitap_analog = analog ? 1 : 0;
      if (t->set_match_multitap_analog != nullptr) t->set_match_multitap_analog(t->user_data, analog ? 1 : 0);
    }
    vui::tooltip_for_last_item(T("Host-enforced DualShock sticks on multitap tap seats for this match "
                                 "(match_caps.multitap_analog). Off = faithful digital taps. Peers apply the host setting at "
                                 "launch."));
    ImGui::Spacing();
  }
  if (!host) ImGui::EndDisabled();
}

}  // namespace

// Both outputs are filled with the no-colon result first, so the early return leaves them
// complete. endpoint must not be null, since strrchr reads it.
void np_split_endpoint(const char* endpoint, char* address, size_t address_size, char* port, size_t port_size) {
  launcher_text::copy(port, port_size, "7777");
  launcher_text::copy(address, address_size, endpoint);
  const char* colon = std::strrchr(endpoint, ':');
  if (colon == nullptr) return;
  launcher_text::copy(address, std::min(address_size, static_cast<size_t>(colon - endpoint) + 1), endpoint);
  launcher_text::copy(port, port_size, colon + 1);
}

// A missing getter leaves that np field as it was, but delay and prediction are clamped either
// way, so the fields drawn afterwards start in range.
void np_room_read_settings(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t) {
  LauncherNetplayState& np = m->np;
  if (t->input_delay != nullptr) np.match_input_delay = t->input_delay(t->user_data);
  np.match_input_delay = np_clamp_delay(np.match_input_delay);
  if (t->input_prediction != nullptr) np.match_input_prediction = t->input_prediction(t->user_data);
  np.match_input_prediction = np_clamp_prediction(np.match_input_prediction);
  if (t->rollback_enabled != nullptr) np.match_rollback = t->rollback_enabled(t->user_data) != 0;
  g_lobby_settings_synced = true;
}

// The clamped number is what gets sent, so the table and the dialog agree. Without a setter the
// edit stays in the model only.
void np_room_set_delay(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, int frames) {
  m->np.match_input_delay = np_clamp_delay(frames);
  if (t->set_input_delay != nullptr) t->set_input_delay(t->user_data, m->np.match_input_delay);
}

void np_room_set_prediction(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, int frames) {
  m->np.match_input_prediction = np_clamp_prediction(frames);
  if (t->set_input_prediction != nullptr) t->set_input_prediction(t->user_data, m->np.match_input_prediction);
}

void draw_lobby_room_modal(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  LauncherNetplayState& np = m->np;
  if (t == nullptr) return;
  // room_open is the request and the popup is ImGui's own state; OpenPopup is called only while
  // the two differ, not on every frame.
  if (np.room_open && !ImGui::IsPopupOpen("Lobby Settings")) ImGui::OpenPopup("Lobby Settings");
  // The width is fixed at 520; a height of 0 lets the window fit its content, which differs
  // between LAN and server lobbies.
  ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Always);
  // The title bar's close button clears room_open through this pointer. When the call returns
  // false, EndPopup must not be called.
  if (!ImGui::BeginPopupModal("Lobby Settings", &np.room_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent_text);
  ImGui::TextUnformatted(T("ROOM"));
  ImGui::PopStyleColor();
  ImGui::Spacing();
  if (np.in_lan_lobby) lan_rows(m, th, t);
  else server_row(m, th, t);
  // A table without is_host counts as a guest, so the settings are then read-only.
  const bool host = t->is_host != nullptr && t->is_host(t->user_data) != 0;
  ImGui::Dummy(ImVec2(0, 14));
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent_text);
  ImGui::TextUnformatted(T("MATCH SETTINGS"));
  ImGui::PopStyleColor();
  if (!host) {
    ImGui::SameLine(0, 0);
    dim(th, T(" (set by the host)"));
  }
  ImGui::Spacing();
  // Must run before match_settings so that guests see this frame's values. A host reads once only:
  // reading again could undo an edit that the table has no setter for.
  if (!host || !g_lobby_settings_synced) np_room_read_settings(m, t);
  match_settings(m, th, t, host);
  ImGui::Spacing();
  if (ImGui::Button(T("Close"), ImVec2(120, 0))) {
    // Both steps are needed: with room_open still true, the next frame would open the popup again.
    np.room_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}
