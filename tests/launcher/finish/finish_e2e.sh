#!/usr/bin/env bash
# The launcher in the real window, inside its own Xvfb (1280x1024x24, Mesa):
#   finish_e2e.sh <gbavantro-launch-probe> <VelocariaVantro> <assets folder> <demo.gba> <bios.bin>
# Each case runs in a fresh folder holding a program and assets/. FINISH_SHOTS=<folder> keeps
# screenshots of the dashboard, the settings page and the controller page there.
set -u
probe=$1 game=$2 assets=$3 demo=$4 bios=$5
export LC_ALL=C.UTF-8
pattern='^Velocaria \(USA\) .+ Launcher$'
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

wait_window() {  # prints the launcher window's id once it is mapped
  local wid=""
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  echo "$wid"
}

last_frame() {  # the last complete frame of a text log (the one before the last marker)
  awk '/^--- frame/ { n++ } { block[n] = block[n] $0 "\n" } END { printf "%s", block[n - 1] }' "$1"
}

# The centre of the first item drawn with a label in the text log: "x y".
centre() {
  sed -n "s/^@ \([0-9-]*\) \([0-9-]*\) \([0-9-]*\) \([0-9-]*\) $2\$/\1 \2 \3 \4/p" "$1" | head -1 |
    awk '{ printf "%d %d\n", ($1 + $3) / 2, ($2 + $4) / 2 }'
}

