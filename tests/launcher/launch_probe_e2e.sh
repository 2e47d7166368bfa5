#!/bin/sh
# The launcher road end to end, each case in a fresh folder holding a copy of the program:
#   launch_probe_e2e.sh <gbavantro-launch-probe> <VelocariaVantro> <demo.gba> <bios.bin>
# Runs without a display (DISPLAY unset, SDL_VIDEODRIVER=x11): the launcher window cannot open,
# and the road goes on as after a window failure. The game case has a display and presses PLAY.
set -u
# Each display server is our own with_xvfb.sh: it picks a free display itself, so runs side by
# side never share one.
with_xvfb="$(cd "$(dirname "$0")/../support" && pwd)/with_xvfb.sh"
probe=$1
game=$2
demo=$3
bios=$4
demo_sha1=$(sha1sum "$demo" | cut -d' ' -f1)
failures=0
top=$(mktemp -d)
[ -n "${KEEP_PROBE_DIR:-}" ] || trap 'rm -rf "$top"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# fresh <name>: a new folder with the probe in it; prints its path.
fresh() {
  mkdir -p "$top/$1"
  cp "$probe" "$top/$1/gbavantro-launch-probe"
  echo "$top/$1"
}

# run_probe <folder to start in> <program path as given>: stdout, stderr and exit code in the
# start folder's out, err and rc files.
run_probe() {
  (cd "$1" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$2" >"$1/out" 2>"$1/err"; echo $? >"$1/rc")
}

# 1. Nothing remembered: the BIOS refusal, and no file of the launcher is made.
dir=$(fresh empty)
run_probe "$dir" ./gbavantro-launch-probe
[ "$(cat "$dir/rc")" = 1 ] || fail "no files: exit $(cat "$dir/rc")"
# The window cannot open without a display; the glue goes on to the start-up check.
[ "$(sed 's/^\(\[launcher\] SDL_Init failed: \).*/\1/' "$dir/err")" = "$(printf '%s\n%s' "[launcher] SDL_Init failed: " \
  "[velocaria] Retail BIOS required: select it in the launcher or pass --bios.")" ] ||
  fail "no files: stderr $(cat "$dir/err")"
for f in config.ini rom.cfg bios.cfg; do [ ! -e "$dir/$f" ] || fail "no files: $f created"; done

# 2. Remembered files (rom.cfg with a carriage return), started from the folder and from above.
expected_tail() {
  printf -- '--rom\ndemo.gba\n--bios\n%s\n--rom-sha1\n%s\n--save\nsaves/velocaria_usa.sav\n--window\n' "$bios" "$demo_sha1"
}
dir=$(fresh remembered)
mkdir -p "$dir/bin"
for where in "$dir" "$dir/bin"; do
  cp "$probe" "$where/gbavantro-launch-probe"
  cp "$demo" "$where/demo.gba"
  printf 'demo.gba\r\n' >"$where/rom.cfg"
  printf '%s\n' "$bios" >"$where/bios.cfg"
done
run_probe "$dir" ./gbavantro-launch-probe
[ "$(cat "$dir/rc")" = 0 ] || fail "remembered: exit $(cat "$dir/rc"): $(cat "$dir/err")"
[ "$(tail -n 9 "$dir/out")" = "$(expected_tail)" ] || fail "remembered: vector $(cat "$dir/out")"
run_probe "$dir" bin/gbavantro-launch-probe
[ "$(cat "$dir/rc")" = 0 ] || fail "from above: exit $(cat "$dir/rc"): $(cat "$dir/err")"
[ "$(cat "$dir/out")" = "$(printf 'bin/gbavantro-launch-probe\n'; expected_tail)" ] ||
  fail "from above: vector $(cat "$dir/out")"

# 3. The saved skip: the setting options come before the check's elements; config.ini stays.
dir=$(fresh skip)
cp "$demo" "$dir/demo.gba"
printf 'demo.gba\r\n' >"$dir/rom.cfg"
printf '%s\n' "$bios" >"$dir/bios.cfg"
printf '[Launcher]\nskip_launcher = 1\nscreen = backlit\nfullscreen = 2\n' >"$dir/config.ini"
cp "$dir/config.ini" "$top/config.before"
run_probe "$dir" ./gbavantro-launch-probe
[ "$(cat "$dir/rc")" = 0 ] || fail "skip: exit $(cat "$dir/rc"): $(cat "$dir/err")"
[ "$(cat "$dir/out")" = "$(printf './gbavantro-launch-probe\n--scale\n3\n--volume\n100\n--linear-filter\n0\n--screen\nbacklit\n--fullscreen=2\n'; expected_tail)" ] ||
  fail "skip: vector $(cat "$dir/out")"
cmp -s "$dir/config.ini" "$top/config.before" || fail "skip: config.ini changed"

# 4. The game itself from the same remembered files, under a display server of its own: the
# launcher's PLAY (BackSpace moves focus to it, space presses it) starts it on the translated
# code and SIGTERM ends it cleanly.
dir="$top/game"
mkdir -p "$dir"
cp "$game" "$dir/VelocariaVantro"
cp "$demo" "$dir/demo.gba"
printf 'demo.gba\r\n' >"$dir/rom.cfg"
printf '%s\n' "$bios" >"$dir/bios.cfg"
(cd "$dir" && SDL_AUDIODRIVER=dummy LNG_SCRIPT="wait:3;key:BackSpace;wait:2;key:space" "$with_xvfb" \
  sh -c './VelocariaVantro >out 2>err & echo $! >pid; wait $!; echo $? >rc') &
runner=$!
for _ in $(seq 1 100); do [ -s "$dir/pid" ] && break; sleep 0.1; done
sleep 4
kill -TERM "$(cat "$dir/pid")" 2>/dev/null || fail "game: not running after start: $(cat "$dir/err")"
wait "$runner"
[ "$(cat "$dir/rc" 2>/dev/null)" = 0 ] || fail "game: exit $(cat "$dir/rc" 2>/dev/null): $(cat "$dir/err")"
grep -q 'cpu_backend=static-recompiled' "$dir/err" || fail "game: no translated start: $(cat "$dir/err")"
if grep -q '^\[velocaria\]\|running fully interpreted' "$dir/err"; then fail "game: refused or interpreted: $(cat "$dir/err")"; fi
grep -q 'final_pc=0x' "$dir/out" || fail "game: no final state: $(cat "$dir/out")"

[ "$failures" = 0 ] || exit 1
echo "launch probe: all cases passed"
