#!/usr/bin/env bash
# Other consoles' controller parts in the real window through the launcher host's input-*
# variants, inside its own Xvfb: the PS1 keyboard grid's duplicates and right-click, the SNES
# rename dialog, an N64 Transfer Pak port, and an assist key captured into the settings block.
#   other_profiles_e2e.sh <gbavantro-launcher-host> <assets folder>
set -u
host=$1 assets=$2
export LC_ALL=C.UTF-8
pattern='^Unknown Game .+ Launcher$|^Velocaria .+ Launcher$'
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The last complete frame of the text log: the one before the frame being written.
last_frame() { awk '/^--- frame/{done=buf; buf=""} {buf=buf $0 "\n"} END{printf "%s", done}' "$log"; }
# The last two frames: the window draws only when events come, so the frame being written may
# be the latest for a long while.
recent() { awk '/^--- frame/{done=buf; buf=""} {buf=buf $0 "\n"} END{printf "%s%s", done, buf}' "$log"; }
# rect <label> [n]: "x0 y0 x1 y1" of that label's item in the last complete frame (the n-th
# such item, 1 by default; the last one when n is 0)
rect() {
  last_frame | awk -v l="$1" -v n="${2:-0}" '
    $1 == "@" { t = $6; for (i = 7; i <= NF; i++) t = t " " $i
                if (t == l && (n == 0 || ++k == n)) r = $2 " " $3 " " $4 " " $5 }
    END { printf "%s", r }'
}
# slot <label> <end label> <least name width> <button width>: the centre of the first button
# right of a name in a binding grid (the rectangle logged for a name is its text). The grid pads
# every name to its widest name plus 20 px, at least the least width, so the button starts that
# far right of the name's left edge; the names measured are the label's column from its row to
# the end label.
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
# rect_below <label> <x> <y>: "x0 y0 x1 y1" of the frame's first item of that label whose left
# edge lies at or right of x and whose top lies below y
rect_below() {
  last_frame | awk -v l="$1" -v x="$2" -v y="$3" '
    $1 == "@" { t = $6; for (i = 7; i <= NF; i++) t = t " " $i
                if (t == l && $2 >= x && $3 > y && r == "") r = $2 " " $3 " " $4 " " $5 }
    END { printf "%s", r }'
}
# wait_for <function> <args...>: the function's output once it gives one, within 5 s (the last
# complete frame may still be the one before a click)
wait_for() {
  local out
  for _ in $(seq 1 25); do
    out=$("$@")
    [ -n "$out" ] && { echo "$out"; return 0; }
    nudge
    sleep 0.2
  done
  return 1
}
frame_has() { recent | grep -qxF -- "$1"; }
frame_shows() { recent | grep -q -- "^= .*$1"; }
# A frame's rendered rows reach the log when the next frame starts, and an idle window draws no
# frame: a pointer wiggle of one pixel makes the next one.
nudge() { xdotool mousemove_relative -- 1 0 && xdotool mousemove_relative -- -1 0; }
# until_shown <text>: waits up to 5 s for a rendered row containing the text
until_shown() {
  for _ in $(seq 1 25); do
    frame_shows "$1" && return 0
    nudge
    sleep 0.2
  done
  return 1
}
# until_has <label>: waits up to 5 s for a frame that translated the label
until_has() {
  for _ in $(seq 1 25); do
    frame_has "$1" && return 0
    nudge
    sleep 0.2
  done
  return 1
}
move() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.5; }
click() { move "$1" "$2"; xdotool click "${3:-1}"; sleep 0.5; }

