// The Host Lobby modal: name, lobby type, players, spectators, advertised address and port,
// password; Create Lobby asks the host table to create it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/online/launcher_udp_port.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

// Draws the dialog for hosting a lobby and carries out the creation. The fields edit the model
// directly on each frame; kind_and_players settles the seat count and address_row the endpoint
// that np_create_lobby later puts together. Creation checks the name, finds or tests the UDP port,
// hands over the match options and only then calls create_lobby. A failure leaves the dialog open
// with its reason in s_host_create_status or lobby_name_error; success writes the final endpoint
// back to the model and closes it.
const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr int kFindTries = 32;
// The create_lobby answer for a port that was taken after all; it gets the same message as a
// failed port check made beforehand.
constexpr int kPortTaken = -4;
constexpr size_t kEndpointBytes = 96;

// Kept between frames so the message stays visible. It is cleared on success, on Cancel and
// whenever the dialog is found closed.
char s_host_create_status[160];

void dim(const LauncherTheme& th, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// The wording follows the search: a LAN lobby uses exactly the port given, so the user must pick
// another, while an online one has already tried the ports nearby.
void port_taken_text(const char* port, bool lan) {
  if (lan)
    std::snprintf(s_host_create_status, sizeof s_host_create_status,
                  "Port %s is already in use. Choose a different port for this LAN lobby.", port);
  else
    std::snprintf(s_host_create_status, sizeof s_host_create_status, "No free UDP port near %s. Try again.", port);
}

int lobby_kind(const VantroLauncherCNetplayCallbacks* t) { return t->lobby_kind != nullptr ? t->lobby_kind(t->user_data) : 0; }

void kind_and_players(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t) {
  const bool type_row = t->link_mode_available != nullptr && t->link_mode_available(t->user_data) != 0;
  int kind = 0;
  if (type_row) {
    static const char* const kKinds[] = {"Standard — 1 console, 2 players", "Tandem — 2 consoles, 4 players"};
    // Only the value 1 means Tandem; other values show as Standard.
    kind = lobby_kind(t);
    dim(th, T("Lobby Type"));
    ImGui::SetNextItemWidth(220);
    if (ImGui::BeginCombo("##host_lobby_kind", T(kKinds[kind == 1 ? 1 : 0]))) {
      for (int i = 0; i < 2; ++i)
        if (ImGui::Selectable(T(kKinds[i]), (kind == 1 ? 1 : 0) == i) && t->set_lobby_kind != nullptr)
          t->set_lobby_kind(t->user_data, i);
      ImGui::EndCombo();
    }
    // Read again after the combo, so the seat count follows what the table now reports and not
    // merely what was clicked: 4 for kind 1, otherwise 2.
    kind = lobby_kind(t);
    if (kind == 1) {
      ImGui::SameLine();
      dim(th, T("P1/P2 on console A, P3/P4 on console B"));
      m->host_max_players = 4;
    } else {
      m->host_max_players = 2;
    }
    ImGui::Spacing();
  }
  const int p = m->max_players;
  const int limit = np_player_limit(p);
  // The choice is locked when the game seats two or fewer, or when the lobby type already decides
  // the number. The combo is still drawn, greyed out, with the reason beside it.
  const bool locked = p < 2 || p == 2 || type_row;
  // Comes after the lobby type has set its number, so the limit has the last word. std::clamp
  // needs limit to be at least 2.
  m->host_max_players = std::clamp(m->host_max_players, 2, limit);
  dim(th, T("Max Players"));
  ImGui::SetNextItemWidth(140);
  if (locked) ImGui::BeginDisabled();
  char preview[16];
  std::snprintf(preview, sizeof preview, "%d", m->host_max_players);
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int n = 2; n <= limit; ++n) {
      // The buffer can be reused for the entries because BeginCombo has already drawn the preview.
      std::snprintf(preview, sizeof preview, "%d", n);
      if (ImGui::Selectable(preview, n == m->host_max_players)) m->host_max_players = n;
    }
    ImGui::EndCombo();
  }
  if (locked) {
    ImGui::EndDisabled();
    ImGui::SameLine();
    dim(th, T(type_row ? (kind == 1 ? "(set by lobby type)" : "(one console seats 2)") : "(this game is 2-player)"));
  }
}

