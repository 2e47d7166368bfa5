#!/usr/bin/env bash
# The game card's pickers in the real window, run inside its own Xvfb:
#   files_e2e.sh <gbavantro-launch-probe> <assets folder> <demo.gba> <bios.bin>
# The launch probe runs in a fresh folder; clicks go through XTEST at the places the text log
# gives ("@ x0 y0 x1 y1 label" lines); a stand-in zenity first on PATH logs its arguments and
# answers each call with the next line of zenity.answers (an empty line cancels).
set -u
probe=$1 assets=$2 demo=$3 bios=$4
export LC_ALL=C.UTF-8
pattern='^Velocaria \(USA\) .+ Launcher$'
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
[ -z "${KEEP_E2E_DIR:-}" ] || echo "kept in $top" >&2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

fresh() {  # fresh <name>: a folder with the probe, assets, our BIOS remembered; prints its path
  mkdir -p "$top/$1/bin"
  cp "$probe" "$top/$1/"
  cp -r "$assets" "$top/$1/assets"
  echo "$bios" >"$top/$1/bios.cfg"
  echo "$top/$1"
}

stand_in_zenity() {  # stand_in_zenity <folder> <answers...>
  cp "$(dirname "$0")/../../../support/stand_in_zenity.sh" "$1/bin/zenity"
  local d=$1; shift
  printf '%s\n' "$@" >"$d/bin/zenity.answers"
}

wait_window() {
  local wid=""
  for _ in $(seq 1 300); do  # a loaded machine maps it late
    wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  echo "$wid"
}

last_frame() {  # the last complete frame of a text log
  awk '/^--- frame/{prev=cur; cur=""; next} {cur=cur $0 "\n"} END{printf "%s", prev}' "$1"
}

centre() {  # centre <log> <label> [nth]: "x y" of the nth rectangle of label in the last frame
  last_frame "$1" | awk -v want="$2" -v nth="${3:-1}" '
    /^@ / { label=$0; sub(/^@ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", label)
            if (label == want && ++seen == nth) { printf "%d %d\n", ($2 + $4) / 2, ($3 + $5) / 2; exit } }'
}

# frames, after_frames: the running probe followed by its text log's frames.
. "$(dirname "$0")/../../../support/text_log_frames.sh"

click() {  # click <window> <x y>: the click, then a few frames of the running probe
  [ -n "$2" ] || return 1
  xdotool mousemove --window "$1" $2 click 1
  after_frames "$dir/texts" 4
}

shows() { last_frame "$1" | grep -qF -- "$2"; }

shows_soon() {  # shows_soon <log> <text>: within a hang guard, while the probe runs
  for _ in $(seq 1 600); do
    shows "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}

calls_reach() {  # calls_reach <n>: the stand-in zenity has been called n times
  for _ in $(seq 1 600); do
    [ "$(cat "$dir/bin/zenity.count" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

start_probe() {  # start_probe <folder> <PATH>: runs the probe in the background; sets pid and wid
  (cd "$1" && PATH="$2" GBAVANTRO_TEST_TEXT_LOG="$1/texts" ./gbavantro-launch-probe >out 2>err) &
  pid=$!
  wid=$(wait_window)
  after_frames "$1/texts" 3
}

stop_probe() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }

# 1. The desktop picker: its arguments, a ROM taken, a refused type and a cancel changing nothing.
dir=$(fresh zenity)
stand_in_zenity "$dir" "$demo" "$dir/x.txt" "warned" ""
echo text >"$dir/x.txt"
start_probe "$dir" "$dir/bin:$PATH"
if [ -z "$wid" ]; then
  fail "zenity: no window"
else
  shows_soon "$dir/texts" "No ROM loaded" || fail "zenity: not empty at start"
  click "$wid" "$(centre "$dir/texts" "Browse For")" || fail "zenity: no Browse For"
  calls_reach 1
  args=$(sed -n '1,/^--$/p' "$dir/bin/zenity.args")
  for a in --file-selection "--title=Select ROM" "--file-filter=Game Boy Advance ROM (.gba) | *.gba *.agb *.bin"; do
    grep -qxF -- "$a" <<<"$args" || fail "zenity: argument $a missing from [$args]"
  done
  shows_soon "$dir/texts" "ROM verified" || fail "zenity: demo not verified"
  shows_soon "$dir/texts" "File | demo.gba" || fail "zenity: demo not the file"
  click "$wid" "$(centre "$dir/texts" "Browse For")"
  calls_reach 3
  grep -qx -- "--warning" "$dir/bin/zenity.args" || fail "zenity: x.txt not warned about"
  click "$wid" "$(centre "$dir/texts" "Browse For")"
  calls_reach 4 || fail "zenity: $(cat "$dir/bin/zenity.count") calls"
  after_frames "$dir/texts" 4
  shows "$dir/texts" "ROM verified" && shows "$dir/texts" "File | demo.gba" || fail "zenity: refusal or cancel changed the ROM"
fi
stop_probe

# 2. No zenity: the built-in browser; a typed path and "Use selected file" take the fixture,
#    Cancel keeps it. Driven by the launcher's own script player (its text events type the
#    path, at most 31 bytes each) at places earlier runs logged: the layout is fixed.
dir=$(fresh builtin)
cp "$demo" "$dir/fixture.gba"
script_run() {  # script_run <log> <script>
  (cd "$dir" && PATH="$dir/bin" GBAVANTRO_TEST_TEXT_LOG="$dir/$1" LNG_SCRIPT="$2" ./gbavantro-launch-probe >"$dir/$1.out" \
    2>"$dir/$1.err")
}
chunks() {  # the text in "text:" commands of at most 31 bytes
  local t=$1 out=""
  while [ -n "$t" ]; do out="$out;text:${t:0:31}"; t=${t:31}; done
  echo "${out#;}"
}
xy() { centre "$dir/$1" "$2" "${3:-1}" | tr ' ' ','; }
script_run look.txt "wait:3;quit"
shows "$dir/look.txt" "Browse For ROM (built-in)" || fail "builtin: no built-in button"
shows "$dir/look.txt" "No desktop file picker (zenity/kdialog) found." || fail "builtin: no note"
browse=$(xy look.txt "Browse For") builtin=$(xy look.txt "Browse For" 2)
script_run open.txt "wait:3;click:$browse;wait:3;quit"
shows "$dir/open.txt" "Built-in browser (no desktop file-picker service required)" || fail "builtin: browser not open"
use=$(xy open.txt "Use selected file") cancel=$(xy open.txt "Cancel")
if [ -n "$browse" ] && [ -n "$builtin" ] && [ -n "$use" ] && [ -n "$cancel" ]; then
  script_run pick.txt "wait:3;click:$browse;wait:3;$(chunks "$dir/fixture.gba");wait:2;click:$use;wait:3;quit"
  shows "$dir/pick.txt" "File | fixture.gba" || fail "builtin: fixture not taken"
  echo "$dir/fixture.gba" >"$dir/rom.cfg"
  script_run cancel.txt "wait:3;click:$builtin;wait:3;click:$cancel;wait:3;quit"
  grep -qF "File { $dir/fixture.gba }" "$dir/cancel.txt" || fail "builtin: the game file is not preselected"
  shows "$dir/cancel.txt" "Built-in browser" && fail "builtin: Cancel did not close"
  shows "$dir/cancel.txt" "File | fixture.gba" || fail "builtin: Cancel changed the ROM"
else
  fail "builtin: places [$browse] [$builtin] [$use] [$cancel]"
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "files e2e: all cases passed"
