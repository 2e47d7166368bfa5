#!/usr/bin/env bash
# The launcher window end to end, run inside its own Xvfb (1280x1024x24, Mesa):
#   launcher_window_e2e.sh <VelocariaVantro> <gbavantro-launch-probe> <gbavantro-launcher-host>
#                          <assets folder> <demo.gba> <bios.bin>
# Each case copies a program and assets/ into a fresh folder. Keys and clicks go through XTEST.
set -u
# Each display server is our own with_xvfb.sh: it picks a free display itself, so runs side by
# side never share one.
with_xvfb="$(cd "$(dirname "$0")/../support" && pwd)/with_xvfb.sh"
game=$1 probe=$2 host=$3 assets=$4 demo=$5 bios=$6
export LC_ALL=C.UTF-8
title="Velocaria (USA) — Launcher"
# xdotool matches names as extended regular expressions against the window's legacy name, where
# the em dash does not survive: the search pattern stands in for it, and getwindowname (which
# reads the UTF-8 name) must then give the exact title.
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

wait_window() {  # prints the launcher window's id once it is mapped (a loaded machine may take long)
  local wid=""
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    [ -n "$wid" ] && [ "$(xdotool getwindowname "$wid")" = "$title" ] && break
    wid=""
    sleep 0.1
  done
  echo "$wid"
}

drawn() {  # drawn <folder>: waits for the first frame of a launcher started with LNG_BOOT_TIMING=1
  # A loaded machine takes seconds from the mapped window to its first frame; a hang guard.
  for _ in $(seq 1 600); do
    grep -q 'vui:first_swap' "$1/err" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.5
}

