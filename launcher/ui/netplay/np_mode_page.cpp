// View 8, the netplay mode page; the Player Name modal; view 9, the sign-in page.
#include <algorithm>
#include <cstdio>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

// The values sign_in_state is compared with on this page, in the modal and on the sign-in page.
constexpr int kSignedOut = 0, kWaiting = 1, kSignedIn = 2, kFailed = 3;
constexpr double kQuietSignInSeconds = 5, kRetryAfterSeconds = 10;
constexpr float kWideCards = 900, kCardW = 420, kCardGap = 24, kUnderCards = 190;
constexpr int kOnlineView = 3, kModeView = 8, kSignInView = 9;

// ImGui times at which the current wait was first seen, one for the mode page and one for the
// sign-in page. Zero means that no wait is being timed.
double s_quiet_signin_since = 0;
double s_signin_waiting_since = 0;

void coloured(const ImVec4& c, const char* text, float wrap = 0) {
  if (wrap > 0) text_wrapped(c, text, wrap);
  else text_coloured(c, text);
}

// Also demands start_sign_in, because the mode page sends the player to a page whose button needs
// it. The Player Name modal makes its own check without that entry.
bool sign_in_offered(const VantroLauncherCNetplayCallbacks* t) {
  return t != nullptr && t->sign_in_state != nullptr && t->start_sign_in != nullptr && t->sign_in_available != nullptr &&
         t->sign_in_available(t->user_data) != 0;
}

// Clearing online_page_open makes draw_netplay connect and list again on its next frame and drop
// the old row selection. The status text has to start with "Connecting", since connection_status
// recognises it by that prefix.
void go_online(LauncherModel* m) {
  m->online_page_open = false;
  m->np.netplay_mode = 2;
  launcher_text::copy(m->netplay_status, "Connecting to lobby server…");
  launcher_model_set_view(m, kOnlineView);
}

// Turns a missing entry or a null answer into an empty string, so callers can test the first
// character without a null check.
const char* account_text(VantroNpTextFn fn, void* user_data) {
  const char* s = fn != nullptr ? fn(user_data) : nullptr;
  return s != nullptr ? s : "";
}

}  // namespace

// Fills the edit box with the name currently in effect and drops the message from an earlier
// rejection before the modal opens.
void np_open_name_modal(LauncherModel* m) {
  launcher_text::copy(m->name_edit, np_effective_name(m));
  m->np.name_error[0] = '\0';
  m->np.name_modal_open = true;
}

