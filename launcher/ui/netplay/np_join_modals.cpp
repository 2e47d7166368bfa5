// The router's netplay modals: Network Settings, Join Lobby (password prompt), Join Direct and
// the Ignored & Blocked list.
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_text.h"
#include "launcher/online/launcher_udp_port.h"
#include "launcher/online/vantro_moderation.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

// Draws four dialogs, each behind its own open flag in m->np. Join Lobby and Join Direct both go
// through join(), which picks a local UDP endpoint, calls the table and turns its answer code into
// text. They differ in the row they pass: one fetches the selected lobby, the other builds a row
// from the typed address. Failures go to m->netplay_status, which status_line shows while the
// dialog stays open for another try. Network Settings stores the server address and reconnects,
// and the moderation list removes entries one at a time.
const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr size_t kBindBytes = 64;
constexpr float kButtonW = 120;

// The status text is shared across the netplay screens, so a message left by another step, such as
// hosting without a disc, can show here until it is replaced or cleared.
void status_line(const LauncherModel* m, const LauncherTheme& th) {
  if (m->netplay_status[0] != '\0') text_coloured(th.warn, m->netplay_status);
}

void network_settings(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  if (!np_begin_modal("Network Settings", &np.network_settings_open, 520)) return;
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  text_coloured(th.text_dim, T("Lobby server URL"));
  ImGui::SetNextItemWidth(440);
  // With this flag the call returns true on Enter, not on each change, so Enter works like Save.
  const bool entered = ImGui::InputText("##lobby_server_url", m->lobby_url, sizeof m->lobby_url, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button(T("Cancel"), ImVec2(kButtonW, 0))) {
    // Cancel puts back the address the table holds, because typing has already changed
    // m->lobby_url.
    const char* url = t != nullptr && t->lobby_server_url != nullptr ? t->lobby_server_url(t->user_data) : nullptr;
    launcher_text::copy(m->lobby_url, url != nullptr ? url : "");
    np.network_settings_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const bool empty = m->lobby_url[0] == '\0';
  if (empty) ImGui::BeginDisabled();
  const bool save = ImGui::Button(T("Save"), ImVec2(kButtonW, 0));
  if (empty) ImGui::EndDisabled();
  // Disabling the button doesn't stop Enter in the field, so the empty case is tested again here.
  if ((save || entered) && !empty) {
    // The new address is set first, so that the reconnect below already uses it.
    if (t != nullptr && t->set_lobby_server_url != nullptr) t->set_lobby_server_url(t->user_data, m->lobby_url);
    np_save_network_settings(m);
    np_connect_and_list(m);
    np.network_settings_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Joins with the typed password and the guest endpoint; the answer's text, or null when joined.
const char* join(const VantroLauncherCNetplayCallbacks* t, const VantroLauncherCNetplayLobby& row, const char* password,
                 bool direct) {
  char bind[kBindBytes];
  // Without a local port there is nothing to join with, so this returns before the table is
  // called.
  if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) return "No free UDP port near 7778. Try again.";
  // Both callers have already checked that t and join_lobby are not null. Zero is success, -2 a
  // wrong password and -3 no lobby found, worded by the way of joining; another code, -1 for
  // example, falls through to the last line.
  const int rc = t->join_lobby(t->user_data, &row, password, bind);
  if (rc == 0) return nullptr;
  if (rc == -2) return "Incorrect password.";
  if (rc == -3)
    return direct ? "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
                    "firewall allows the game port."
                  : "No LAN/Direct IP lobby at that address.";
  return direct ? "Could not join (lobby full, already started, or game/version mismatch)." : "Could not join lobby.";
}

void join_lobby(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  if (!np_begin_modal("Join Lobby", &np.join_password_open)) return;
  ImGui::SetNextItemWidth(320);
  ImGui::InputText(T("Password"), np.join_password, sizeof np.join_password, ImGuiInputTextFlags_Password);
  status_line(m, th);
  ImGui::Spacing();
  if (ImGui::Button(T("Cancel"), ImVec2(kButtonW, 0))) {
    np.join_password_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  // The button comes first in the condition so that it is drawn even without a table; the press
  // then does nothing.
  if (ImGui::Button(T("Join"), ImVec2(kButtonW, 0)) && t != nullptr && t->lobby_at != nullptr && t->join_lobby != nullptr) {
    VantroLauncherCNetplayLobby row;
    // Starts from zeros, so fields that lobby_at doesn't fill hold no leftover stack data.
    std::memset(&row, 0, sizeof row);
    // An index the table doesn't accept, such as after the list changed, leaves the dialog open
    // with nothing sent.
    if (t->lobby_at(t->user_data, np.selected_lobby, &row) != 0) {
      // Makes sure the id ends within its array before it is used as a string.
      row.id[sizeof row.id - 1] = '\0';
      const char* failed = join(t, row, np.join_password, false);
      if (failed != nullptr) {
        // On failure the dialog and the typed password stay, so the user can correct it and press
        // Join again.
        launcher_text::copy(m->netplay_status, failed);
      } else {
        np_note_joined(m, row);
        np.join_password_open = false;
        m->netplay_status[0] = '\0';
        ImGui::CloseCurrentPopup();
      }
    }
  }
  ImGui::EndPopup();
}

void join_direct(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  if (!np_begin_modal("Join Direct", &np.join_direct_open)) return;
  // Wraps relative to the font, so the text scales with it: 512 pixels at a 16-pixel font.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
  ImGui::TextUnformatted(T("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh — hosts "
                           "announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the "
                           "waiting room open. Use their LAN IP on the same network, or their Public IP with UDP "
                           "port-forwarded to the host PC. Online (Qorv) lobbies: join from the server list instead."));
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  ImGui::SetNextItemWidth(280);
  ImGui::InputText(T("Host IP"), m->join_ip, sizeof m->join_ip);
  ImGui::SetNextItemWidth(160);
  ImGui::InputText(T("Port"), m->join_port, sizeof m->join_port, ImGuiInputTextFlags_CharsDecimal);
  ImGui::SetNextItemWidth(280);
  ImGui::InputText(T("Password (optional)"), np.join_password, sizeof np.join_password, ImGuiInputTextFlags_Password);
  ImGui::Spacing();
  status_line(m, th);
  if (ImGui::Button(T("Cancel"), ImVec2(kButtonW, 0))) {
    np.join_direct_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  // Evaluated after the fields are drawn, so the button follows this frame's typing.
  const bool enabled = np_join_direct_enabled(m->join_ip, m->join_port);
  if (!enabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(T("Join Direct"), ImVec2(140, 0));
  if (!enabled) ImGui::EndDisabled();
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (pressed && enabled && t != nullptr && t->join_lobby != nullptr) {
    VantroLauncherCNetplayLobby row;
    std::memset(&row, 0, sizeof row);
    // There is no list row to copy, so the id carries the target itself: port 7777 gives "lan:",
    // the typed host and ":7777". np_lan_address later takes the lobby address from the same id.
    launcher_text::format(row.id, sizeof row.id, "lan:%s:%s", m->join_ip, m->join_port);
    const char* failed = join(t, row, np.join_password, true);
    if (failed != nullptr) {
      launcher_text::copy(m->netplay_status, failed);
    } else {
      // Marks the player as in a lobby for tables without an in_lobby entry; the lobby switch then
      // changes the view.
      np.in_lan_lobby = true;
      np_lan_address(row.id, np.lan_lobby_address, sizeof np.lan_lobby_address);
      // The zeroed row holds no player count, so the seats come from the game's own maximum.
      m->lobby_seats = np_clamp_players(m->max_players);
      m->netplay_status[0] = '\0';
      np.join_direct_open = false;
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndPopup();
}

void moderation_list(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  if (!np_begin_modal("Ignored & Blocked", &np.moderation_open, 520)) return;
  const int count = vantro_moderation_count();
  if (count < 1) {
    text_coloured(th.text_dim, T("Nobody is ignored or blocked."));
    text_coloured(th.text_dim, T("Right-click a player's name to add one."));
  } else {
    text_coloured(th.text_dim, T("Names are only labels -- the list follows the account, so renaming does not escape it."));
    ImGui::Spacing();
    if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg)) {
      ImGui::TableSetupColumn(T("Player"), ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn(T("State"), ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
      for (int i = 0; i < count; ++i) {
        char id[40], label[64];
        int level = 0;
        // Skips an entry that can't be read. This sits before PushID, so the ID stack stays
        // balanced.
        if (vantro_moderation_get(i, id, sizeof id, label, sizeof label, &level) == 0) continue;
        // The Remove buttons share one label; the index gives each row's button its own ID.
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // 96 bytes leave room for growth: a 63-byte label of 21 three-byte emoji becomes 84 bytes
        // in display form.
        draw_emoji_text(label[0] != '\0' ? label : "(unknown)", 96);
        ImGui::TableSetColumnIndex(1);
        if (level == VANTRO_MOD_BLOCKED) text_coloured(th.warn, T("Blocked"));
        else text_coloured(th.text_dim, T("Ignored"));
        ImGui::TableSetColumnIndex(2);
        const bool removed = ImGui::Button(T("Remove"), ImVec2(84, 0));
        // Popped before the removal is handled, since the break below would otherwise skip it.
        // EndTable still runs after the loop.
        ImGui::PopID();
        if (removed) {
          vantro_moderation_set(id, label, VANTRO_MOD_NONE);
          break;  // the list changed under the loop: it is drawn again next frame
        }
      }
      ImGui::EndTable();
    }
  }
  ImGui::Spacing();
  if (ImGui::Button(T("Close"), ImVec2(kButtonW, 0))) {
    np.moderation_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

void draw_netplay_join_modals(LauncherModel* m, const LauncherTheme& th) {
  network_settings(m, th);
  join_lobby(m, th);
  join_direct(m, th);
  moderation_list(m, th);
}
