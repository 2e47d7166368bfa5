#!/usr/bin/env bash
# The settings page in the real launcher window, inside its own Xvfb (tests/support/with_xvfb.sh):
#   settings_window_e2e.sh <gbavantro-launch-probe> <assets folder> <demo.gba> <bios.bin>
#                          <gbavantro-launcher-host>
# Each case runs the probe in a fresh folder. Positions come from the test text log
# (GBAVANTRO_TEST_TEXT_LOG): "@ x0 y0 x1 y1 label" lines, in window pixels.
set -u
probe=$1 assets=$2 demo=$3 bios=$4 host=$5
export LC_ALL=C.UTF-8
title="Velocaria (USA) — Launcher"
pattern='^Velocaria \(USA\) .+ Launcher$'
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# frames, after_frames: the running probe followed by its text log's frames.
. "$(dirname "$0")/../../../support/text_log_frames.sh"

fresh() {  # fresh <name>: a folder with the probe, assets/ and the demo remembered; prints its path
  mkdir -p "$top/$1"
  cp "$probe" "$top/$1/"
  cp -r "$assets" "$top/$1/assets"
  echo "$demo" >"$top/$1/rom.cfg"
  echo "$top/$1"
}

run() {  # run <folder> <script>: the probe with a text log and a script, to its end
  (cd "$1" && GBAVANTRO_TEST_TEXT_LOG="$1/texts" LNG_SCRIPT="$2" PATH="$1/bin:$PATH" ./gbavantro-launch-probe >out 2>err)
}

last_frame() {  # the last complete frame of a text log (the one before the last marker)
  awk '/^--- frame/ { n++ } { block[n] = block[n] $0 "\n" } END { printf "%s", block[n - 1] }' "$1"
}

rect() {  # rect <log> <label>: "x0 y0 x1 y1" of the first item drawn with the label
  last_frame "$1" | awk -v want="$2" '$1 == "@" {
    label = $0; sub(/^@ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", label)
    if (label == want) { print $2, $3, $4, $5; exit } }'
}

centre() {  # centre <log> <label>: "x,y" of the item's centre
  rect "$1" "$2" | awk '{ printf "%d,%d", ($1 + $3) / 2, ($2 + $4) / 2 }'
}

labels() {  # the labels of the last complete frame, one a line
  last_frame "$1" | grep -v '^[@=] ' | grep -v '^--- frame'
}

stand_in_zenity() {  # stand_in_zenity <folder> <answer>: zenity first on PATH answering once
  mkdir -p "$1/bin"
  cat >"$1/bin/zenity" <<'SH'
#!/bin/sh
here="$(dirname "$0")"
for arg in "$@"; do printf '%s\n' "$arg" >> "$here/zenity.args"; done
cat "$here/zenity.answer"
SH
  chmod +x "$1/bin/zenity"
  printf '%s\n' "$2" >"$1/bin/zenity.answer"
}

# 1. This program's settings page: its rows in order, the hidden ones absent, two columns.
dir=$(fresh list)
run "$dir" "view:settings;wait:10;shot:$dir/settings.png;wait:2;quit"
list=$dir/texts
keep='^(DISPLAY|Window scale|Fullscreen|Linear filtering|Screen model|AUDIO|Sample rate|Volume|SYSTEM|BIOS|HOTKEYS|Pause|Fast-forward|Window bigger|Window smaller|Volume up|Volume down|FPS readout|Alt\+Return|Shift\+P|Tab|\(unbound\)|Keypad \+|Keypad -|F)$'
got=$(labels "$list" | grep -E "$keep" | tr '\n' '|')
names="Fullscreen|Pause|Fast-forward|Window bigger|Window smaller|Volume up|Volume down|FPS readout|"
expected="DISPLAY|Window scale|Fullscreen|Linear filtering|Screen model|AUDIO|Sample rate|Volume|SYSTEM|BIOS|HOTKEYS|${names}\
Fullscreen|Alt+Return|Pause|Shift+P|Fast-forward|Tab|Window bigger|(unbound)|Window smaller|(unbound)|Volume up|Keypad +|\
Volume down|Keypad -|FPS readout|F|"
[ "$got" = "$expected" ] || fail "list: [$got]"
for hidden in "Scaling filter" "Shader" "SOLAR SENSOR" "Output device"; do
  grep -qxF "$hidden" "$list" && fail "list: $hidden shown"
