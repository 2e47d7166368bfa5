#!/usr/bin/env bash
# The controller page and the dashboard's player card in the real window, run inside its own
# Xvfb: clicks and keys through XTEST, positions from the test text log.
#   controller_e2e.sh <gbavantro-launch-probe> <assets folder> <demo.gba> <bios.bin>
set -u
probe=$1 assets=$2 demo=$3 bios=$4
export LC_ALL=C.UTF-8
pattern='^Velocaria \(USA\) .+ Launcher$'
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

dir="$top/run"
mkdir -p "$dir"
cp "$probe" "$dir/"
cp -r "$assets" "$dir/assets"
echo "$demo" >"$dir/rom.cfg" && echo "$bios" >"$dir/bios.cfg"
log="$dir/texts"

# The last complete frame: the one before the frame being written.
last_frame() { awk '/^--- frame/{done=buf; buf=""} {buf=buf $0 "\n"} END{printf "%s", done}' "$log"; }
# The last two frames: the window draws only when events come, so the frame being written may
# be the latest for a long while.
recent() { awk '/^--- frame/{done=buf; buf=""} {buf=buf $0 "\n"} END{printf "%s%s", done, buf}' "$log"; }
# centre <label> [dx] [dy]: the centre of the last frame's rectangle of that label, moved
centre() {
  last_frame | awk -v l="$1" -v dx="${2:-0}" -v dy="${3:-0}" '
    $1 == "@" { t = $6; for (i = 7; i <= NF; i++) t = t " " $i; if (t == l) { x = ($2 + $4) / 2 + dx; y = ($3 + $5) / 2 + dy } }
    END { if (x != "") printf "%d %d", x, y }'
}
# right <label>: the right edge and vertical centre of that label's rectangle
right() {
  last_frame | awk -v l="$1" '
    $1 == "@" { t = $6; for (i = 7; i <= NF; i++) t = t " " $i; if (t == l) { x = $4; y = ($3 + $5) / 2 } }
    END { if (x != "") printf "%d %d", x, y }'
}
# left <label>: the left edge and vertical centre of that label's rectangle
left() {
  last_frame | awk -v l="$1" '
    $1 == "@" { t = $6; for (i = 7; i <= NF; i++) t = t " " $i; if (t == l) { x = $2; y = ($3 + $5) / 2 } }
    END { if (x != "") printf "%d %d", x, y }'
}
click_at() { [ -n "$1" ] && xdotool mousemove --window "$wid" $1 && sleep 0.3 && xdotool click 1; sleep 0.5; }
key() { xdotool key --window "$wid" "$@"; sleep 0.4; }
value() { sed -n '/^\[player1\]/,/^$/p' "$dir/keybinds.ini" | sed -n "s/^$1 *= //p"; }
frame_has() { recent | grep -qxF -- "$1"; }
# A frame's rendered rows reach the log when the next frame starts, and an idle window draws no
# frame: a pointer wiggle of one pixel makes the next one.
nudge() { xdotool mousemove_relative -- 1 0 && xdotool mousemove_relative -- -1 0; sleep 0.3; }
frame_shows() { nudge; recent | grep -q "^= .*$1"; }

(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$log" exec ./gbavantro-launch-probe >out 2>err) &
pid=$!
wid=""
for _ in $(seq 1 300); do
  wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then
  fail "no window"
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
fi
sleep 1

# Dashboard: one player card, keyboard source, the source list, Configure.
frame_has PLAYER || fail "dashboard: no PLAYER card"
frame_has connected || fail "dashboard: not connected"
configure=$(centre Configure)
[ -n "$configure" ] || fail "dashboard: no Configure"
set -- $configure
click_at "$1 $(($2 - 48))"  # the source combo sits right above Configure
for item in None Keyboard "(no gamepad connected)"; do frame_has "$item" || fail "dashboard: combo lacks $item"; done
key Escape
click_at "$configure"
frame_has "Input source" || fail "Configure did not open the controller page"
frame_shows "KEYBOARD BINDINGS - PLAYER 1" || fail "page: no keyboard bindings heading"
cp "$dir/keybinds.ini" "$dir/defaults.ini" 2>/dev/null

# A's key button: the last item drawn before the next label, so the rectangle logged for "A".
a_button=$(centre A)
[ -n "$a_button" ] || fail "page: no A row"
click_at "$a_button"
frame_has "[ press a key... ]" || fail "A: not listening"
key x
[ "$(value a)" = X ] || fail "A: [$(value a)] after x"

# Auto Map All and ten keys: every button in the page's order.
click_at "$(centre 'Auto Map All')"
for k in q w e r t y u i o p; do key "$k"; done
sleep 0.3
expected="up=Q down=W left=E right=R a=T b=Y l=U r=I start=O select=P"
got=""
for b in up down left right a b l r start select; do got="$got $b=$(value "$b")"; done
[ "${got# }" = "$expected" ] || fail "auto map: [${got# }]"
frame_has "Auto Map All" || fail "auto map: idle buttons did not return"

# Esc midway: the first three change, the rest stay, later keys bind nothing.
click_at "$(centre 'Auto Map All')"
for k in 1 2 3; do key "$k"; done
key Escape
for k in 7 8; do key "$k"; done
got=""
for b in up down left right a b; do got="$got $b=$(value "$b")"; done
[ "${got# }" = "up=1 down=2 left=3 right=R a=T b=Y" ] || fail "auto map with Esc: [${got# }]"
frame_has "Auto Map All" || fail "auto map with Esc: still running"

# Backspace unbinds.
click_at "$a_button"
key BackSpace
[ "$(value a)" = None ] || fail "BackSpace: [$(value a)]"
frame_shows "(unbound)" || fail "BackSpace: no (unbound)"

# Reset to Defaults writes the default file.
# The last labelled item of its window has no rectangle: Reset sits right after Auto Map All.
auto_map=$(right 'Auto Map All')
[ -n "$auto_map" ] || fail "reset: no Auto Map All"
set -- $auto_map
click_at "$(($1 + 50)) $2"
if [ -f "$dir/defaults.ini" ]; then
  cmp -s "$dir/defaults.ini" "$dir/keybinds.ini" || fail "reset: keybinds.ini differs from the defaults"
fi
[ "$(value a)" = X ] && [ "$(value up)" = Up ] && [ "$(value select)" = "Right Shift" ] || fail "reset: a=$(value a) up=$(value up)"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "controller e2e: all cases passed"
