#!/usr/bin/env bash
# Picks of files from outside in the real window, run inside its own Xvfb:
#   outside_picks_e2e.sh <gbavantro-launch-probe> <gbavantro-launcher-host> <assets folder> <demo.gba> <bios.bin>
# A 900 MB pick is hashed while the window keeps drawing (frame times from the text log's frame
# log), a later pick supersedes it, quitting mid-hash ends at once; a zenity that cannot show its
# dialog leads to the built-in browser while a cancel stays a cancel; "New" on an existing memory
# card asks before replacing it. Clicks come from the launcher's own script player at places an
# earlier run logged; stand-ins for zenity come first on PATH.
set -u
probe=$1 host=$2 assets=$3 demo=$4 bios=$5
export LC_ALL=C.UTF-8
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
[ -z "${KEEP_E2E_DIR:-}" ] || echo "kept in $top" >&2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

fresh() {  # fresh <name> <executable>: a folder with it, the assets and our BIOS remembered
  mkdir -p "$top/$1/bin"
  cp "$2" "$top/$1/"
  cp -r "$assets" "$top/$1/assets"
  echo "$bios" >"$top/$1/bios.cfg"
  echo "$top/$1"
}

answering_zenity() {  # answering_zenity <folder> <answers...>: one answer per call, then cancel
  cp "$(dirname "$0")/../../../support/stand_in_zenity.sh" "$1/bin/zenity"
  local d=$1; shift
  printf '%s\n' "$@" >"$d/bin/zenity.answers"
}