done
grep -qxF "= [ 32768 Hz ]" "$list" || fail "list: no 32768 Hz button"
[ "$(identify -format '%w %h' "$dir/settings.png" 2>/dev/null)" = "1100 880" ] || fail "list: screenshot size"
read -r dx dy _ _ <<<"$(rect "$list" DISPLAY)"
read -r ax ay _ _ <<<"$(rect "$list" AUDIO)"
[ -n "${dy:-}" ] && [ "$dy" = "${ay:-}" ] && [ "${ax:-0}" -gt 500 ] && [ "${dx:-999}" -lt 100 ] ||
  fail "list: not two columns (DISPLAY at $dx,$dy, AUDIO at $ax,$ay)"

# 2. Screen model, window scale and volume by mouse, then PLAY: config.ini and the game's options.
dir=$(fresh play)
echo "$bios" >"$dir/bios.cfg"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts" LNG_SCRIPT="view:settings;wait:1000000" ./gbavantro-launch-probe >out 2>err) &
pid=$!
wid=""
for _ in $(seq 1 300); do  # a loaded machine maps it late
  wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
  [ -n "$wid" ] && [ "$(xdotool getwindowname "$wid")" = "$title" ] && break
  wid=""
  sleep 0.1
done
click() {  # click <x,y>, then a frame of the running probe
  xdotool mousemove --window "$wid" "${1%,*}" "${1#*,}" click 1
  after_frames "$dir/texts" 1
}
if [ -z "$wid" ]; then
  fail "play: no window"
  kill $pid
else
  after_frames "$dir/texts" 3
  # The Screen model button is the display card's last item: right-aligned, 220 wide, ending
  # one column gap and two card paddings left of the audio card's title.
  read -r _ sy0 _ sy1 <<<"$(rect "$dir/texts" "Screen model")"
  read -r ax _ _ _ <<<"$(rect "$dir/texts" AUDIO)"
  click "$((ax - 120)),$(((sy0 + sy1) / 2))"
  click "$(centre "$dir/texts" 3x)"
  sleep 0.3
  click "$(centre "$dir/texts" 2x)"
  minus=$(centre "$dir/texts" -)
  for _ in $(seq 1 21); do click "$minus"; done
  sleep 0.3
  grep -qxF "= 0% [ + ]" "$dir/texts" || fail "play: volume not at 0%"
  # PLAY in the footer (the header's PLAY comes first in the log): the launcher window's fixed spot.
  click "971,819"
  wait $pid
  launcher=$(sed -n '/^\[Launcher\]/,/^\[/p' "$dir/config.ini")
  for line in "screen = unlit" "scale = 2" "volume = 0"; do
    grep -qxF "$line" <<<"$launcher" || fail "play: config.ini lacks '$line'"
  done
  args=$(sed -n '/gbavantro-launch-probe$/,$p' "$dir/out" | tail -n +2 | tr '\n' ' ')
  grep -qF -- "--scale 2 --volume 0 --linear-filter 0 --screen unlit " <<<"$args" || fail "play: options [$args]"
fi