end_probe() {  # end_probe <pid>: a smoke run that has shown what the test looked at
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

pixel() {  # pixel <png> <x> <y>: "r g b"
  convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

darker_rows() {  # rows 850..870 at x 500 whose blue is 2 or more below both neighbours
  local prev="" cur="" y v
  local -a b
  for y in $(seq 849 871); do b[$y]=$(pixel "$1" 500 "$y" | cut -d' ' -f3); done
  for y in $(seq 850 870); do
    v=${b[$y]}
    [ $((b[y - 1] - v)) -ge 2 ] && [ $((b[y + 1] - v)) -ge 2 ] && echo "$y"
  done
}

near() {  # near "r g b" r g b: each channel within 2
  set -- $1 "$2" "$3" "$4"
  [ $(( ($1-$4)*($1-$4) <= 4 && ($2-$5)*($2-$5) <= 4 && ($3-$6)*($3-$6) <= 4 )) = 1 ]
}

# PLAY's centre and the skip checkbox in window coordinates at the launcher's 1100 x 880: the
# footer row is 46 px high, 92 px above the content's bottom edge (880 - 24 padding).
play_x=971 play_y=819 skip_x=37 skip_y=819

# 1. Three smoke frames: exit 0, the emoji line once with the shipped flag sheet, no imgui.ini or
#    config.ini, and the boot-timing marks in their order. Without the sheet: the fallback line
#    once and flags from the provider.
dir=$(fresh smoke "$game")
(cd "$dir" && LNG_SMOKE_FRAMES=3 LNG_BOOT_TIMING=1 ./VelocariaVantro >out 2>err; echo $? >rc)
[ "$(cat "$dir/rc")" = 0 ] || fail "smoke: exit $(cat "$dir/rc")"
grep -qF '[vui] no flag sheet' "$dir/err" && fail "smoke: flag sheet not loaded"
[ "$(grep -cE '^\[vui\] color emoji backend: [a-z0-9_-]+; flags: bundled sheet$' "$dir/err")" = 1 ] || fail "smoke: emoji line"
for f in imgui.ini config.ini; do [ ! -e "$dir/$f" ] || fail "smoke: $f written"; done
marks=$(sed -n 's/^\[boot-timing\].*  \(vui:[a-z_+:]*\)$/\1/p' "$dir/err" | grep -v platform_open | tr '\n' ' ')
expected="vui:run_window:enter vui:model+binds_ready vui:backend_run:begin vui:imgui_gl_ready vui:textures_loaded \
vui:fonts_built vui:first_swap vui:action_requested vui:input_closed vui:backend_closed vui:platform_closed "
[ "$marks" = "$expected" ] || fail "smoke: marks [$marks]"
rm "$dir/assets/img/flags.png"
(cd "$dir" && LNG_SMOKE_FRAMES=3 ./VelocariaVantro >out2 2>err2)
[ "$(grep -cxF '[vui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider' "$dir/err2")" = 1 ] ||
  fail "smoke: flag sheet line"
[ "$(grep -cE '^\[vui\] color emoji backend: [a-z0-9_-]+; flags: provider$' "$dir/err2")" = 1 ] || fail "smoke: emoji line without sheet"

# 2. The host: exactly three frames drawn, closed (1); 15 characters in a 16-byte buffer after
#    Play; RESUME and QUIT GAME in game; Restore Defaults with its modal; the credits text.
dir=$(fresh host "$host")
run_host() {  # run_host <log> <env...> -- <args...>
  local log=$1; shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  (cd "$dir" && env GBAVANTRO_TEST_TEXT_LOG="$dir/$log" "${envs[@]}" ./gbavantro-launcher-host "$@" >"$dir/$log.out" 2>"$dir/$log.err")
}
run_host smoke.txt LNG_SMOKE_FRAMES=3 -- null
grep -qx "result=1" "$dir/smoke.txt.out" || fail "host null: $(cat "$dir/smoke.txt.out")"
[ "$(grep -c '^--- frame' "$dir/smoke.txt")" = 3 ] || fail "host null: $(grep -c '^--- frame' "$dir/smoke.txt") frames"
long="$dir/a-rather-long-folder-name/velocaria.gba"
mkdir -p "$(dirname "$long")" && cp "$demo" "$long"
run_host out16.txt "LNG_SCRIPT=wait:2;key:BackSpace;wait:2;key:space;wait:30" -- null "$long" 16
grep -qx "result=0" "$dir/out16.txt.out" || fail "host out16: $(cat "$dir/out16.txt.out")"
grep -qxF "out=[${long:0:15}]" "$dir/out16.txt.out" || fail "host out16: $(grep out= "$dir/out16.txt.out")"
run_host ingame.txt LNG_SMOKE_FRAMES=3 -- in-game
grep -qx RESUME "$dir/ingame.txt" && grep -qx "QUIT GAME" "$dir/ingame.txt" || fail "host in-game: no RESUME / QUIT GAME"
grep -qx "result=0" "$dir/ingame.txt.out" || fail "host in-game closed: $(head -1 "$dir/ingame.txt.out")"
run_host defaults.txt "LNG_SCRIPT=view:settings;wait:2;click:99,818;wait:3;quit" -- defaults
grep -qx "Restore Defaults" "$dir/defaults.txt" || fail "host defaults: no Restore Defaults"
grep -qxF "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save states are not changed." \
  "$dir/defaults.txt" || fail "host defaults: modal not opened"
run_host credits.txt "LNG_SCRIPT=view:credits;wait:2;quit" -- glue
grep -qxF "Credits have not been supplied for this title." "$dir/credits.txt" || fail "host credits"

# 3. The window by its title, its size and colours; the null host's scanlines.
dir=$(fresh look "$probe")
(cd "$dir" && LNG_BOOT_TIMING=1 LNG_SMOKE_FRAMES=3600 exec ./gbavantro-launch-probe >out 2>err) &
pid=$!
wid=$(wait_window)
if [ -z "$wid" ]; then
  fail "look: no window titled $title"
else
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')
  [ "$geometry" = 1100x880 ] || fail "look: geometry $geometry"
  drawn "$dir"
  import -window "$wid" "$dir/shot.png"
  near "$(pixel "$dir/shot.png" 0 879)" 12 11 23 || fail "look: bottom-left $(pixel "$dir/shot.png" 0 879)"
  [ -z "$(darker_rows "$dir/shot.png")" ] || fail "look: a row pattern without scanlines"
fi
end_probe $pid
dir=$(fresh scan "$host")
(cd "$dir" && LNG_BOOT_TIMING=1 LNG_SMOKE_FRAMES=3600 exec ./gbavantro-launcher-host null >out 2>err) &
pid=$!
wid=$(wait_window)
if [ -n "$wid" ]; then
  drawn "$dir"
  import -window "$wid" "$dir/shot.png"
  dark=$(darker_rows "$dir/shot.png")
  set -- $dark
  [ $# -ge 3 ] && [ $(($2 - $1)) = 3 ] && [ $(($3 - $2)) = 3 ] || fail "scan: darker rows [$dark] are not period 3"
else
  fail "scan: no window"
fi
end_probe $pid

# 4. PLAY from the keyboard (BackSpace, then space) with the demo and our BIOS remembered.
play_probe() {  # play_probe <folder> <keys...>: runs the probe and drives its window
  local d=$1; shift
  local p w attempt
  # A display connection refused at start-up (seen once on a loaded machine) gets one more try.
  for attempt in 1 2; do
    (cd "$d" && LNG_BOOT_TIMING=1 ./gbavantro-launch-probe >out 2>err; echo $? >rc) &
    p=$!
    w=$(wait_window)
    [ -n "$w" ] && break
    kill $p 2>/dev/null
    wait $p
    grep -q "SDL_Init failed" "$d/err" 2>/dev/null || break
  done
  [ -n "$w" ] || { fail "$d: no window ($(tail -3 "$d/err" 2>/dev/null | tr '\n' ' '))"; return; }
  drawn "$d"
  for step in "$@"; do
    case $step in
      click:*) xdotool mousemove --window "$w" ${step#click:} click 1 ;;
      *) xdotool key --window "$w" "$step" ;;
    esac
    sleep 0.4
  done
  wait $p
}
dir=$(fresh play "$probe")
echo "$demo" >"$dir/rom.cfg" && echo "$bios" >"$dir/bios.cfg"
play_probe "$dir" BackSpace space
# The launcher's choices come first, right after the program's name.
sed -n '/gbavantro-launch-probe$/,$p' "$dir/out" | sed -n 2,13p | tr '\n' ' ' |
  grep -qxF -- "--rom $demo --bios $bios --scale 3 --volume 100 --linear-filter 0 --screen raw " ||
  fail "play: $(tr '\n' ' ' <"$dir/out")"
[ "$(grep '^\[' "$dir/config.ini" | tail -1)" = "[Launcher]" ] || fail "play: config.ini sections"

# 5. Skip launcher on boot, Skip on Boot, PLAY: stored, and the next start opens no window.
dir=$(fresh skip "$probe")
echo "$demo" >"$dir/rom.cfg" && echo "$bios" >"$dir/bios.cfg"
play_probe "$dir" "click:$skip_x $skip_y" Right space "click:$play_x $play_y"
grep -qx "skip_launcher = 1" "$dir/config.ini" || fail "skip: $(grep skip_launcher "$dir/config.ini")"
(cd "$dir" && timeout 20 ./gbavantro-launch-probe >out2 2>err2)
grep -q '^\[launcher\]\|^\[vui\]' "$dir/err2" && fail "skip: a window opened on the next start"
grep -qxF -- "--rom" "$dir/out2" || fail "skip: next start did not run the game"

# 6. No BIOS: PLAY disabled, its hover names the BIOS (a BIOS that does not verify: the
#    launcher_finish window test).
dir=$(fresh nobios "$probe")
echo "$demo" >"$dir/rom.cfg"
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/texts" LNG_SMOKE_FRAMES=3600 exec ./gbavantro-launch-probe >out 2>err) &
pid=$!
wid=$(wait_window)
[ -n "$wid" ] && xdotool mousemove --window "$wid" $play_x $play_y
for _ in $(seq 1 200); do
  grep -qxF "Select a valid BIOS first (or Use OpenBIOS when this build allows it)." "$dir/texts" 2>/dev/null && break
  sleep 0.1
done
end_probe $pid
grep -qxF "Select a valid BIOS first (or Use OpenBIOS when this build allows it)." "$dir/texts" || fail "nobios: no tooltip"

# 7. Twice the scale on a 2400x2000 screen: a click at twice PLAY's position presses it.
dir=$(fresh scale "$probe")
echo "$demo" >"$dir/rom.cfg" && echo "$bios" >"$dir/bios.cfg"
cat >"$dir/drive.sh" <<DRIVE
#!/usr/bin/env bash
cd "$dir"
LNG_BOOT_TIMING=1 LNG_FORCE_SCALE=2 ./gbavantro-launch-probe >out 2>err &
p=\$!
# The click comes once the launcher has drawn its first frame, and the probe gets until its PLAY
# ends it: a loaded machine takes seconds for either. The waits are hang guards.
for _ in \$(seq 1 300); do w=\$(xdotool search --onlyvisible --name '$pattern' | head -1); [ -n "\$w" ] && break; sleep 0.1; done
for _ in \$(seq 1 600); do grep -q 'vui:first_swap' err && break; sleep 0.1; done
sleep 0.5
xdotool mousemove --window "\$w" $((play_x * 2)) $((play_y * 2)) click 1
for _ in \$(seq 1 300); do kill -0 \$p 2>/dev/null || break; sleep 0.1; done
kill \$p 2>/dev/null
wait \$p
DRIVE
chmod +x "$dir/drive.sh"
"$with_xvfb" -s "-screen 0 2400x2000x24" "$dir/drive.sh"
grep -qxF -- "--rom" "$dir/out" || fail "scale: PLAY not pressed ($(head -3 "$dir/err"))"

# 8. Scripted captures: a hotkey, a modifier alone then Escape, a button.
dir=$(fresh captures "$game")
(cd "$dir" && LNG_SCRIPT="caphk:0;key:F11;wait:2;quit" ./VelocariaVantro >/dev/null 2>err)
sed -n '/^\[KeyMap\]/,/^\[/p' "$dir/config.ini" | grep -qx "Fullscreen = F11" || fail "caphk F11"
cp "$dir/config.ini" "$dir/before.ini"
(cd "$dir" && LNG_SCRIPT="caphk:0;key:Left Shift;key:Escape;wait:1;quit" ./VelocariaVantro >/dev/null 2>err)
cmp -s "$dir/config.ini" "$dir/before.ini" || fail "caphk Shift: config.ini changed"
(cd "$dir" && LNG_SCRIPT="capbtn:4;key:X;wait:2;quit" ./VelocariaVantro >/dev/null 2>err)
grep -qE "^a *= X$" "$dir/keybinds.ini" || fail "capbtn X: $(grep '^a ' "$dir/keybinds.ini")"
# X is A's key already: a second key shows that the capture binds.
(cd "$dir" && LNG_SCRIPT="capbtn:4;key:Q;wait:2;quit" ./VelocariaVantro >/dev/null 2>err)
grep -qE "^a *= Q$" "$dir/keybinds.ini" || fail "capbtn Q: $(grep '^a ' "$dir/keybinds.ini")"

# 9. The picker self-test with a stand-in zenity, and no display at all.
dir=$(fresh picker "$probe")
mkdir -p "$dir/bin" && printf '#!/bin/sh\necho /tmp/picked.gba\n' >"$dir/bin/zenity" && chmod +x "$dir/bin/zenity"
(cd "$dir" && PATH="$dir/bin:$PATH" VANTRO_UI_PICKER_SELFTEST=1 ./gbavantro-launch-probe >out 2>err; echo $? >rc)
[ "$(grep -c '^\[picker-selftest\]' "$dir/out")" = 3 ] || fail "picker: $(cat "$dir/out")"
grep -qxF "[velocaria] Retail BIOS required: select it in the launcher or pass --bios." "$dir/err" || fail "picker: $(cat "$dir/err")"
grep -q '^\[launcher\] SDL runtime' "$dir/err" && fail "picker: a window opened"
(cd "$dir" && env -u DISPLAY SDL_VIDEODRIVER=x11 ./gbavantro-launch-probe >out2 2>err2)
grep -q '^\[launcher\]' "$dir/err2" && fail "no display: the launcher was tried: $(cat "$dir/err2")"
grep -qxF "[velocaria] Retail BIOS required: pass --bios." "$dir/err2" || fail "no display: refusal $(cat "$dir/err2")"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "launcher window: all cases passed"