last_frame() { awk '/^--- frame/{prev=cur; cur=""; next} {cur=cur $0 "\n"} END{printf "%s", prev}' "$1"; }
shows() { last_frame "$1" | grep -qF -- "$2"; }
first_frame_with() {  # first_frame_with <log> <rendered text>: the frame's number, or nothing
  awk -v want="$2" '/^--- frame/{f=$3} index($0, "= " want) == 1 {print f; exit}' "$1" 2>/dev/null
}
xy() {  # xy <log> <label>: "x,y" of the label's first rectangle in the last frame
  last_frame "$1" | awk -v want="$2" '
    /^@ / { label=$0; sub(/^@ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", label)
            if (label == want) { printf "%d,%d\n", ($2 + $4) / 2, ($3 + $5) / 2; exit } }'
}
probe_run() {  # probe_run <folder> <log> <script>: the probe under the script, in the background
  local d=$1 log=$2 script=$3
  # pid is timeout's, which hands a signal on to the probe.
  (cd "$d" && exec env PATH="$d/bin:$PATH" GBAVANTRO_TEST_TEXT_LOG="$d/$log" GBAVANTRO_TEST_FRAME_LOG="$d/$log.frames" \
    LNG_SCRIPT="$script" LNG_BOOT_TIMING=1 timeout 300 ./gbavantro-launch-probe >"$d/$log.out" 2>"$d/$log.err") &
  pid=$!
}

dir=$(fresh picks "$probe")
truncate -s 900M "$dir/big.bin"  # sparse: nothing is written, every byte is still read and hashed
probe_run "$dir" look.txt "wait:3;quit"
wait "$pid"
browse=$(xy "$dir/look.txt" "Browse For")
[ -n "$browse" ] || fail "look: no Browse For [$(last_frame "$dir/look.txt" | grep Browse)]"

# 1. The 900 MB pick: "Checking ROM…" while every frame follows the last within 100 ms, then
#    the verdict. After it the window stays open, idle, for as many frames again (at most 1200)
#    and the run ends (SIGTERM). A machine too busy to give the window its time lags frames with
#    or without a check: the frames while hashing may lag three times the longest idle gap when
#    that is above a third of 100 ms, and when the idle frames lag 100 ms themselves, 100 ms
#    cannot be judged and they must stay within a second (a check on the window's own thread
#    stops it for many seconds).
rm -f "$dir/bin/zenity."*
answering_zenity "$dir" "$dir/big.bin"
probe_run "$dir" big.txt "wait:3;click:$browse;wait:100000"
verdict=""
for _ in $(seq 1 1800); do
  verdict=$(first_frame_with "$dir/big.txt" "ROM not recognized")
  [ -n "$verdict" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
checking=$(first_frame_with "$dir/big.txt" "Checking ROM")
if [ -n "$verdict" ] && [ -n "$checking" ]; then
  idle_end=$((verdict + (verdict - checking < 1200 ? verdict - checking : 1200)))
  for _ in $(seq 1 1800); do
    last=$(tail -n 1 "$dir/big.txt.frames" | cut -d' ' -f1)
    [ "${last:-0}" -ge "$idle_end" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
fi
kill "$pid" 2>/dev/null
wait "$pid"
if [ -z "$checking" ] || [ -z "$verdict" ]; then
  fail "big: checking frame [$checking], verdict frame [$verdict]"
else
  longest() { awk -v a="$1" -v b="$2" '$1 > a && $1 <= b { g = $2 - p; if (g > m) m = g } { p = $2 }
                END { printf "%.0f", m }' "$dir/big.txt.frames"; }
  hashing=$(longest "$checking" "$verdict")
  idle=$(longest "$verdict" "$idle_end")
  echo "big: checking from frame $checking, verdict at frame $verdict; longest gap between frames ${hashing} ms" \
    "while hashing, ${idle} ms idle after"
  [ $((verdict - checking)) -ge 10 ] || fail "big: only $((verdict - checking)) frames while hashing"
  shows "$dir/big.txt" "File | big.bin" || fail "big: not the file shown"
  limit=100
  [ $((3 * idle)) -le "$limit" ] || limit=$((3 * idle))
  [ "$idle" -lt 100 ] || limit=1000
  [ "$hashing" -lt "$limit" ] || fail "big: the window went ${hashing} ms without a frame while hashing (${idle} ms idle)"
fi

# 2. A later pick supersedes the one still being hashed: the demo's verdict comes at once.
rm -f "$dir/bin/zenity."*
answering_zenity "$dir" "$dir/big.bin" "$demo"
probe_run "$dir" again.txt "wait:3;click:$browse;wait:20;click:$browse;wait:60;quit"
wait "$pid"
shows "$dir/again.txt" "ROM verified" || fail "again: $(last_frame "$dir/again.txt" | grep -E 'ROM|Checking')"
shows "$dir/again.txt" "File | demo.gba" || fail "again: not the demo"
[ -n "$(first_frame_with "$dir/again.txt" "Checking ROM")" ] || fail "again: the big file was never being checked"

# 3. Quitting while the big file is hashed: the worker is abandoned within one piece.
rm -f "$dir/bin/zenity."*
answering_zenity "$dir" "$dir/big.bin"
probe_run "$dir" quit.txt "wait:3;click:$browse;wait:30;quit"
wait "$pid"
rc=$?
shows "$dir/quit.txt" "Checking ROM" || fail "quit: not quit mid-hash"
[ "$rc" = 0 ] || fail "quit: exit $rc"
closing=$(sed -n 's/^\[boot-timing\] +\([0-9. ]*\) ms.*vui:input_closed$/\1/p' "$dir/quit.txt.err" | tr -d ' ')
echo "quit: the window's close took ${closing} ms"
awk -v ms="$closing" 'BEGIN { exit !(ms != "" && ms < 1000) }' || fail "quit: closing took [$closing] ms"

# 4. A zenity that cannot show its dialog opens the built-in browser with the note and one line
#    on stderr; a cancel (GTK's chatter on stderr, exit 1) stays a cancel.
for kind in broken cancel; do
  d=$(fresh "$kind" "$probe")
  if [ "$kind" = broken ]; then
    say='(zenity:4242): Gtk-WARNING **: 12:00:00.000: cannot open display: :99'
  else
    say='Gtk-Message: 12:00:00.000: GtkDialog mapped without a transient parent. This is discouraged.'
  fi
  printf '#!/bin/sh\necho "%s" >&2\nexit 1\n' "$say" >"$d/bin/zenity"
  chmod +x "$d/bin/zenity"
  probe_run "$d" pick.txt "wait:3;click:$browse;wait:3;quit"
  wait "$pid"
  browser=no note=no line=no
  shows "$d/pick.txt" "Built-in browser (no desktop file-picker service required)" && browser=yes
  shows "$d/pick.txt" "The desktop file picker could not run." && note=yes
  grep -qxF "[vui] the desktop file picker could not run (zenity: cannot open display: :99); using the built-in browser" \
    "$d/pick.txt.err" && line=yes
  want=no
  [ "$kind" = broken ] && want=yes
  [ "$browser $note $line" = "$want $want $want" ] || fail "$kind: browser $browser, note $note, stderr line $line"
done

# 5. "New" on an existing memory card: the save dialog is asked to confirm the overwrite. The
#    stand-in behaves as zenity does with that flag: it asks, and the answer here is no.
d=$(fresh card "$host")
mkdir -p "$d/cards"
printf 'my saves' >"$d/cards/one.mcd"
cat >"$d/bin/zenity" <<SH
#!/bin/sh
for arg in "\$@"; do printf '%s\n' "\$arg" >> "$d/bin/zenity.args"; done
case " \$* " in *" --confirm-overwrite "*) echo asked >> "$d/bin/zenity.asked"; exit 1 ;; esac
echo "$d/cards/one.mcd"
SH
chmod +x "$d/bin/zenity"
(cd "$d" && GBAVANTRO_TEST_TEXT_LOG="$d/look.txt" LNG_SCRIPT="size:1180x880;wait:4;quit" ./gbavantro-launcher-host files-psx \
  >/dev/null 2>&1)
set -- $(last_frame "$d/look.txt" | awk '/^@ / { label=$0; sub(/^@ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", label)
                                                 if (label == "Browse") { print $2, $3, $4, $5; exit } }')
if [ $# = 4 ]; then
  # "New" follows "Browse" after the theme's small spacing (8), as wide.
  x=$(($3 + 8 + ($3 - $1) / 2)) y=$((($2 + $4) / 2))
  (cd "$d" && PATH="$d/bin:$PATH" GBAVANTRO_TEST_TEXT_LOG="$d/new.txt" LNG_SCRIPT="size:1180x880;wait:4;click:$x,$y;wait:4;quit" \
    ./gbavantro-launcher-host files-psx >"$d/new.out" 2>"$d/new.err")
  grep -qx -- "--save" "$d/bin/zenity.args" || fail "card: no save dialog [$(cat "$d/bin/zenity.args" 2>/dev/null)]"
  [ -s "$d/bin/zenity.asked" ] || fail "card: the existing card was not asked about"
  [ "$(cat "$d/cards/one.mcd")" = "my saves" ] || fail "card: the existing card was replaced"
else
  fail "card: no Browse button [$*]"
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "outside picks e2e: all cases passed"