void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;  // every netplay view is empty without the host's table
  np_view_combo(m);
  // Polled before sign_in_state is read, so the cards are drawn from the state after the poll.
  if (t->poll != nullptr) t->poll(t->user_data);
  const float a = ImGui::GetContentRegionAvail().x;
  coloured(th.accent_text, T("NETPLAY"));
  ImGui::Spacing();
  coloured(th.text_dim, T("How do you want to play? You can change this any time by coming back here."), std::min(760.0f, a));
  ImGui::Dummy(ImVec2(0, 18));
  // Above 900 pixels the cards have a fixed width of 420. Below that they share the space: 800
  // gives (800 - 30) / 2 = 385 each, and two of those plus the 24 gap take 794.
  const float c = a > kWideCards ? kCardW : (a - 30) / 2;
  // Kept so the second card can be placed beside the first and the account line below both,
  // wherever the cards leave the cursor.
  const ImVec2 top = ImGui::GetCursorPos();
  if (np_mode_card(th, "lan", "LAN / Direct IP",
                   "Play with someone on your network, or connect straight to an address they give you. No account, no "
                   "lobby server.",
                   c, false)) {
    // Direct play needs no sign-in, so this goes straight to the online view. Mode 1 is what that
    // view tests to hide the player list and the chat.
    m->online_page_open = false;
    m->np.netplay_mode = 1;
    m->netplay_status[0] = '\0';
    launcher_model_set_view(m, kOnlineView);
  }
  const bool offered = sign_in_offered(t);
  // The state is not asked for when sign-in is not offered; signed out stands in, and the offered
  // flag decides the rest.
  const int state = offered ? t->sign_in_state(t->user_data) : kSignedOut;
  const double now = ImGui::GetTime();
  bool checking = false, quiet_over = false;
  const char* text = "Find players on the lobby server. This server does not offer sign-in, so you will play as a guest.";
  if (offered && state == kWaiting) {
    // The wait is timed from the first frame that sees it. A wait first seen at 12.0 keeps the
    // online card disabled until 17.0, after which the player can go on even if the check has not
    // ended.
    if (s_quiet_signin_since == 0) s_quiet_signin_since = now;
    checking = true;
    quiet_over = now - s_quiet_signin_since >= kQuietSignInSeconds;
    text = quiet_over ? "Find players on the lobby server. Sign in with Discord so your name is yours across sessions."
                      : "Checking your saved sign-in…";
  } else {
    // Leaving the waiting state clears the start time, so a later wait gets its own full five
    // seconds.
    s_quiet_signin_since = 0;
    if (offered) text = "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
  }
  ImGui::SetCursorPos(ImVec2(top.x + c + kCardGap, top.y));
  // Held in a variable so that BeginDisabled and EndDisabled stay paired around the card.
  const bool disabled = checking && !quiet_over;
  if (disabled) ImGui::BeginDisabled();
  const bool online = np_mode_card(th, "online", "Online Netplay", text, c, true);
  if (disabled) ImGui::EndDisabled();
  if (online) {
    // A signed-in player, or one on a server without sign-in, goes online directly. Signed out,
    // failed and still waiting after the quiet period all lead to the sign-in page.
    if (!offered || state == kSignedIn) go_online(m);
    else launcher_model_set_view(m, kSignInView);
  }
  // The cursor was moved for the second card, so it returns to the left edge, 190 below the top of
  // the cards.
  ImGui::SetCursorPos(ImVec2(top.x, top.y + kUnderCards));
  if (!offered) return;
  if (state == kSignedIn) {
    coloured(th.text_dim, T("Signed in as"));
    ImGui::SameLine(0, 6);
    ImGui::PushStyleColor(ImGuiCol_Text, th.good);
    draw_emoji_text(account_text(t->account_display_name, t->user_data), 128);
    ImGui::PopStyleColor();
  } else if (checking) {
    coloured(th.text_dim, T(quiet_over ? "Still checking your saved sign-in — you can continue as a guest."
                                       : "Checking your saved sign-in…"));
  } else if (state == kFailed) {
    const char* why = account_text(t->sign_in_error, t->user_data);
    char line[256];
    // The dash is added only when there is a reason to follow it; an empty reason leaves just "Not
    // signed in". A long reason is cut to fit the buffer.
    std::snprintf(line, sizeof line, "Not signed in%s%s", why[0] != '\0' ? " — " : "", why);
    coloured(th.warn, line, 760);
  }
}

