#!/usr/bin/env bash
# The setup views through the real launcher window, run inside its own Xvfb:
#   setup_host_e2e.sh <gbavantro-launcher-host> <gbavantro-launch-probe> <assets folder> <demo.gba>
#                     <the BIOS the host's family was translated from>
# Each case runs in a fresh folder with a copy of the program and assets/, its texts logged
# (GBAVANTRO_TEST_TEXT_LOG) and driven by the launcher's own script player (LNG_SCRIPT).
set -u
host=$1 probe=$2 assets=$3 demo=$4 bios=$5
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

run_host() {  # run_host <dir> <log> <env...> -- <args...>
  local d=$1 log=$2; shift 2
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  (cd "$d" && env GBAVANTRO_TEST_TEXT_LOG="$d/$log" "${envs[@]}" ./gbavantro-launcher-host "$@" >"$d/$log.out" 2>"$d/$log.err")
}

has() { grep -qxF -- "$2" "$1"; }  # has <log> <line>

centre_of() {  # centre_of <log> <label> [dx]: "x,y" of the last frame's item with that label
  awk -v label="$2" -v dx="${3:-0}" '
    substr($0, 1, 2) == "@ " { split($0, f, " "); rest = $0; for (i = 1; i <= 5; i++) sub(/^[^ ]* /, "", rest)
      if (rest == label) { x = int((f[2] + f[4]) / 2) + dx; y = int((f[3] + f[5]) / 2); found = 1 } }
    END { if (found) print x "," y }' "$1"
}

right_of() {  # right_of <log> <label> <dx>: "x,y" dx pixels right of the item's right edge
  awk -v label="$2" -v dx="$3" '
    substr($0, 1, 2) == "@ " { split($0, f, " "); rest = $0; for (i = 1; i <= 5; i++) sub(/^[^ ]* /, "", rest)
      if (rest == label) { x = int(f[4]) + dx; y = int((f[3] + f[5]) / 2); found = 1 } }
    END { if (found) print x "," y }' "$1"
}

# 1. A normal run never shows the wizard; the views this profile switches off, forced by script,
#    show the header without PLAY.
dir=$(fresh normal "$host")
run_host "$dir" glue.txt LNG_SMOKE_FRAMES=3 -- glue
grep -qx "result=1" "$dir/glue.txt.out" || fail "normal: $(cat "$dir/glue.txt.out")"
! grep -qxF "Setup required" "$dir/glue.txt" || fail "normal: Setup required logged"
dir=$(fresh probe "$probe")
(cd "$dir" && GBAVANTRO_TEST_TEXT_LOG="$dir/probe.txt" \
  LNG_SCRIPT="view:netplay;wait:2;view:lobby;wait:2;view:netplay_mode;wait:2;quit" \
  ./gbavantro-launch-probe >out 2>err; echo $? >rc)
[ "$(cat "$dir/rc")" = 0 ] || fail "probe: exit $(cat "$dir/rc"): $(cat "$dir/err")"
for text in "Setup required" "ROM PATCH" "SIGN IN"; do
  ! grep -qxF "$text" "$dir/probe.txt" || fail "probe: $text logged"
done
# The dashboard's first frame has PLAY; the forced views never do.
[ "$(awk '/^--- frame/ { n++ } n > 2 && $0 == "PLAY"' "$dir/probe.txt" | wc -l)" = 0 ] || fail "probe: PLAY in a netplay view"

# 2. The SUPER NINTENDO settings file: tokens load, an out-of-range scale is ignored, and a run
#    that changes nothing leaves the file byte for byte.
dir=$(fresh snes "$host")
printf '[graphics]\nVSync = false\nDisplayAspect = SquarePixels\nWindowScale = 9\n[Sound]\nAudioFreq = 32000\n' >"$dir/config.ini"
cp "$dir/config.ini" "$dir/config.before"
run_host "$dir" snes.txt LNG_SMOKE_FRAMES=3 -- snes
for line in vsync_mode=2 aspect_index=1 sample_rate=32000; do
  grep -qx "$line" "$dir/snes.txt.out" || fail "snes: no $line in $(tr '\n' ' ' <"$dir/snes.txt.out")"
done
grep -qx "scale=9" "$dir/snes.txt.out" && fail "snes: WindowScale = 9 taken"
cmp -s "$dir/config.ini" "$dir/config.before" || fail "snes: config.ini changed: $(cat "$dir/config.ini")"
# Opened from a running game, the block it handed over is not read over from the file.
run_host "$dir" snes_in_game.txt LNG_SMOKE_FRAMES=3 GBAVANTRO_HOST_IN_GAME=1 -- snes
grep -qx "vsync_mode=2" "$dir/snes_in_game.txt.out" && fail "snes in game: the file was read"
grep -qx "result=0" "$dir/snes_in_game.txt.out" || fail "snes in game: $(head -1 "$dir/snes_in_game.txt.out")"
cmp -s "$dir/config.ini" "$dir/config.before" || fail "snes in game: config.ini changed"