void address_row(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  // EndTable is due only when BeginTable returned true, so this leaves at once.
  if (!ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) return;
  ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
  ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  dim(th, T("Advertised IP Address"));
  ImGui::TableSetColumnIndex(1);
  dim(th, T("Port"));
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::SetNextItemWidth(-1);
  // With no choice to offer, the address is shown read-only; two or more give a combo.
  if (np.host_address_count < 2) {
    ImGui::InputText("##host_ip", m->host_ip, sizeof m->host_ip, ImGuiInputTextFlags_ReadOnly);
  } else {
    // The preview falls back to the first entry when host_ip matches none of the addresses.
    int current = 0;
    for (int i = 0; i < np.host_address_count; ++i)
      if (std::strcmp(np.host_address[i], m->host_ip) == 0) current = i;
    char entry[144];
    // Both the preview and the entries use this one buffer, so a returned text is good only until
    // the next call. A label "Wi-Fi" gives "Wi-Fi (address)"; without a label the address stands
    // alone.
    const auto label = [&](int i) {
      if (np.host_address_label[i][0] != '\0') std::snprintf(entry, sizeof entry, "%s (%s)", np.host_address_label[i], np.host_address[i]);
      else std::snprintf(entry, sizeof entry, "%s", np.host_address[i]);
      return entry;
    };
    if (ImGui::BeginCombo("##host_ip", label(current))) {
      for (int i = 0; i < np.host_address_count; ++i) {
        // The index as ID keeps two entries with the same text apart.
        ImGui::PushID(i);
        if (ImGui::Selectable(label(i), i == current)) {
          launcher_text::copy(m->host_ip, np.host_address[i]);
          // The pick is also stored as the preferred address and saved at once, even if the dialog
          // is cancelled afterwards.
          launcher_text::copy(np.preferred_ip, np.host_address[i]);
          np_save_network_settings(m);
        }
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  ImGui::TableSetColumnIndex(1);
  ImGui::SetNextItemWidth(-1);
  ImGui::InputText("##host_port", m->host_port, sizeof m->host_port, ImGuiInputTextFlags_CharsDecimal);
  // Saves once when the field is left after a change, not on each keystroke. It refers to the item
  // drawn just before, so it must stay next to the InputText.
  if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
  ImGui::EndTable();
}

}  // namespace

// Create Lobby pressed: true when the lobby was created (the modal then closes).
bool np_create_lobby(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  LauncherNetplayState& np = m->np;
  if (t == nullptr) return false;
  // Only a typed name is put to the check; with the field empty the default name is used below.
  if (t->name_is_rejected != nullptr && m->lobby_name[0] != '\0' && t->name_is_rejected(t->user_data, m->lobby_name) != 0) {
    launcher_text::copy(np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
    return false;
  }
  if (t->create_lobby == nullptr) return false;
  if (!np.host_lan) np_connect_and_list(m);
  char endpoint[kEndpointBytes];
  // Empty fields fall back to the loopback address and port 7777, so the endpoint has both parts.
  std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->host_ip[0] != '\0' ? m->host_ip : "127.0.0.1",
                m->host_port[0] != '\0' ? m->host_port : "7777");
  const int port = launcher_endpoint_port(endpoint);
  char port_text[16];
  // Keeps the requested port for the messages, even when the endpoint moves to another one.
  std::snprintf(port_text, sizeof port_text, "%d", port);
  if (!np.host_lan) {
    const int free_port = launcher_udp_find_free_port(port, kFindTries);
    // Online, the search starts at the wanted port. With 7777 busy and 7779 free, the endpoint is
    // rewritten to end in :7779; if 7777 is free it is left untouched. Finding no port and failing
    // to rewrite the text both end here.
    if (free_port < 0 || (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0)) {
      port_taken_text(port_text, false);
      return false;
    }
  } else if (launcher_udp_port_available(port) == 0) {
    port_taken_text(port_text, true);
    return false;
  }
  const char* name = m->lobby_name[0] != '\0' ? m->lobby_name : "Netplay Lobby";
  m->host_max_players = std::clamp(m->host_max_players, 2, np_clamp_players(m->max_players));
  // The match options go to the table before create_lobby, so they are in place when the lobby is
  // made.
  if (t->set_rollback_enabled != nullptr) t->set_rollback_enabled(t->user_data, np.match_rollback ? 1 : 0);
  if (t->set_input_prediction != nullptr) t->set_input_prediction(t->user_data, np.match_input_prediction);
  if (t->set_input_delay != nullptr) t->set_input_delay(t->user_data, np.match_input_delay);
  const int rc = t->create_lobby(t->user_data, name, endpoint, np.lobby_password, &m->settings, np.host_lan ? 1 : 0,
                                 m->host_max_players);
  // The buffer is read again below, so its end is forced before strrchr runs over it.
  endpoint[sizeof endpoint - 1] = '\0';
  if (rc == kPortTaken) {
    port_taken_text(port_text, np.host_lan);
    return false;
  }
  if (rc != 0) {
    launcher_text::copy(s_host_create_status, "Could not create lobby.");
    return false;
  }
  // The last colon is the one before the port, even if the host part has colons of its own. The
  // field then shows the port really used, such as 7779 where 7777 was typed.
  const char* colon = std::strrchr(endpoint, ':');
  launcher_text::copy(m->host_port, colon != nullptr ? colon + 1 : "");
  launcher_text::copy(np.lan_lobby_address, endpoint);
  launcher_text::copy(np.preferred_ip, m->host_ip);
  np_save_network_settings(m);
  m->lobby_seats = m->host_max_players;
  s_host_create_status[0] = '\0';
  // An online lobby counts as LAN too when the table can't tell whether it is connected or says it
  // is not. The lobby switch falls back on this flag when there is no in_lobby entry.
  np.in_lan_lobby = np.host_lan || t->is_connected == nullptr || t->is_connected(t->user_data) == 0;
  np.host_modal_open = false;
  return true;
}

const char* np_host_create_status() { return s_host_create_status; }

void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  // Stops an old error from showing the next time the dialog opens.
  if (!np.host_modal_open) s_host_create_status[0] = '\0';
  if (!np_begin_modal("Host Lobby", &np.host_modal_open, 520)) return;
  dim(th, T("Lobby name"));
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_lobby_name", m->lobby_name, sizeof m->lobby_name);
  // Editing the name removes the complaint about it, so the warning lasts only until the first
  // change. The check reads the InputText just above.
  if (ImGui::IsItemEdited()) {
    np.lobby_name_error[0] = '\0';
  } else if (np.lobby_name_error[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 430);
    ImGui::TextUnformatted(T(np.lobby_name_error));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();
  kind_and_players(m, th, t);
  // Needs both the reader and the setter, and is offered for online lobbies only.
  if (t->allow_spectators != nullptr && t->set_allow_spectators != nullptr && !np.host_lan) {
    ImGui::Spacing();
    bool allow = t->allow_spectators(t->user_data) != 0;
    if (ImGui::Checkbox(T("Allow Spectators"), &allow)) t->set_allow_spectators(t->user_data, allow ? 1 : 0);
    ImGui::SameLine();
    char up_to[64];
    std::snprintf(up_to, sizeof up_to, "up to %d, on top of the players", kNpMaxSpectators);
    dim(th, up_to);
  }
  ImGui::Spacing();
  address_row(m, th);
  ImGui::Spacing();
  dim(th, T("Password (optional)"));
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_password", np.lobby_password, sizeof np.lobby_password, ImGuiInputTextFlags_Password);
  ImGui::Spacing();
  if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
    np.host_modal_open = false;
    s_host_create_status[0] = '\0';
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  // Worked out once, so BeginDisabled and EndDisabled stay paired.
  const bool enabled = np_create_lobby_enabled(m);
  if (!enabled) ImGui::BeginDisabled();
  const bool create = ImGui::Button(T("Create Lobby"), ImVec2(150, 0));
  if (!enabled) ImGui::EndDisabled();
  // A disabled item doesn't normally report hovering; the flag lets the tooltip explain why Create
  // Lobby is greyed out.
  if (!enabled && launcher_model_netplay_disc_ok(m) == 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", m->disc_message[0] != '\0' ? m->disc_message : T("Mount the supported .cue dump for netplay."));
  // np_create_lobby clears the open flag itself on success; closing the popup is left to this
  // caller.
  if (create && enabled && np_create_lobby(m)) ImGui::CloseCurrentPopup();
  if (s_host_create_status[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
    ImGui::TextUnformatted(s_host_create_status);
    ImGui::PopStyleColor();
  }
  ImGui::EndPopup();
}
