#!/usr/bin/env bash
# Views this program's profile leaves off, in the real window of the launcher host, run inside
# its own Xvfb:
#   files_host_e2e.sh <gbavantro-launcher-host> <assets folder>
# The files-psx variant gives the PlayStation profile with a fake disc identification and card
# inspection; files-password the save row with a password row. Screens are read from the text
# log; clicks come from the launcher's own script player at places an earlier run logged.
set -u
host=$1 assets=$2
export LC_ALL=C.UTF-8
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
[ -z "${KEEP_E2E_DIR:-}" ] || echo "kept in $top" >&2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
dir="$top/host"
mkdir -p "$dir/bin" "$dir/cards"
cp "$host" "$dir/"
cp -r "$assets" "$dir/assets"
echo "not really a disc" >"$dir/disc.cue"

run() {  # run <log> <env...> -- <args...>
  local log=$1; shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  (cd "$dir" && env GBAVANTRO_TEST_TEXT_LOG="$dir/$log" "${envs[@]}" ./gbavantro-launcher-host "$@" >"$dir/$log.out" 2>"$dir/$log.err")
}

last_frame() { awk '/^--- frame/{prev=cur; cur=""; next} {cur=cur $0 "\n"} END{printf "%s", prev}' "$1"; }
shows() { last_frame "$dir/$1" | grep -qF -- "$2"; }  # table cells are joined by " | "
rects() {  # rects <log> <label>: "x0 y0 x1 y1" of each rectangle of label in the last frame
  last_frame "$dir/$1" | awk -v want="$2" '
    /^@ / { label=$0; sub(/^@ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", label); if (label == want) print $2, $3, $4, $5 }'
}
dash=$'\xE2\x80\x94'

# 1. No disc: dashes and no marks; the verdict line of every verdict.
run none.txt LNG_SMOKE_FRAMES=4 -- files-psx
shows none.txt "No disc selected" || fail "no disc: verdict line"
for row in "Serial | $dash" "Region | $dash" "ISO header | $dash" "SBI File | $dash"; do
  shows none.txt "$row" || fail "no disc: row [$row]"
done
for v in "0:Disc not recognized" "1:Disc verified" "2:Disc verified (warnings)" "3:Disc verification failed"; do
  run "verdict${v%%:*}.txt" LNG_SMOKE_FRAMES=4 "FILES_DISC=${v%%:*},2,SCUS-00001" -- files-psx "$dir/disc.cue"
  shows "verdict${v%%:*}.txt" "${v#*:}" || fail "verdict ${v%%:*}: $(last_frame "$dir/verdict${v%%:*}.txt" | grep Disc)"
  shows "verdict${v%%:*}.txt" "Serial | SCUS-00001" || fail "verdict ${v%%:*}: serial"
done
run sbi.txt LNG_SMOKE_FRAMES=4 "FILES_DISC=1,5,SCUS-00001" -- files-psx "$dir/disc.cue"
shows sbi.txt "SBI File | N/A" || fail "sbi 5: $(last_frame "$dir/sbi.txt" | grep SBI)"

# 2. A card with blocks 0, 1 and 14 used; the other slot named by its number.
touch "$dir/cards/one.mcd"
run card.txt LNG_SMOKE_FRAMES=4 FILES_CARD=cards/one.mcd FILES_CARD_MASK=16387 -- files-psx
last_frame "$dir/card.txt" | grep -q "^= one.mcd" || fail "card: name"
last_frame "$dir/card.txt" | grep -q "3 / 15" || fail "card: $(last_frame "$dir/card.txt" | grep ' / 15')"
last_frame "$dir/card.txt" | grep -q "Memory Card 2" || fail "card: second slot's name"

# 3. The slots side by side in a wide zone, stacked in a narrow one (screenshots kept with the log).
for size in 1180x880:same 960x880:stacked; do
  run "zone${size%%:*}.txt" "LNG_SCRIPT=size:${size%%:*};wait:4;shot:$dir/zone${size%%:*}.png;wait:1;quit" -- files-psx
  set -- $(rects "zone${size%%:*}.txt" Browse | awk '{print $2}')
  if [ $# != 2 ]; then
    fail "zone ${size%%:*}: $# Browse buttons"
  elif [ "${size#*:}" = same ] && [ "$1" != "$2" ]; then
    fail "zone ${size%%:*}: not side by side ($1 $2)"
  elif [ "${size#*:}" = stacked ] && [ "$1" = "$2" ]; then
    fail "zone ${size%%:*}: not stacked"
  fi
  [ -s "$dir/zone${size%%:*}.png" ] || fail "zone ${size%%:*}: no screenshot"
done

# 4. "New" through the stand-in zenity's save dialog: a blank card, selected.
cat >"$dir/bin/zenity" <<SH
#!/bin/sh
for arg in "\$@"; do printf '%s\n' "\$arg" >> "$dir/bin/zenity.args"; done
echo "$dir/cards/new.mcd"
SH
chmod +x "$dir/bin/zenity"
set -- $(rects zone1180x880.txt Browse | head -1)
if [ $# = 4 ]; then
  # "New" follows "Browse" after the theme's small spacing (8), as wide.
  x=$(( $3 + 8 + ($3 - $1) / 2 )) y=$(( ($2 + $4) / 2 ))
  run new.txt "PATH=$dir/bin:$PATH" "LNG_SCRIPT=size:1180x880;wait:4;click:$x,$y;wait:4;quit" -- files-psx
  grep -qx -- "--save" "$dir/bin/zenity.args" || fail "new: not a save dialog ($(cat "$dir/bin/zenity.args" 2>/dev/null))"
  grep -qx -- "--title=Create new memory card" "$dir/bin/zenity.args" || fail "new: title"
  grep -qxF "memcard_path=[$dir/cards/new.mcd]" "$dir/new.txt.out" || fail "new: $(grep memcard "$dir/new.txt.out")"
  [ "$(stat -c %s "$dir/cards/new.mcd" 2>/dev/null)" = 131072 ] || fail "new: no blank card"
  last_frame "$dir/new.txt" | grep -q "^= new.mcd" || fail "new: card not shown"
fi

# 5. The password row above the save row.
echo "1234-5678-1234" >"$dir/password.txt"
run password.txt LNG_SMOKE_FRAMES=4 -- files-password
last_frame "$dir/password.txt" | grep -q "Track code" || fail "password: label"
last_frame "$dir/password.txt" | grep -q "no save yet" || fail "password: save row"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "files host e2e: all cases passed"
