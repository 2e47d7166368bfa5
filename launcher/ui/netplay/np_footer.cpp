// The netplay footers (online page and lobby), the lobby switch at the start of each frame, the
// header's player-name button and the router's netplay modals.
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_footer.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

// Draws the footer buttons of the online and lobby views and turns presses into model flags or
// calls on the netplay callback table. draw_netplay_footer picks the lobby, wide or narrow layout;
// the last two share the same action helpers, so a press does the same in both. Most helpers only
// set an open flag in m->np, which the dialogs called from draw_netplay_modals act on. The
// automatch button is worked out afresh on each draw from the table's answers.
// draw_netplay_lobby_switch keeps the view in step with whether the player is in a lobby. Table
// entries may be null and are tested before they are called.
const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr float kSeparatorH = 1.5f, kRowOffset = 22.25f, kRowH = 46;
constexpr float kWideFooter = 708;
constexpr int kLanMode = 1, kQueued = 1, kOffer = 2, kOfferAccepted = 3;
constexpr int kOnlineView = 3, kLobbyView = 7;

// Runs its checks in order, disc first and then player name, and opens the host dialog only when
// both pass. A press that ends in the name dialog does not carry on to hosting by itself; the
// button has to be pressed again.
void host_lobby(LauncherModel* m) {
  if (launcher_model_netplay_disc_ok(m) == 0) {
    launcher_text::copy(m->netplay_status, m->disc_message[0] != '\0' ? m->disc_message : "Mount the supported .cue dump before hosting.");
    return;
  }
  const char* name = np_effective_name(m);
  if (name[0] == '\0') {
    launcher_text::copy(m->name_edit, name);
    m->np.name_error[0] = '\0';
    m->np.name_modal_open = true;
    return;
  }
  // The mode is copied when the dialog opens; the host dialog and np_create_lobby go by host_lan
  // from then on.
  m->np.host_lan = m->np.netplay_mode == kLanMode;
  if (m->np.netplay_mode != kLanMode) np_connect_and_list(m);
  np_refresh_host_ip(m);
  // Fills in a name only when there is none, so one typed earlier survives: player "Ana" gets
  // "Ana's Lobby".
  if (m->lobby_name[0] == '\0') launcher_text::format(m->lobby_name, sizeof m->lobby_name, "%s's Lobby", np_effective_name(m));
  // The password, unlike the lobby name, starts empty each time.
  m->np.lobby_password[0] = '\0';
  m->np.host_modal_open = true;
}

void network_settings(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t) {
  const char* url = t->lobby_server_url != nullptr ? t->lobby_server_url(t->user_data) : nullptr;
  // The edit field is refilled from the table on each opening, so it starts from the address in
  // use and not from abandoned typing.
  launcher_text::copy(m->lobby_url, url != nullptr ? url : "");
  m->np.network_settings_open = true;
}

void refresh(LauncherModel* m) {
  np_connect_and_list(m);
  // The selection is an index into the lobby list, and after a reload the same index could be
  // another lobby.
  m->np.selected_lobby = -1;
}

void automatch_press(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, const NpAutomatchButton& b) {
  // The one button both joins and leaves. With more than one queue it opens the automatch dialog
  // to choose; with one, or when the table can't count them, it queues straight away.
  if (b.state == kQueued) {
    if (t->leave_queue != nullptr) t->leave_queue(t->user_data);
  } else if (t->queue_count != nullptr && t->queue_count(t->user_data) > 1) {
    m->np.automatch_open = true;
  } else {
    np_automatch_queue(m, "");
  }
}

