// The local seat shown on the dashboard's first player card while netplay is on: the session's
// seat when the host has one, else the seat of the member carrying the local player name.
#include <cstring>

#include "launcher/core/launcher_model_record.h"
#include "launcher/ui/netplay/np_logic.h"

int netplay_local_seat_number(const LauncherModel* model) {
  const VantroLauncherCNetplayCallbacks* t = np_table(model);
  if (t == nullptr || t->user_data == nullptr) return 1;
  if (t->session != nullptr) {
    VantroLauncherCNetplaySession session;
    std::memset(&session, 0, sizeof session);
    if (t->session(t->user_data, &session) != 0 && session.valid != 0) {
      int32_t seat = -1;  // the record's second int
      std::memcpy(&seat, session.opaque, sizeof seat);
      if (seat >= 0) return seat + 1;
    }
  }
  const char* name = model->settings.netplay_name;
  if (name[0] == '\0' && t->default_player_name != nullptr) name = t->default_player_name(t->user_data);
  if (name == nullptr || t->member_count == nullptr || t->member_at == nullptr) return 1;
  const int count = t->member_count(t->user_data);
  for (int i = 0; i < count; ++i) {
    VantroLauncherCNetplayMember member;
    std::memset(&member, 0, sizeof member);
    if (t->member_at(t->user_data, i, &member) == 0) continue;
    member.name[sizeof member.name - 1] = '\0';
    if (member.name[0] != '\0' && std::strcmp(member.name, name) == 0) return (member.seat >= 0 ? member.seat : i) + 1;
  }
  return 1;
}