# 3. Hotkeys: the FPS readout button, then F11, closed without PLAY; Shift alone, Esc, Backspace.
#    Its button starts at most 104 pixels after the end of its name and is 130 wide.
read -r _ fy0 fx1 fy1 <<<"$(rect "$list" "FPS readout")"
fps="$((fx1 + 120)),$(((fy0 + fy1) / 2))"
dir=$(fresh hotkeys)
run "$dir" "view:settings;wait:10;click:$fps;wait:5;key:F11;wait:5;quit"
sed -n '/^\[KeyMap\]/,/^\[/p' "$dir/config.ini" | grep -qx "DisplayPerf = F11" || fail "hotkeys: F11 not bound"
run "$dir" "view:settings;wait:10;click:$fps;wait:3;key:Left Shift;wait:3;shot:$dir/armed.png;key:Escape;wait:3;quit"
grep -qxF "[ press... ]" "$dir/texts" || fail "hotkeys: capture not shown"
labels "$dir/texts" | grep -A1 -xF "FPS readout" | tail -1 | grep -qxF F11 || fail "hotkeys: Shift or Esc changed the binding"
sed -n '/^\[KeyMap\]/,/^\[/p' "$dir/config.ini" | grep -qx "DisplayPerf = F11" || fail "hotkeys: Esc lost F11"
run "$dir" "view:settings;wait:10;click:$fps;wait:3;key:BackSpace;wait:5;quit"
labels "$dir/texts" | grep -A1 -xF "FPS readout" | tail -1 | grep -qxF "(unbound)" || fail "hotkeys: Backspace did not unbind"

# 4. The BIOS row through the stand-in zenity: 16 KiB of zeros refused with the verifier's reason
#    under the row; our BIOS accepted with Clear; Clear keeps it and says why.
# Browse lies where it does with a BIOS chosen (case 2), where Clear follows it and the log knows it.
browse=$(centre "$top/play/texts" Browse)
# The row shows the path whole, or elided from the left ("…") when the folder is deep.
bios_shown() {
  last_frame "$1/texts" | grep -qE "^= (/|…).*/$(basename "$bios" | sed 's/\./\\./g')\$"
}
dir=$(fresh bios)
head -c 16384 /dev/zero >"$dir/zeros.bin"
stand_in_zenity "$dir" "$dir/zeros.bin"
run "$dir" "view:settings;wait:10;click:$browse;wait:10;quit"
grep -qxF -- "--title=Select Game Boy Advance BIOS (gba_bios.bin)" "$dir/bin/zenity.args" ||
  fail "bios: picker title $(grep title "$dir/bin/zenity.args")"
last_frame "$dir/texts" | grep -q "^= zeros.bin was not used: BIOS SHA-1 mismatch: got " || fail "bios: no reason under the row"
last_frame "$dir/texts" | grep -qxF "= Retail GBA BIOS required" || fail "bios: zeros replaced the BIOS"
[ ! -s "$dir/bios.cfg" ] || fail "bios: zeros remembered"
stand_in_zenity "$dir" "$bios"
run "$dir" "view:settings;wait:10;click:$browse;wait:10;quit"
bios_shown "$dir" || fail "bios: our BIOS not shown"
clear=$(centre "$dir/texts" Clear)
[ -n "$clear" ] || fail "bios: no Clear"
# The last click, in the empty corner, takes the pointer off Clear's tooltip.
run "$dir" "view:settings;wait:10;click:$clear;wait:5;click:2,878;wait:5;quit"
bios_shown "$dir" || fail "bios: Clear removed the BIOS"
last_frame "$dir/texts" | grep -qxF "= Retail Game Boy Advance BIOS required (16 KB)." || fail "bios: Clear unanswered"

