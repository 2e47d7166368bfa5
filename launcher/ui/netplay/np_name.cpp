// The name other players see, and saving a new one from the Player Name modal.
#include <cstring>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/netplay/np_logic.h"

namespace {

constexpr int kSignedIn = 2;
constexpr char kNameRejected[] = "That name can't be used. Please pick another one.";

// Accepts a missing table or a missing entry as not signed in, so callers need no check of their
// own.
bool signed_in(const VantroLauncherCNetplayCallbacks* t) {
  return t != nullptr && t->sign_in_state != nullptr && t->sign_in_state(t->user_data) == kSignedIn;
}

bool sign_in_offered(const VantroLauncherCNetplayCallbacks* t) {
  return t != nullptr && t->sign_in_state != nullptr && t->sign_in_available != nullptr &&
         t->sign_in_available(t->user_data) != 0;
}

}  // namespace

// The account's display name wins while signed in and not empty; otherwise the locally saved name
// is used. The account name sits in a static buffer that the next call may overwrite, so copy the
// result to keep it. It can be an empty string but not null.
const char* np_effective_name(LauncherModel* m) {
  static char account[64];
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t != nullptr && t->account_display_name != nullptr && signed_in(t)) {
    const char* name = t->account_display_name(t->user_data);
    if (name != nullptr && name[0] != '\0') {
      launcher_text::copy(account, name);
      return account;
    }
  }
  return m->settings.netplay_name;
}

// Returns true only when the name was accepted, and then also closes the modal state. On a
// rejection the modal stays open and name_error holds the message.
bool np_save_player_name(LauncherModel* m) {
  if (m->name_edit[0] == '\0') return false;
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t != nullptr && t->name_is_rejected != nullptr && t->name_is_rejected(t->user_data, m->name_edit) != 0) {
    launcher_text::copy(m->np.name_error, kNameRejected);
    return false;
  }
  // A signed-in player's name passes a second check and goes only to the host table. The local
  // netplay_name is left alone, so it is still there after a sign-out.
  if (sign_in_offered(t) && signed_in(t)) {
    if (t->display_name_rejected != nullptr && t->display_name_rejected(t->user_data, m->name_edit) != 0) {
      launcher_text::copy(m->np.name_error, kNameRejected);
      return false;
    }
    if (t->set_player_name != nullptr) t->set_player_name(t->user_data, m->name_edit);
  } else {
    // A lobby name still made from the old player name follows the new one; a typed one stays.
    char old_default[96];
    // Must be built before netplay_name is overwritten on the next line, since it is the old name
    // that the lobby name is compared with.
    launcher_text::format(old_default, sizeof old_default, "%s's Lobby", m->settings.netplay_name);
    launcher_text::copy(m->settings.netplay_name, m->name_edit);
    // Changing "Ana" to "Bo" turns "Ana's Lobby" into "Bo's Lobby", while a typed "Friday games"
    // is kept. An empty lobby name is filled in as well.
    if (m->lobby_name[0] == '\0' || std::strcmp(m->lobby_name, old_default) == 0)
      launcher_text::format(m->lobby_name, sizeof m->lobby_name, "%s's Lobby", np_effective_name(m));
    if (t != nullptr && t->set_player_name != nullptr) t->set_player_name(t->user_data, m->settings.netplay_name);
  }
  m->np.name_modal_open = false;
  m->np.name_error[0] = '\0';
  return true;
}