// Draws an account block when the server offers sign-in, then the name field. Save and Enter both
// go through np_save_player_name, which decides whether the name goes to the account or to the
// local settings.
void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  // EndPopup at the bottom belongs to a successful begin, so the early return must not reach it.
  if (!np_begin_modal("Player Name", &np.name_modal_open)) return;
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  const bool block = t != nullptr && t->sign_in_state != nullptr && t->sign_in_available != nullptr &&
                     t->sign_in_available(t->user_data) != 0;
  // The state is asked for only when block is true, which also guarantees that the entry is not
  // null.
  const int s = block ? t->sign_in_state(t->user_data) : kSignedOut;
  const char* caption = "Player name";
  if (block) {
    if (s == kSignedIn) {
      const char* display = account_text(t->account_display_name, t->user_data);
      const char* handle = account_text(t->account_handle, t->user_data);
      coloured(th.text_dim, T("Signed in as"));
      ImGui::SameLine(0, 6);
      ImGui::PushStyleColor(ImGuiCol_Text, th.good);
      draw_emoji_text(display[0] != '\0' ? display : "Signed in", 128);
      ImGui::PopStyleColor();
      if (handle[0] != '\0') {
        char at[80];
        std::snprintf(at, sizeof at, "@%s", handle);
        ImGui::SameLine(0, 6);
        coloured(th.text_dim, at);
      }
      // Signing out leaves the modal open. The next frame reads the new state and draws the block
      // that fits it.
      if (ImGui::Button(T("Sign out"), ImVec2(120, 0))) {
        if (t->sign_out != nullptr) t->sign_out(t->user_data);
        np.name_error[0] = '\0';
      }
      caption = "Display name (other players see this)";
    } else if (s == kWaiting) {
      coloured(th.accent_text, T("Waiting for Discord…"));
      coloured(th.text_dim, T("Finish signing in on the page that opened in your browser, then come back here."), 360);
    } else {
      coloured(th.text_dim, T("Sign in with Discord so your name is yours across sessions. Optional — you can play as a guest."),
               360);
      // The button comes first in the condition so that it is drawn even when start_sign_in is
      // null; a click then does nothing.
      if (ImGui::Button(T("Sign in with Discord"), ImVec2(200, 0)) && t->start_sign_in != nullptr) {
        // A nonzero return means the sign-in did not start. The reason goes into name_error, which
        // is drawn under the name field further down.
        if (t->start_sign_in(t->user_data) != 0) {
          const char* why = account_text(t->sign_in_error, t->user_data);
          launcher_text::copy(np.name_error, why[0] != '\0' ? why : "Could not start the sign-in.");
        } else {
          np.name_error[0] = '\0';
        }
      }
      const char* why = account_text(t->sign_in_error, t->user_data);
      // The host's reason is shown here only in the failed state, so text left over while merely
      // signed out stays hidden.
      if (s == kFailed && why[0] != '\0') coloured(th.warn, why, 360);
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
  }
  coloured(th.text_dim, T(caption));
  ImGui::SetNextItemWidth(320);
  const bool entered = ImGui::InputText("##player_name", m->name_edit, sizeof m->name_edit, ImGuiInputTextFlags_EnterReturnsTrue);
  // Refers to the input field just above, so no other item may come between them. The first edit
  // after a rejection removes the message.
  if (ImGui::IsItemEdited()) np.name_error[0] = '\0';
  else if (np.name_error[0] != '\0') coloured(th.warn, np.name_error, 320);
  ImGui::Spacing();
  if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
    // Cancel puts back the name in effect. If there is none, netplay is left for view 0 and
    // name_prompted is cleared, so the next visit to the online page asks again.
    const char* n = np_effective_name(m);
    launcher_text::copy(m->name_edit, n);
    np.name_error[0] = '\0';
    np.name_modal_open = false;
    if (n[0] == '\0') {
      np.name_prompted = false;
      launcher_model_set_view(m, 0);
    }
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  // Read once so the disabled pair matches, and used again below because Enter in the field is not
  // stopped by the disabled button.
  const bool empty = m->name_edit[0] == '\0';
  if (empty) ImGui::BeginDisabled();
  const bool save = ImGui::Button(T("Save"), ImVec2(120, 0));
  if (empty) ImGui::EndDisabled();
  // A rejected name makes np_save_player_name return false, which keeps the popup open with the
  // message it stored in name_error.
  if ((save || entered) && !empty && np_save_player_name(m)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_netplay_sign_in(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  int state = kSignedOut;
  if (t->poll != nullptr) t->poll(t->user_data);
  if (t->sign_in_state != nullptr) state = t->sign_in_state(t->user_data);
  // This check runs each frame after the poll, so a sign-in finished in the browser moves the
  // player on without a click.
  if (state == kSignedIn) {
    go_online(m);
    return;
  }
  coloured(th.accent_text, T("SIGN IN"));
  ImGui::Spacing();
  coloured(th.text, T("Signing in with Discord gives you a name that is yours across sessions and devices, on this server and "
                      "any other that uses it."),
           640);
  ImGui::Spacing();
  coloured(th.text_dim, T("Online play on this server needs an account. LAN and Direct IP do not — go back and pick those to "
                          "play without signing in."),
           640);
  ImGui::Dummy(ImVec2(0, 16));
  if (state == kWaiting) {
    const double now = ImGui::GetTime();
    // Starts the clock on the first waiting frame. The retry button appears once more than ten
    // seconds have passed.
    if (s_signin_waiting_since <= 0) s_signin_waiting_since = now;
    coloured(th.accent_text, T("Waiting for Discord…"));
    coloured(th.text_dim, T("Finish signing in on the page that opened in your browser. This screen will move on by itself."), 640);
    if (now - s_signin_waiting_since > kRetryAfterSeconds) {
      ImGui::Spacing();
      coloured(th.text_dim, T("Still waiting. If the browser never opened, or you closed the page, start again:"));
      ImGui::Spacing();
      if (ImGui::Button(T("Retry Discord Sign In"), ImVec2(240, 36)) && t->start_sign_in != nullptr) {
        // Restarting the clock hides the retry button for another ten seconds, so repeated clicks
        // do not start one sign-in after another.
        s_signin_waiting_since = now;
        t->start_sign_in(t->user_data);
      }
    }
  } else {
    // Any state other than waiting resets the clock, so the next attempt starts from zero.
    s_signin_waiting_since = 0;
    if (ImGui::Button(T("Sign in with Discord"), ImVec2(240, 40)) && t->start_sign_in != nullptr)
      t->start_sign_in(t->user_data);
    const char* why = account_text(t->sign_in_error, t->user_data);
    if (state == kFailed && why[0] != '\0') {
      ImGui::Spacing();
      coloured(th.warn, why, 640);
    }
  }
  ImGui::Dummy(ImVec2(0, 20));
  if (ImGui::Button(T("Back"), ImVec2(120, 34))) launcher_model_set_view(m, kModeView);
}