# start <case> <variant> <script>: the host in a fresh folder, its window id in $wid
start() {
  dir="$top/$1"
  mkdir -p "$dir/bin"
  cp "$host" "$dir/"
  cp -r "$assets" "$dir/assets"
  log="$dir/texts"
  # exec: $! is then the host itself, which a TERM closes like the window's close box.
  (cd "$dir" && PATH="$dir/bin:$PATH" GBAVANTRO_TEST_TEXT_LOG="$log" LNG_SCRIPT="$3;wait:100000" \
    exec ./gbavantro-launcher-host "$2" >out 2>err) &
  pid=$!
  wid=""
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "$1: no window"
  sleep 1
}
stop() {
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# 1. PS1 keyboard grid: K on Up and on Cross. Both carry the other's name in their tooltips;
#    a right-click clears Up's primary key.
start psx input-psx "view:controller;wait:3;capbtn:0;wait:2;key:k;wait:3;capbtn:6;wait:2;key:k"
until_shown "Cross \[ K \]" || fail "psx: K not bound twice"
set -- $(wait_for slot Up "Map All Bindings" 90 112)  # Up's primary key slot (112 px wide)
if [ $# = 2 ]; then
  up_x=$1 up_y=$2
  move "$up_x" "$up_y"
  until_shown "Also bound to: Cross" || fail "psx: no 'Also bound to: Cross' tooltip"
  click "$up_x" "$up_y" 3
  until_shown "Primary bind: (unbound)" || fail "psx: right-click did not clear Up"
  frame_shows "Cross \[ K \]" || fail "psx: Cross lost its key"
else
  fail "psx: no Up cell"
fi
stop

# 2. SNES: a chosen gamepad without a name; Rename opens the dialog, whose OK stays disabled.
start snes input-snes "view:controller"
set -- $(wait_for rect Rename)
[ $# = 4 ] && click $((($1 + $3) / 2)) $((($2 + $4) / 2)) || fail "snes: no Rename"
until_shown "Display name for this controller:" || fail "snes: rename dialog not open"
set -- $(wait_for rect Cancel)
if [ $# = 4 ]; then
  click $(($3 + 60)) $((($2 + $4) / 2))  # OK, right after Cancel
  sleep 0.5
  frame_has "Display name for this controller:" || fail "snes: the empty name was accepted"
else
  fail "snes: no Cancel"
fi
stop

# 3. N64: an empty Transfer Pak port, then a cartridge through the (stand-in) file dialog.
start n64 input-n64 "view:controller"
printf '#!/bin/sh\necho %s\n' "$dir/racer.gbc" >"$dir/bin/zenity" && chmod +x "$dir/bin/zenity"
: >"$dir/racer.gbc"
for t in Empty "No cartridge" "Insert cartridge..."; do until_has "$t" || fail "n64: no $t"; done
set -- $(wait_for rect "Insert cartridge...")
if [ $# = 4 ]; then
  click $((($1 + $3) / 2)) $((($2 + $4) / 2))
  until_shown "POCKET RACER" || fail "n64: the inspected title is not shown"
  until_has "Change cartridge..." || fail "n64: no Change cartridge..."
else
  fail "n64: no Insert cartridge... button"
fi
stop

# 4. Assist shortcuts in the settings block: a key captured on the tools page comes back.
start assist input-assist "view:assist_tools"
set -- $(wait_for rect Rewind)  # the action's name; its key button is the next column
if [ $# = 4 ]; then
  click $(($1 + 150 + 90)) $((($2 + $4) / 2))
  until_shown "\[ press a key... \]" || fail "assist: not listening"
  xdotool key --window "$wid" k
  sleep 0.5
else
  fail "assist: no Rewind row"
fi
stop
grep -qx "assist_keys=14,0" "$dir/out" || fail "assist: $(grep assist_keys "$dir/out")"

# 5. Two players, two virtual controllers of one kind: one list entry, which player 1 takes and
#    player 2 then cannot.
start pads input-pads "view:dashboard"
# pick_controller <n>: opens player n's source combo and clicks the row under Keyboard; the
# list's "None" is the first below the combo in its column (a combo's preview may read "None"
# too: the preview of player 2's combo, or of the one just opened)
pick_controller() {
  set -- $(wait_for rect Configure "$1")
  [ $# = 4 ] || { fail "pads: no Configure"; return; }
  local left=$1 combo_y=$((($2 + $4) / 2 - 48))
  click $((($1 + $3) / 2)) "$combo_y"  # the combo right above Configure
  until_shown "Virtual Controller" || fail "pads: no controller listed"
  [ "$(recent | grep -c '^= .*Virtual Controller')" -le 2 ] || fail "pads: the controller is listed twice"
  set -- $(wait_for rect_below None "$left" "$combo_y")
  [ $# = 4 ] || { fail "pads: no None item"; return; }
  click $((($1 + $3) / 2)) $((($2 + $4) / 2 + 2 * ($4 - $2)))
}
pick_controller 1
pick_controller 2
stop
grep -qx "pad_source=2,0" "$dir/out" || fail "pads: $(grep pad_source "$dir/out")"
grep -q "^pad_guid=\[[0-9a-f]\{32\}\],\[\]$" "$dir/out" || fail "pads: $(grep pad_guid "$dir/out")"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "other profiles e2e: all cases passed"
