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
# slot <label> <end label> <least name width> <button width>: the centre of the button right of a
# name in a binding grid (the rectangle logged for a name is its text). The grid pads every name
# to its widest name plus 20 px, at least the least width, so the button starts that far right of
# the name's left edge; the names measured are the label's column from its row to the end label.
slot() {
  last_frame | awk -v l="$1" -v e="$2" -v least="$3" -v bw="$4" '
    $1 == "@" { t = $6; for (i = 7; i <= NF; i++) t = t " " $i
                n++; x0[n] = $2; y0[n] = $3; x1[n] = $4; y1[n] = $5
                if (t == l && !k) k = n
                if (t == e && !stop) stop = n }
    END {
      if (!k || stop <= k) exit
      w = least
      for (i = k; i < stop; i++)
        if (x0[i] == x0[k] && y1[i] - y0[i] == y1[k] - y0[k] && x1[i] - x0[i] + 20 > w) w = x1[i] - x0[i] + 20
      printf "%d %d", x0[k] + w + bw / 2, (y0[k] + y1[k]) / 2 }'
}
click_at() { [ -n "$1" ] && xdotool mousemove --window "$wid" $1 && sleep 0.3 && xdotool click 1; sleep 0.5; }
key() { xdotool key --window "$wid" "$@"; sleep 0.4; }
value() { sed -n '/^\[player1\]/,/^$/p' "$dir/keybinds.ini" 2>/dev/null | sed -n "s/^$1 *= //p"; }
frame_has() { recent | grep -qxF -- "$1"; }
# A frame's rendered rows reach the log when the next frame starts, and an idle window draws no
# frame: a pointer wiggle of one pixel makes the next one.
nudge() { xdotool mousemove_relative -- 1 0 && xdotool mousemove_relative -- -1 0; sleep 0.3; }
frame_shows() { recent | grep -q "^= .*$1"; }
# eventually <command...>: true once the command is, within 6 s; a busy machine may take a few
# frames to answer a click or a key.
eventually() {
  for _ in $(seq 1 20); do
    "$@" && return 0
    nudge
  done
  return 1
}
is_value() { [ "$(value "$1")" = "$2" ]; }
# wait_for <function> <args...>: the function's output once it gives one, within 6 s (the last
# complete frame may still be the one before a click)
wait_for() {
  local out
  for _ in $(seq 1 20); do
    out=$("$@")
    [ -n "$out" ] && { echo "$out"; return 0; }
    nudge
  done
  return 1
}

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
eventually frame_has PLAYER || fail "dashboard: no PLAYER card"
frame_has connected || fail "dashboard: not connected"
configure=$(wait_for centre Configure)
[ -n "$configure" ] || fail "dashboard: no Configure"
set -- $configure
click_at "$1 $(($2 - 48))"  # the source combo sits right above Configure
for item in None Keyboard "(no gamepad connected)"; do eventually frame_has "$item" || fail "dashboard: combo lacks $item"; done
key Escape
click_at "$configure"
eventually frame_has "Input source" || fail "Configure did not open the controller page"
eventually frame_shows "KEYBOARD BINDINGS - PLAYER 1" || fail "page: no keyboard bindings heading"
cp "$dir/keybinds.ini" "$dir/defaults.ini" 2>/dev/null

# A's key button, right of its name (160 px wide; names padded to at least 70 px).
a_button=$(wait_for slot A "Auto Map All" 70 160)
[ -n "$a_button" ] || fail "page: no A row"
click_at "$a_button"
eventually frame_has "[ press a key... ]" || fail "A: not listening"
key x
eventually is_value a X || fail "A: [$(value a)] after x"

# Auto Map All and ten keys: every button in the page's order, each key once the one before it
# is bound.
click_at "$(wait_for centre 'Auto Map All')"
set -- up=Q down=W left=E right=R a=T b=Y l=U r=I start=O select=P
for pair in "$@"; do
  key "$(echo "${pair#*=}" | tr 'A-Z' 'a-z')"
  eventually is_value "${pair%=*}" "${pair#*=}"
done
got=""
for b in up down left right a b l r start select; do got="$got $b=$(value "$b")"; done
[ "${got# }" = "$*" ] || fail "auto map: [${got# }]"
eventually frame_has "Auto Map All" || fail "auto map: idle buttons did not return"

# Esc midway: the first three change, the rest stay, later keys bind nothing.
click_at "$(wait_for centre 'Auto Map All')"
for pair in up=1 down=2 left=3; do
  key "${pair#*=}"
  eventually is_value "${pair%=*}" "${pair#*=}"
done
key Escape
eventually frame_has "Auto Map All" || fail "auto map with Esc: still running"
for k in 7 8; do key "$k"; done
sleep 0.5
got=""
for b in up down left right a b; do got="$got $b=$(value "$b")"; done
[ "${got# }" = "up=1 down=2 left=3 right=R a=T b=Y" ] || fail "auto map with Esc: [${got# }]"

# Backspace unbinds.
click_at "$a_button"
eventually frame_has "[ press a key... ]" || fail "BackSpace: A not listening"
key BackSpace
eventually is_value a None || fail "BackSpace: [$(value a)]"
eventually frame_shows "(unbound)" || fail "BackSpace: no (unbound)"

# Reset to Defaults writes the default file.
click_at "$(wait_for centre 'Reset to Defaults')"
eventually is_value a X || fail "reset: a=$(value a)"
if [ -f "$dir/defaults.ini" ]; then
  cmp -s "$dir/defaults.ini" "$dir/keybinds.ini" || fail "reset: keybinds.ini differs from the defaults"
fi
[ "$(value a)" = X ] && [ "$(value up)" = Up ] && [ "$(value select)" = "Right Shift" ] || fail "reset: a=$(value a) up=$(value up)"

# Modifiers are bound as the hand that pressed them, as the game reads them: XTEST presses the
# left modifier before a right one (the capture binds the last to go down once one comes up),
# and a letter is taken as it goes down.
select_button=$(wait_for slot Select "Auto Map All" 70 160)
[ -n "$select_button" ] || fail "page: no Select row"
for pair in Shift_R="Right Shift" Control_R="Right Ctrl" Alt_R="Right Alt" Super_R="Right GUI" \
            Shift_L="Left Shift" Control_L="Left Ctrl" k=K; do
  click_at "$select_button"
  eventually frame_has "[ press a key... ]" || fail "${pair%%=*}: Select not listening"
  key "${pair%%=*}"
  eventually is_value select "${pair#*=}" || fail "${pair%%=*}: select = [$(value select)], wanted ${pair#*=}"
  eventually frame_shows "${pair#*=}" || fail "${pair%%=*}: the page does not show ${pair#*=}"
done

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "controller e2e: all cases passed"
