// Dropping a dragged lobby member onto a seat row: who may move whom, and what the host table
// is asked. A refusal leaves one line in netplay_status; the seats are read again next frame.
#include <cstring>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/netplay/np_logic.h"

namespace {

// Turns a drop of one lobby member on a seat into a single host request: a move, a seat request or
// a swap request. np_drop_member finds the dragged member from the global seat number, then picks
// the request by who is dragged, whether either seat is a spectator seat, and whether the local
// player is host. Seats are global numbers made of a view's first_index plus a row, and messages
// show the row counted from 1. Nothing here changes the seats themselves.
constexpr char kHostSpectateRefused[] = "This room cannot run the match with the host in the spectator table.";

struct Dropped {
  const LobbySeatView* view = nullptr;
  int row = -1;
};

// Turns a global seat into a view and a row: in a view with first_index 4 and count 4, seat 6 is
// row 2. A seat outside the views gives a null view, which the caller must test.
Dropped find_seat(const LobbySeatView* views, int count, int seat) {
  for (int i = 0; i < count; ++i) {
    const LobbySeatView& v = views[i];
    if (seat >= v.first_index && seat < v.first_index + v.count) return {&v, seat - v.first_index};
  }
  return {};
}

void status(LauncherModel* m, const char* text) { launcher_text::copy(m->netplay_status, text); }

void move(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, int from, const LobbySeatView& target, int row,
          const char* who) {
  if (t->move_member(t->user_data, from, target.first_index + row) != 0)
    launcher_text::format(m->netplay_status, sizeof m->netplay_status, "Could not move %s to %s%d.", who, target.prefix,
                          row + 1);
}

// Rule A (strict) and rule B (a taken seat without swaps says so).
void claim(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, const LobbySeatView& target, int row, bool rule_b) {
  const int seat = target.first_index + row;
  if (!target.taken[row]) {
    // A host without request_seat gets the same message as one that refuses.
    if (t->request_seat == nullptr || t->request_seat(t->user_data, seat) != 0)
      launcher_text::format(m->netplay_status, sizeof m->netplay_status, "Could not move to %s%d (seat refused by the host).",
                            target.prefix, row + 1);
    return;
  }
  // With swaps available both rules ask for one. Without them, rule B names the taken seat and
  // rule A ends silently.
  if (t->request_swap != nullptr) {
    if (t->request_swap(t->user_data, seat) != 0)
      launcher_text::format(m->netplay_status, sizeof m->netplay_status, "Could not ask %s to swap seats.",
                            target.members[row].name);
  } else if (rule_b) {
    launcher_text::format(m->netplay_status, sizeof m->netplay_status, "%s%d is taken.", target.prefix, row + 1);
  }
}

// A missing entry counts as no.
bool host_may_spectate(const VantroLauncherCNetplayCallbacks* t) {
  return t->host_may_spectate != nullptr && t->host_may_spectate(t->user_data) != 0;
}

}  // namespace

void np_drop_member(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, const LobbySeatView* views, int view_count,
                    const LobbySeatView& target, int row, bool local_is_host, int from_seat) {
  if (t == nullptr || row < 0 || row >= target.count) return;
  const Dropped source = find_seat(views, view_count, from_seat);
  if (source.view == nullptr) return;
  const VantroLauncherCNetplayMember& dragged = source.view->members[source.row];
  const int to_seat = target.first_index + row;
  // Someone else's member: the local host alone may move it, and other such drops end without a
  // message.
  if (dragged.is_self == 0) {
    if (from_seat != to_seat && local_is_host && t->move_member != nullptr) move(m, t, from_seat, target, row, dragged.name);
    return;
  }
  if (from_seat == to_seat) return;
  // Between two player seats even the host goes through a request, under rule A.
  const bool both_players = !source.view->spectators && !target.spectators;
  if (both_players) {
    claim(m, t, target, row, false);
    return;
  }
  if (!local_is_host) {
    const bool onto_host = target.taken[row] && target.members[row].lobby_host != 0;
    // A spectator taking the host's seat by swap would put the host among the spectators, so the
    // host's rule is checked before asking.
    if (source.view->spectators && onto_host && !host_may_spectate(t)) {
      status(m, kHostSpectateRefused);
      return;
    }
    claim(m, t, target, row, true);
    return;
  }
  // The local host moves directly if allowed to spectate. If not, a spectator seat is refused, but
  // leaving one for a player seat still goes through claim, as does a host table without
  // move_member.
  if (host_may_spectate(t) && t->move_member != nullptr) {
    move(m, t, from_seat, target, row, dragged.name);
  } else if (target.spectators && !host_may_spectate(t)) {
    status(m, kHostSpectateRefused);
  } else {
    claim(m, t, target, row, true);
  }
}
