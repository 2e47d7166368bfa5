#!/usr/bin/env bash
# Fonts damaged past their headers beside the launcher, run inside its own Xvfb:
#   damaged_fonts_e2e.sh <VelocariaVantro> <assets folder> <gbavantro-font-damage>
# Each case copies the program and assets/ into a fresh folder, puts a damaged font in place of
# one the launcher loads, and runs three frames: the launcher must start, present its window (the
# first-swap mark) and end normally, within a hang guard. A font the check refuses is named in
# exactly one line, with the check's reason, and the built-in font stands in; a font it accepts
# (random damage can miss everything the text reader reads) is named in none.
set -u
game=$1 assets=$2 damage=$3
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0 cases=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# A launcher that crashes ends at once; one that hangs is stopped here.
hang_guard=120

# In a sanitizer build a leak check that cannot stop the threads at exit checked nothing: the
# start is made again, and at last judged without the check (tests/support/leak_check_retry.sh);
# the case then says that its leak check was not made.
leak_check_retry="$(cd "$(dirname "$0")/../../support" && pwd)/leak_check_retry.sh"
unchecked=0

# start_launcher <name> <folder>: three frames of the launcher in <folder>; leaves out, err, rc.
start_launcher() {
  local name=$1 dir=$2
  (cd "$dir" && LNG_SMOKE_FRAMES=3 LNG_BOOT_TIMING=1 "$leak_check_retry" -n "$name" -o out -e err -- \
    timeout -k 5 "$hang_guard" ./"$(basename "$game")" 2>notes; echo $? >rc)
  cat "$dir/notes" >&2
  ! grep -q 'judged without its leak check' "$dir/notes" || unchecked=$((unchecked + 1))
}

# The lines that say why a start failed: the sanitizer's own report lines, the last two otherwise.
why_it_ended() {
  local lines
  lines=$(grep -E 'ERROR: |runtime error:|Sanitizer|Tracer caught|Failed spawning|Failed suspending|Could not attach|Waiting on' "$1" | grep -v 'failed to intercept|root region' | head -12)
  [ -n "$lines" ] || lines=$(tail -2 "$1")
  printf '%s\n' "$lines" | tr '\n' ' '
}

# run_case <name> <font file under assets/fonts> <damage kind> <expected: refused|accepted|either>
#          [<font file the damage starts from, when it is not the one replaced>]
run_case() {
  local name=$1 file=$2 kind=$3 want=$4 dir="$top/$1"
  cases=$((cases + 1))
  mkdir -p "$dir"
  cp "$game" "$dir/"
  cp -r "$assets" "$dir/assets"
  local font="$dir/assets/fonts/$file" verdict slot=symbols
  [ "$file" = "$latin" ] && slot=latin
  [ "$file" = "$japanese" ] && slot=japanese
  verdict=$("$damage" "$kind" "$dir/assets/fonts/${5:-$file}" "$font.damaged" "$slot") ||
    { fail "$name: $damage $kind failed"; return; }
  mv "$font.damaged" "$font"
  case $want in
    refused) [[ $verdict == refused:* ]] || fail "$name: the check says [$verdict]" ;;
    accepted) [ "$verdict" = accepted ] || fail "$name: the check says [$verdict]" ;;
  esac
  start_launcher "$name" "$dir"
  [ "$(cat "$dir/rc")" = 0 ] || fail "$name: exit $(cat "$dir/rc") ($(why_it_ended "$dir/err"))"
  grep -q 'vui:first_swap$' "$dir/err" || fail "$name: the window never presented a frame"
  local named
  named=$(grep -F "assets/fonts/$file" "$dir/err")
  if [ "$verdict" = accepted ]; then
    [ -z "$named" ] || fail "$name: an accepted font was named [$named]"
  else
    local why=${verdict#refused: }
    [ "$(printf '%s\n' "$named" | wc -l)" = 1 ] &&
      [ "$named" = "[vui] font $dir/assets/fonts/$file not used ($why); the built-in font stands in" ] ||
      fail "$name: [$named], wanted the one line naming ($why)"
  fi
}

# fonts_built <folder>: milliseconds from the frame loop's start to its first atlas (boot marks).
fonts_built() {
  awk '{ for (i = 1; i < NF; i++) if ($i == "total") t = $(i + 1) }
       /vui:backend_run:begin$/ { b = t } /vui:fonts_built$/ { f = t }
       END { if (b != "" && f != "") printf "%.0f", f - b }' "$1/err"
}

latin=LatoLatin-Regular.ttf symbols=NotoSansSymbols2-Regular.ttf japanese=NotoSansJP-Subset.ttf
run_case latin-loca-past-end "$latin" loca-past-end refused
run_case latin-glyf-cut "$latin" glyf-cut refused
run_case symbols-loca-past-end "$symbols" loca-past-end refused
run_case symbols-glyf-cut "$symbols" glyf-cut refused
run_case latin-composite-loop "$latin" composite-loop refused
run_case latin-no-glyphs "$latin" no-glyphs refused
run_case symbols-no-glyphs "$symbols" no-glyphs accepted
run_case latin-cff "$latin" cff accepted
run_case symbols-cff "$symbols" cff accepted
run_case latin-cff-index-count "$latin" cff-index-count refused
run_case latin-cff-offset-size "$latin" cff-offset-size refused
# Every glyph passes the check, but all of them together would hold the first frame for minutes:
# the atlas's budget leaves the font out with its one line. The Japanese font is not shipped;
# the heavy one is made from the Latin font.
run_case normal-start "$symbols" unchanged accepted
for slot in latin symbols japanese; do
  file=${!slot}
  run_case "$slot-heavy" "$file" heavy refused "$latin"
  echo "note: $slot-heavy: first atlas after $(fonts_built "$top/$slot-heavy") ms (normal start: $(fonts_built "$top/normal-start") ms)" >&2
done
for seed in 1 2 3 4 5 6; do
  run_case "latin-flip-$seed" "$latin" "flip:$seed" either
  run_case "symbols-flip-$seed" "$symbols" "flip:$seed" either
  run_case "latin-cff-flip-$seed" "$latin" "cff-flip:$seed" either
done

[ "$failures" = 0 ] || { echo "$failures check(s) failed over $cases case(s)" >&2; exit 1; }
msg="damaged fonts: all $cases cases passed"
[ "$unchecked" = 0 ] || msg="$msg, $unchecked of them without the leak check"
echo "$msg"