// Host, settings and refresh run from the left with 10-pixel gaps and end at x + 500. The last
// button is 190 wide and set from the right edge, so at the narrowest wide footer, 708, it starts
// at 518 and leaves 18 pixels free.
void online_wide(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, float x, float w, float top) {
  ImGui::SetCursorScreenPos(ImVec2(x, top));
  if (neon_cta("##np_host", T("Host Lobby"), ImVec2(190, kRowH), true, false)) host_lobby(m);
  ImGui::SetCursorScreenPos(ImVec2(x + 200, top));
  if (ImGui::Button(T("Network Settings"), ImVec2(170, kRowH))) network_settings(m, t);
  ImGui::SetCursorScreenPos(ImVec2(x + 380, top));
  if (ImGui::Button(T("Refresh"), ImVec2(120, kRowH))) refresh(m);
  vui::tooltip_for_last_item(T("Reload server lobbies and rescan LAN/Direct IP"));
  ImGui::SetCursorScreenPos(ImVec2(x + w - 190, top));
  if (m->np.netplay_mode == kLanMode) {
    if (ImGui::Button(T("Join Direct"), ImVec2(190, kRowH))) m->np.join_direct_open = true;
    // LAN mode has no automatch, so Join Direct takes its place.
    return;
  }
  const NpAutomatchButton b = np_automatch_button(t);
  // The label is in display form, and its sprite code points must be moved into the range Dear
  // ImGui draws before it can be used.
  const std::string label = vui::to_imgui_text(b.label);
  if (neon_cta("##np_automatch", label.c_str(), ImVec2(190, kRowH), b.enabled, false)) automatch_press(m, t, b);
  vui::tooltip_for_last_item(T(b.tooltip));
  if (b.state == kQueued) {
    char waiting[32];
    std::snprintf(waiting, sizeof waiting, "%d waiting", b.waiting);
    const ImVec2 ts = ImGui::CalcTextSize(waiting);
    // Centres the count under the button: 60-pixel text starts 65 pixels in from the button's left
    // edge.
    ImGui::SetCursorScreenPos(ImVec2(x + w - 190 + (190 - ts.x) * 0.5f, top + kRowH + 2));
    ImGui::PushStyleColor(ImGuiCol_Text, g_th != nullptr ? g_th->text_dim : ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextUnformatted(waiting);
    ImGui::PopStyleColor();
  }
}

// The same actions as the wide footer, folded into a popup behind one button. OpenPopup and
// BeginPopup must run at the same ID level, or the popup is not found.
void online_narrow(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, float x, float top) {
  ImGui::SetCursorScreenPos(ImVec2(x, top));
  if (ImGui::Button(T("Actions##np_footer"), ImVec2(160, kRowH))) ImGui::OpenPopup("##netplay_footer_menu");
  // EndPopup belongs only to a BeginPopup that returned true, so a closed popup returns here.
  if (!ImGui::BeginPopup("##netplay_footer_menu")) return;
  ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
  if (ImGui::Selectable(T("Host Lobby"))) host_lobby(m);
  if (ImGui::Selectable(T("Network Settings"))) network_settings(m, t);
  if (ImGui::Selectable(T("Refresh"))) refresh(m);
  vui::tooltip_for_last_item(T("Reload server lobbies and rescan LAN/Direct IP"));
  if (m->np.netplay_mode == kLanMode) {
    if (ImGui::Selectable(T("Join Direct"))) m->np.join_direct_open = true;
  } else {
    const NpAutomatchButton b = np_automatch_button(t);
    const std::string label = vui::to_imgui_text(b.label);
    if (ImGui::Selectable(label.c_str(), false, b.enabled ? 0 : ImGuiSelectableFlags_Disabled)) automatch_press(m, t, b);
    vui::tooltip_for_last_item(T(b.tooltip));
  }
  // EndChild is due whatever BeginChild returned.
  ImGui::EndChild();
  ImGui::EndPopup();
}

void lobby_footer(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, float x, float w, float top) {
  LobbySnapshot s;
  // The snapshot is taken once before anything is drawn, so the rest of this frame still shows the
  // old lobby after Leave is pressed.
  np_lobby_snapshot(m, t, &s);
  ImGui::SetCursorScreenPos(ImVec2(x, top));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.2f, 0.24f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  // The press is kept and acted on after the four colours are popped, so the red style covers this
  // button alone.
  const bool leave = ImGui::Button(T("Leave Lobby"), ImVec2(150, kRowH));
  ImGui::PopStyleColor(4);
  if (leave) {
    // in_lan_lobby has to go as well as the view: where the table has no in_lobby entry,
    // draw_netplay_lobby_switch reads this flag and would go straight back to the lobby.
    m->np.in_lan_lobby = m->np.room_open = m->np.room_info_shown = false;
    m->lobby_seats = 0;
    if (t->leave_lobby != nullptr) t->leave_lobby(t->user_data);
    launcher_model_set_view(m, kOnlineView);
    m->online_page_open = false;
  }
  ImGui::SetCursorScreenPos(ImVec2(x + 160, top));
  if (ImGui::Button(T(s.local_is_host ? "Settings" : "Room Info"), ImVec2(130, kRowH))) {
    g_lobby_settings_synced = false;
    m->np.room_open = true;
  }
  vui::tooltip_for_last_item(T(s.local_is_host ? "Room address, match settings, and the mod plan"
                                               : "Room address and the settings the host chose"));
  // Guests get a waiting line in place of PLAY. It is centred on the button row: a 16-pixel line
  // starts 15 pixels below the top of the 46-pixel row.
  if (!s.local_is_host) {
    const char* text = T("Waiting for the host to start…");
    ImGui::SetCursorScreenPos(ImVec2(x + w - 210, top + (kRowH - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    return;
  }
  ImGui::SetCursorScreenPos(ImVec2(x + w - 210, top));
  // Starting takes at least two seated players and nobody still unready; the tooltip names the
  // missing player first, then the mods.
  const bool enabled = s.seated >= 2 && s.not_ready_count == 0;
  if (neon_cta("##lobby_play", T("PLAY"), ImVec2(210, kRowH), enabled, true)) np_start_match(m);
  if (s.seated < 2) vui::tooltip_for_last_item(T("Waiting for another player to join"));
  else if (s.not_ready_count > 0) vui::tooltip_for_last_item(T("Waiting for every player to install this lobby's mods"));
}

}  // namespace

// Accepts a null table and then gives a disabled button with state 0. The tooltip is left
// untranslated for the callers to pass through T.
NpAutomatchButton np_automatch_button(const VantroLauncherCNetplayCallbacks* t) {
  NpAutomatchButton b;
  const bool supported = t != nullptr && t->automatch_available != nullptr;
  const bool available = supported && t->automatch_available(t->user_data) != 0;
  if (t != nullptr) {
    b.state = t->automatch_state != nullptr ? t->automatch_state(t->user_data) : 0;
    b.waiting = t->queue_waiting != nullptr ? t->queue_waiting(t->user_data) : 0;
    b.seconds = t->queue_seconds != nullptr ? t->queue_seconds(t->user_data) : 0;
  }
  char text[64];
  if (b.state == kQueued) {
    char time[16];
    np_queue_time(b.seconds, time, sizeof time);
    std::snprintf(text, sizeof text, "\xE2\x9A\xA1 %s %s", T("Queued"), time);
  } else {
    std::snprintf(text, sizeof text, "\xE2\x9A\xA1 %s", T("Automatch"));
  }
  // The label has 16 bytes more than text, because the display form can grow: the leading emoji
  // goes from 3 bytes to 4.
  emoji_display(text, b.label, sizeof b.label);
  // States 2 and 3 are an open offer and an accepted one. The button is off in both, since the
  // offer is answered elsewhere; state 1 stays on because a press leaves the queue.
  b.enabled = available && b.state != kOffer && b.state != kOfferAccepted;
  // The order matters: missing support explains more than the server's refusal, and that more than
  // the state.
  if (!supported) b.tooltip = "This build has no automatch support yet";
  else if (!available) b.tooltip = "This lobby server does not offer automatch";
  else if (b.state == kOffer || b.state == kOfferAccepted) b.tooltip = "Answer the match offer to continue";
  else if (b.state == kQueued) b.tooltip = b.waiting > 0 ? "Others are waiting in this queue - click to leave"
                                                         : "Nobody else is waiting yet - click to leave";
  else b.tooltip = "Queue for a match against anyone else waiting";
  return b;
}

bool np_footer_wide(float width) { return width >= kWideFooter; }

void draw_netplay_footer(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  // Buttons start 23.75 pixels below the cursor, past the separator and the row offset.
  const float top = origin.y + kSeparatorH + kRowOffset;
  if (m->view == kLobbyView) lobby_footer(m, th, t, origin.x, w, top);
  else if (np_footer_wide(w)) online_wide(m, t, origin.x, w, top);
  else online_narrow(m, t, origin.x, top);
}

void draw_netplay_lobby_switch(LauncherModel* m, const LauncherTheme&) {
  // With netplay off the table counts as null, so the player counts as outside and a lobby view
  // still showing is left.
  const VantroLauncherCNetplayCallbacks* t = m->netplay_enabled ? m->netplay : nullptr;
  const bool in_lobby = t != nullptr && (t->in_lobby != nullptr ? t->in_lobby(t->user_data) != 0 : m->np.in_lan_lobby);
  // Acts only on a mismatch between view and state, so nothing is reset on frames where they
  // agree.
  if (in_lobby && m->view != kLobbyView) {
    launcher_model_set_view(m, kLobbyView);
    g_lobby_settings_synced = false;
  } else if (!in_lobby && m->view == kLobbyView) {
    // Covers a lobby that ended without the Leave button. It clears the same flags but does not
    // call leave_lobby, as the player is already out.
    m->np.in_lan_lobby = m->np.room_open = m->np.room_info_shown = false;
    g_lobby_settings_synced = false;
    launcher_model_set_view(m, kOnlineView);
    m->online_page_open = false;
  }
}

void draw_netplay_player_button(LauncherModel* m, const LauncherTheme&) {
  if (!m->netplay_enabled) return;
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Keeps 110 pixels free at the right, then a gap of 6 and the button's own 170: with the content
  // edge at 1000 the button spans 714 to 884.
  ImGui::SetCursorPosX(right - 110 - 170 - 6);
  const char* name = np_effective_name(m);
  char shown[96];
  emoji_display(name[0] != '\0' ? name : T("Set player name"), shown, sizeof shown);
  // The part after ## is not shown but counts towards the button's ID, so another button with the
  // same visible text doesn't clash.
  const std::string label = vui::to_imgui_text(shown) + "##np_player_name";
  if (ImGui::Button(label.c_str(), ImVec2(170, 34))) np_open_name_modal(m);
}

void draw_netplay_modals(LauncherModel* m, const LauncherTheme& th) {
  if (np_table(m) == nullptr) return;
  draw_netplay_player_modal(m, th);
  draw_netplay_host_modal(m, th);
  draw_netplay_join_modals(m, th);
  draw_netplay_automatch_modal(m, th);
  draw_netplay_report_modal(m, th);
}