pixel() {  # pixel <png> <x> <y>: "r g b"
  convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

shots=${FINISH_SHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
keep_shot() { [ -n "$shots" ] && cp "$1" "$shots/$2"; return 0; }

# 1. A remembered BIOS that does not verify (16 KiB of zeros): PLAY is disabled and its hover
#    names the BIOS, the dashboard says which file did not verify, pressing PLAY (BackSpace moves
#    the focus to it, space presses) opens no prompt, and the settings page gives the verifier's
#    reason. The divider under the header is drawn.
dir=$(fresh zeros "$probe")
echo "$demo" >"$dir/rom.cfg"
head -c 16384 /dev/zero >"$dir/zeros.bin" && echo "$dir/zeros.bin" >"$dir/bios.cfg"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts" LNG_SMOKE_FRAMES=3600 exec ./gbavantro-launch-probe >out 2>err) &
pid=$!
wid=$(wait_window)
if [ -z "$wid" ]; then
  fail "zeros: no window"
else
  for _ in $(seq 1 100); do grep -q "^@ .* PLAY$" "$dir/texts" 2>/dev/null && break; sleep 0.1; done
  set -- $(centre "$dir/texts" PLAY)
  xdotool mousemove --window "$wid" "$1" "$2"
  for _ in $(seq 1 100); do
    grep -qxF "Select a valid BIOS first (or Use OpenBIOS when this build allows it)." "$dir/texts" && break
    sleep 0.1
  done
  grep -qxF "Select a valid BIOS first (or Use OpenBIOS when this build allows it)." "$dir/texts" ||
    fail "zeros: no tooltip over PLAY"
  xdotool click --window "$wid" 1
  sleep 0.5
  xdotool mousemove --window "$wid" 300 300
  sleep 0.5
  import -window "$wid" "$dir/dashboard.png"
  keep_shot "$dir/dashboard.png" dashboard_bad_bios.png
  # The divider: under the header, its left end in the accent text colour, brighter than the
  # backdrop a few pixels above it.
  sub=$(sed -n 's/^@ [0-9-]* [0-9-]* [0-9-]* \([0-9-]*\) GAME BOY ADVANCE$/\1/p' "$dir/texts" | head -1)
  if [ -n "$sub" ]; then
    set -- $(pixel "$dir/dashboard.png" 40 $((sub + 8)))
    line_blue=$3
    set -- $(pixel "$dir/dashboard.png" 40 $((sub + 3)))
    [ $((line_blue - $3)) -ge 60 ] || fail "zeros: no divider under the header (blue $line_blue over $3)"
  else
    fail "zeros: no subtitle rectangle"
  fi
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q "^= BIOS zeros.bin did not verify: see Settings.$" "$dir/texts" || fail "zeros: the dashboard does not say why"
grep -qxF "BIOS not ready to Play" "$dir/texts" && fail "zeros: the disc systems' prompt opened"
grep -qx -- "--rom" "$dir/out" && fail "zeros: the game started"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts2" \
  LNG_SCRIPT="wait:3;key:BackSpace;wait:2;key:space;wait:5;view:settings;wait:5;shot:$dir/settings.png;quit" \
  ./gbavantro-launch-probe >out2 2>err2)
grep -qxF "BIOS not ready to Play" "$dir/texts2" && fail "zeros: BackSpace and space opened the prompt"
last_frame "$dir/texts2" | grep -q "^= BIOS SHA-1 mismatch: got " || fail "zeros: no verifier reason in settings"
keep_shot "$dir/settings.png" settings_bad_bios.png

# 2. A "#" key from the launcher to the game: captured for A and for the Fullscreen hotkey, both
#    are refused with a notice and the files keep their keys; the next launcher start shows the
#    same bindings and the game reads both files without an unknown key name.
# The launcher runs are the probe's (the game's launcher road, with the text log); the game is
# the program itself, started in the same folder.
dir=$(fresh hash "$probe")
cp "$game" "$dir/"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts" \
  LNG_SCRIPT="view:controller;wait:3;capbtn:4;key:Keypad #;wait:3;shot:$dir/controller.png;key:Escape;wait:2;view:settings;caphk:0;key:#;wait:3;key:Escape;wait:2;quit" \
  ./gbavantro-launch-probe >out 2>err)
keep_shot "$dir/controller.png" controller_refused_key.png
grep -q "^= Keypad # cannot be stored (a # starts a comment in the settings files): press another key.$" "$dir/texts" ||
  fail "hash: no notice for Keypad #"
grep -q "^= # cannot be stored (a # starts a comment in the settings files): press another key.$" "$dir/texts" ||
  fail "hash: no notice for #"
grep -qE "^a *= X$" "$dir/keybinds.ini" || fail "hash: keybinds.ini a: $(grep '^a ' "$dir/keybinds.ini")"
grep -q "#" <(grep -v '^#' "$dir/keybinds.ini") && fail "hash: a '#' was written to keybinds.ini"
[ ! -e "$dir/config.ini" ] || ! grep -q "^Fullscreen = .*#" "$dir/config.ini" || fail "hash: Fullscreen = # written"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts2" LNG_SCRIPT="view:controller;wait:3;view:settings;wait:3;quit" \
  ./gbavantro-launch-probe >out2 2>err2)
grep -qxF "= A [ X ] |" "$dir/texts2" || fail "hash: after a restart A is not on X"
grep -A1 -xF "= | Fullscreen" "$dir/texts2" | grep -qxF "= [ Alt+Return ]" ||
  fail "hash: after a restart Fullscreen is not on Alt+Return"
(cd "$dir" && ./VelocariaVantro --rom "$demo" --bios "$bios" --save game.sav --window --frames 2 >game.out 2>game.err)
grep -q "unknown key name" "$dir/game.err" && fail "hash: the game: $(grep 'unknown key name' "$dir/game.err")"
grep -q "frames_presented=2" "$dir/game.out" || fail "hash: the game did not run: $(tail -3 "$dir/game.err")"

# 3. A remembered game file whose path is too long for the launcher's fields: the window says so.
dir=$(fresh long "$probe")
deep="$dir/$(printf 'a-folder-with-a-rather-long-name-%02d/' $(seq 1 16))"
mkdir -p "$deep" && cp "$demo" "$deep/velocaria.gba"
echo "$deep/velocaria.gba" >"$dir/rom.cfg" && echo "$bios" >"$dir/bios.cfg"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts" LNG_SCRIPT="wait:5;shot:$dir/dashboard.png;quit" \
  ./gbavantro-launch-probe >out 2>err)
last_frame "$dir/texts" | grep -qxF "= The chosen path is too long." || fail "long: no reason in the window"
keep_shot "$dir/dashboard.png" dashboard_long_path.png

# 4. The dashboard with a valid BIOS, for the record.
if [ -n "$shots" ]; then
  dir=$(fresh good "$probe")
  echo "$demo" >"$dir/rom.cfg" && echo "$bios" >"$dir/bios.cfg"
  (cd "$dir" && LNG_SCRIPT="wait:5;shot:$dir/dashboard.png;view:settings;wait:5;shot:$dir/settings.png;quit" \
    ./gbavantro-launch-probe >out 2>err)
  keep_shot "$dir/dashboard.png" dashboard.png
  keep_shot "$dir/settings.png" settings.png
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "launcher finish: all cases passed"