# 5. The rows this program leaves off, in a host that offers them all (settings-full): the full
#    layout in order, FMV filtering held at Nearest, Folder through a stand-in xdg-open with the
#    folder as its one argument, Multitap switched off while player 3 is edited.
run_host() {  # run_host <folder> <variant> <script>
  (cd "$1" && GBAVANTRO_TEST_TEXT_LOG="$1/texts" LNG_SCRIPT="$3" PATH="$1/bin:$PATH" ./gbavantro-launcher-host "$2" \
    >"$1/out" 2>"$1/err")
}
dir="$top/full"
mkdir -p "$dir/bin" && cp "$host" "$dir/" && cp -r "$assets" "$dir/assets" && rm -rf "$dir/assets/shaders"
cat >"$dir/bin/xdg-open" <<'SH'
#!/bin/sh
for arg in "$@"; do printf '%s\n' "$arg" >> "$(dirname "$0")/xdg-open.args"; done
SH
chmod +x "$dir/bin/xdg-open"
run_host "$dir" settings-full "view:settings;wait:10;quit"
rows="Window size|Integer scaling|Renderer|Supersampling|Fullscreen|Screen layout|Aspect ratio|Scaling filter|\
Frame blending|Antialiasing|FMV filtering|Affine background smoothing|Shader|Perspective textures|Screen model|Scanlines|\
Scanline strength|Frame interpolation|Presentation target|VSync|Skip FMVs|Rewind|Rewind buffer|Rewind interval|Run-ahead|\
HD textures|"
got=$(labels "$dir/texts" | sed -n '/^DISPLAY$/,/^AUDIO$/p' | grep -xE "${rows%|}" | tr '\n' '|')
[ "$got" = "$rows" ] || fail "full: rows [$got]"
last_frame "$dir/texts" | grep -qxF "= [ Nearest ]" || fail "full: FMV filtering not at Nearest"
folder=$(centre "$dir/texts" Folder)
multitap=$(centre "$dir/texts" Multitap)
[ -n "$folder" ] && [ -n "$multitap" ] || fail "full: no Folder or Multitap ($folder, $multitap)"
run_host "$dir" settings-full "player:2;view:settings;wait:10;click:$folder;wait:5;click:$multitap;wait:5;quit"
[ "$(cat "$dir/bin/xdg-open.args" 2>/dev/null)" = "$dir/assets/shaders" ] ||
  fail "full: xdg-open got [$(cat "$dir/bin/xdg-open.args" 2>/dev/null)]"
[ -d "$dir/assets/shaders" ] || fail "full: Folder did not create assets/shaders"
grep -qx "multitap=0" "$dir/out" && grep -qx "antialiasing=0" "$dir/out" && grep -qx "fmv_filter=3" "$dir/out" ||
  fail "full: $(tr '\n' ' ' <"$dir/out")"

# 6. A postal code typed with blanks comes back trimmed in the settings block (settings-solar).
dir="$top/solar"
mkdir -p "$dir" && cp "$host" "$dir/" && cp -r "$assets" "$dir/assets"
run_host "$dir" settings-solar "view:settings;wait:10;quit"
edit=$(centre "$dir/texts" Edit)
read -r _ py0 px1 py1 <<<"$(rect "$dir/texts" "Postal code")"
field="$((px1 + 40)),$(((py0 + py1) / 2))"
run_host "$dir" settings-solar "view:settings;wait:10;click:$edit;wait:3;click:$field;wait:3;text:  94103 ;wait:2;key:Return;wait:3;quit"
grep -qxF "solar_zip=[94103]" "$dir/out" || fail "solar: $(grep solar_zip "$dir/out")"

# 7. The player name typed on a dashboard that asks for it (settings-identity) lands in the
#    settings block as typed.
dir="$top/identity"
mkdir -p "$dir" && cp "$host" "$dir/" && cp -r "$assets" "$dir/assets"
run_host "$dir" settings-identity "wait:10;quit"
grep -qxF "console default" "$dir/texts" && grep -qxF "Shown in lobbies." "$dir/texts" || fail "identity: no name field"
read -r nx0 _ _ ny1 <<<"$(rect "$dir/texts" "Player name")"
run_host "$dir" settings-identity "wait:10;click:$((nx0 + 20)),$((ny1 + 14));wait:3;text:Ada Vantro;wait:3;quit"
grep -qxF "player_name=[Ada Vantro]" "$dir/out" || fail "identity: $(grep player_name "$dir/out")"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "settings window: all cases passed"