# 3. Each kind of system has its heading and step texts (a build still to generate: "Setup
#    required"); a PlayStation track image warns.
dir=$(fresh kinds "$host")
cp "$demo" "$dir/track.BIN"
kind_case() {  # kind_case <name> <system name> <game or ""> <expected line>...
  local name=$1 system=$2 game=$3; shift 3
  run_host "$dir" "$name.txt" LNG_SMOKE_FRAMES=4 GBAVANTRO_HOST_SYSTEM="$system" GBAVANTRO_HOST_REQUIRES_BUILD=1 \
    -- setup ${game:+"$game"}
  has "$dir/$name.txt" "Setup required" || fail "$name: no Setup required"
  for line in "$@"; do has "$dir/$name.txt" "$line" || fail "$name: no [$line]"; done
}
kind_case playstation "Sony PlayStation" "$dir/track.BIN" "1. PlayStation BIOS (optional)" "Open redumper" \
  "%s needs a %s to launch. You must legally own the dumps." \
  "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are handled correctly."
kind_case psx psx "" "1. PlayStation BIOS (optional)" "Open redumper"
has "$dir/psx.txt" "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are handled correctly." &&
  fail "psx: track-image warning without a game file"
kind_case gba "Handheld GBA" "" "1. GBA BIOS (required)" "Select your verified Game Boy Advance ROM (.gba)." \
  "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below (you must legally own these dumps)."
# The GBA BIOS help names the start of the digest the linked family expects.
hint=$(sha1sum "$bios" | cut -c1-8)
grep -q "^= Browse for your gba_bios.bin dump (16 KB, SHA-1 $hint… — dumped from a Game Boy Advance)" "$dir/gba.txt" ||
  fail "gba: no digest hint $hint"
kind_case other "" "" "1. BIOS" "Select your game ROM file." "Browse for a BIOS image required by this console." \
  "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally own these dumps)."

# 4. A fake job: the progress modal until it ends, then (the build being required) the wizard
#    closes by itself. The button's place comes from a first run's log.
dir=$(fresh job "$host")
cp "$demo" "$dir/game.gba"
job_env=(GBAVANTRO_HOST_SYSTEM="Handheld GBA" GBAVANTRO_HOST_REQUIRES_BUILD=1)
run_host "$dir" look.txt LNG_SMOKE_FRAMES=4 "${job_env[@]}" -- setup "$dir/game.gba"
at=$(centre_of "$dir/look.txt" "Convert raw dump…")
if [ -z "$at" ]; then
  fail "job: no Convert raw dump… button"
else
  run_host "$dir" job.txt "LNG_SCRIPT=wait:4;click:$at;wait:200;quit" "${job_env[@]}" -- setup "$dir/game.gba"
  grep -qx "job_calls=1" "$dir/job.txt.out" || fail "job: $(cat "$dir/job.txt.out")"
  grep -qxF "prepare [$dir/game.gba]" "$dir/job.txt.out" || fail "job: prepare call $(grep prepare "$dir/job.txt.out")"
  # Per frame: W = the wizard, P = the progress modal, - = neither. The frame that takes the
  # finished job draws the wizard once, which then finishes setup by itself.
  frames=$(awk '/^--- frame/ { if (n++) printf "%s", s; s = "-" }
    $0 == "Setup required" { s = "W" }
    $0 == "Please wait — %s is working. Do not close this window." { s = "P" }
    END { printf "%s\n", s }' "$dir/job.txt")
  [[ $frames =~ ^W+P{10,}W?-+$ ]] || fail "job: frames $frames"
fi

# 5. Quit ends the launcher (closed), beside the finish button (the build exists: confirm only).
run_host "$dir" look2.txt LNG_SMOKE_FRAMES=4 GBAVANTRO_HOST_SYSTEM="Handheld GBA" -- setup "$dir/game.gba"
at=$(right_of "$dir/look2.txt" "Confirm BIOS and %s" 18)
if [ -z "$at" ]; then
  fail "quit: no Confirm BIOS and %s button"
else
  run_host "$dir" quit.txt "LNG_SCRIPT=wait:4;click:$at;wait:300" GBAVANTRO_HOST_SYSTEM="Handheld GBA" -- setup "$dir/game.gba"
  grep -qx "result=1" "$dir/quit.txt.out" || fail "quit: $(head -1 "$dir/quit.txt.out")"
  [ "$(grep -c '^--- frame' "$dir/quit.txt")" -lt 100 ] || fail "quit: the launcher did not close"
fi

[ "$failures" = 0 ] && echo "setup host e2e: all cases passed"
exit $((failures > 0))
