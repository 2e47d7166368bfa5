#!/usr/bin/env bash
# The netplay front end in the real window, inside its own Xvfb:
#   netplay_e2e.sh <gbavantro-launch-probe> <gbavantro-launcher-host> <assets folder>
# The program's own launcher (no netplay table) forced into the netplay views, then the launcher
# host's "netplay" variant over the fake table. Each case runs in a fresh folder.
set -u
probe=$1 host=$2 assets=$3
export LC_ALL=C.UTF-8
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

fresh() {  # fresh <name> <program>: a folder with the program and assets; prints its path
  mkdir -p "$top/$1"
  cp "$2" "$top/$1/"
  cp -r "$assets" "$top/$1/assets"
  echo "$top/$1"
}

# 1. The program's launcher has no netplay table: the forced views draw empty bodies, without
#    PLAY, and nothing of the netplay front end, setup wizard or patch box shows.
dir=$(fresh probe "$probe")
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts" \
  LNG_SCRIPT="view:netplay;wait:2;view:lobby;wait:2;view:netplay_mode;wait:2;quit" \
  ./gbavantro-launch-probe >out 2>err; echo $? >rc)
[ "$(cat "$dir/rc")" = 0 ] || fail "probe: exit $(cat "$dir/rc"): $(tail -3 "$dir/err")"
# The first frame is the dashboard's; every later one is a netplay view.
sed '1,/^--- frame 2$/d' "$dir/texts" | grep -qx PLAY && fail "probe: PLAY in a netplay view"
for text in "Setup required" "ROM PATCH" "SIGN IN" LOBBIES NETPLAY; do
  grep -qF "$text" "$dir/texts" && fail "probe: \"$text\" drawn"
done
[ "$(grep -c '^--- frame' "$dir/texts")" -ge 6 ] || fail "probe: too few frames"
[ ! -e "$dir/saves/netplay" ] || fail "probe: saves/netplay made"

# run_host <name> <script> <env...>: the host's netplay variant; texts and output in the folder.
run_host() {
  local name=$1 script=$2
  shift 2
  local d
  d=$(fresh "$name" "$host")
  (cd "$d" && env GBAVANTRO_TEST_TEXT_LOG="$d/texts" LNG_SCRIPT="$script" "$@" \
    ./gbavantro-launcher-host netplay >out 2>err; echo $? >rc)
  [ "$(cat "$d/rc")" = 0 ] || fail "$name: exit $(cat "$d/rc"): $(tail -3 "$d/err")"
  grep -qx "np.threads=1" "$d/out" || fail "$name: the table was called from more than one thread"
  echo "$d"
}

# 2. Two lobbies: the flag (a colour sprite from the shipped flag sheet; without the sheet, the
#    letters), the lock tag, players, unmeasured latency.
dir=$(run_host lobbies "view:netplay;wait:3;quit" NP_FAKE_LOBBIES=2)
grep -qE '^= \| [^][ ]+ Sunday Cup  \[locked\] \| 2/4 \|$' "$dir/texts" || fail "lobbies: first row"
rm "$dir/assets/img/flags.png"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/letters" LNG_SCRIPT="view:netplay;wait:3;quit" NP_FAKE_LOBBIES=2 \
  ./gbavantro-launcher-host netplay >out2 2>err2)
grep -qxF "= | [US] Sunday Cup  [locked] | 2/4 |" "$dir/letters" || fail "lobbies: first row without the flag sheet"
grep -qxF "= No | — |" "$dir/texts" || fail "lobbies: unmeasured latency"
grep -qF "No lobbies yet - host one." "$dir/texts" && fail "lobbies: the empty line with rows"
dir=$(run_host empty "view:netplay;wait:3;quit")
grep -qF "No lobbies yet - host one." "$dir/texts" || fail "empty: no empty-list line"

# 3. Error keys, one a frame: each shows its text and is cleared once.
dir=$(run_host errors "view:netplay;wait:8;quit" NP_FAKE_ERRORS=need_players,not_host,game_mismatch,brand_new)
for text in "Need two players before starting." "Only the host can start the match." \
  "This lobby is for a different game." "Lobby error: brand_new"; do
  grep -qF "$text" "$dir/texts" || fail "errors: \"$text\" not shown"
done
grep -qx "np.clear_last_error=4" "$dir/out" || fail "errors: $(grep clear_last_error "$dir/out")"

# 4. Join on the rows: "lan:" makes a LAN lobby (the lobby view follows), "LAN:" does not.
#    The rows lie 38 px apart from y 202; the Join column is centred at x 716 at this size.
dir=$(run_host lan "view:netplay;wait:3;click:716,240;wait:3;quit" NP_FAKE_LOBBIES=2)
grep -qx "np.joined=lan:127.0.0.1:7790" "$dir/out" || fail "lan: $(grep np.join "$dir/out")"
grep -qx "Leave Lobby" "$dir/texts" || fail "lan: no lobby view after joining"
dir=$(run_host upper "view:netplay;wait:3;click:716,278;wait:3;quit" NP_FAKE_LOBBIES=2)
grep -qx "np.joined=LAN:127.0.0.1:7791" "$dir/out" || fail "upper: $(grep np.join "$dir/out")"
grep -qx "Leave Lobby" "$dir/texts" && fail "upper: a \"LAN:\" row counted as a LAN lobby"

# 5. The block list: once per connection, and again after the lobby server came back.
dir=$(run_host blocks "view:netplay;wait:10;quit" NP_FAKE_DROP=3,6)
grep -qx "np.set_blocked_list=2" "$dir/out" || fail "blocks: $(grep set_blocked_list "$dir/out")"
dir=$(run_host steady "view:netplay;wait:10;quit")
grep -qx "np.set_blocked_list=1" "$dir/out" || fail "steady: $(grep set_blocked_list "$dir/out")"

# 6. A rejected lobby name opens the Host Lobby modal with its reason.
dir=$(run_host hostmodal "view:netplay;wait:4;quit" NP_FAKE_ERRORS=lobby_name_rejected)
grep -qF "That lobby name can't be used. Please rename the lobby." "$dir/texts" || fail "hostmodal: no reason"
grep -qx "Create Lobby" "$dir/texts" || fail "hostmodal: no Create Lobby"
grep -qx "np.create_lobby=0" "$dir/out" || fail "hostmodal: created"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "netplay window: all cases passed"
