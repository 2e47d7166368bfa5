#!/usr/bin/env bash
# Damaged files in assets/ beside the launcher, run inside its own Xvfb:
#   damaged_assets_e2e.sh <VelocariaVantro> <assets folder>
# Each case copies the program and assets/ into a fresh folder, damages one file, and runs three
# frames of the launcher: it must start, present its window (the first-swap mark) and end
# normally. A font that cannot be used is named in exactly one line; a picture that cannot be
# decoded is left out as a missing one is.
set -u
game=$1 assets=$2
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

damage() {  # damage <file> <kind>
  case $2 in
    empty) : >"$1" ;;
    zeros) head -c 1024 /dev/zero >"$1" ;;
    sparse) rm -f "$1" && truncate -s 1536M "$1" ;;  # 1.5 GB that takes no disk
    # A TrueType header whose table directory claims more tables than the file holds.
    cut-font) printf '\000\001\000\000\001\000\000\000\000\000\000\000cmap' >"$1" ;;
    # A TGA header claiming a 30000 x 30000 true-colour picture, and no pixels.
    huge-tga) printf '\000\000\002\000\000\000\000\000\000\000\000\000\060\165\060\165\040\000' >"$1" ;;
    garbage) head -c 4096 /dev/urandom >"$1" ;;
  esac
}

# run_case <name> <file under assets/> <kind> <the one line naming the file, or "" for none>
run_case() {
  local name=$1 file=$2 kind=$3 line=$4 dir="$top/$1"
  mkdir -p "$dir"
  cp "$game" "$dir/"
  cp -r "$assets" "$dir/assets"
  damage "$dir/assets/$file" "$kind"
  (cd "$dir" && LNG_SMOKE_FRAMES=3 LNG_BOOT_TIMING=1 ./"$(basename "$game")" >out 2>err; echo $? >rc)
  [ "$(cat "$dir/rc")" = 0 ] || fail "$name: exit $(cat "$dir/rc") ($(tail -2 "$dir/err" | tr '\n' ' '))"
  grep -q 'vui:first_swap$' "$dir/err" || fail "$name: the window never presented a frame"
  local named
  named=$(grep -F "assets/$file" "$dir/err")
  if [ -z "$line" ]; then
    [ -z "$named" ] || fail "$name: [$named]"
  else
    [ "$(printf '%s\n' "$named" | wc -l)" = 1 ] && printf '%s\n' "$named" | grep -qE "$line" || fail "$name: [$named]"
  fi
}

for font in LatoLatin-Regular.ttf NotoSansSymbols2-Regular.ttf; do
  for kind in empty zeros sparse cut-font; do
    run_case "$font-$kind" "fonts/$font" "$kind" \
      "^\[vui\] font .*/assets/fonts/$font not used \(.+\); the built-in font stands in$"
  done
done
for picture in boxart.tga verdict_ok.tga; do
  for kind in empty huge-tga garbage; do
    run_case "$picture-$kind" "img/$picture" "$kind" ""
  done
done
# The flag sheet says that the emoji provider stands in, as it does when the file is missing.
run_case flags-garbage img/flags.png garbage \
  "^\[vui\] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider$"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "damaged assets: all cases passed"
