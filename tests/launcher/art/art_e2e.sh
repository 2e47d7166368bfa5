#!/usr/bin/env bash
# The launcher's artwork in the real window, run inside its own Xvfb:
#   art_e2e.sh <gbavantro-launch-probe> <gbavantro-launcher-host> <assets folder> <demo.gba>
#              <bios.bin> <gbavantro-launcher-art> <art sources folder>
# The launch probe runs in a fresh folder with the demo and our BIOS remembered and photographs
# the dashboard, the settings, the controller page and the built-in browser; the launcher host's
# N64 and PlayStation variants show the pictures this program's profile leaves off. The text log
# says which textures loaded ("# texture") and where each was drawn ("# image"); every drawn
# picture is compared with its file scaled to the place it was drawn at. KEEP_E2E_DIR keeps the
# folder.
set -u
probe=$1 host=$2 assets=$3 demo=$4 bios=$5 art=$6 sources=$7
export LC_ALL=C.UTF-8
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
[ -z "${KEEP_E2E_DIR:-}" ] || echo "kept in $top" >&2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

dir="$top/art"
mkdir -p "$dir/bin"
cp "$probe" "$host" "$dir/"
cp -r "$assets" "$dir/assets"
echo "$demo" >"$dir/rom.cfg"
echo "$bios" >"$dir/bios.cfg"

run() {  # run <name> <script> [host variant [args...]]: texts in <name>.txt, picture in <name>.png
  local name=$1 script=$2
  shift 2
  local program=(./gbavantro-launch-probe)
  [ $# = 0 ] || program=(./gbavantro-launcher-host "$@")
  # No desktop picker on PATH: the game card offers the built-in browser.
  (cd "$dir" && PATH="$dir/bin" GBAVANTRO_TEST_TEXT_LOG="$dir/$name.txt" LNG_SCRIPT="$script" "${program[@]}" \
    >"$dir/$name.out" 2>"$dir/$name.err")
}
last_frame() { awk '/^--- frame/{prev=cur; cur=""; next} {cur=cur $0 "\n"} END{printf "%s", prev}' "$dir/$1.txt"; }
centre() {  # centre <name> <label>: "x,y" of the label's item in the last frame
  last_frame "$1" | awk -v want="$2" '
    /^@ / { label=$0; sub(/^@ [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", label)
            if (label == want) { printf "%d,%d\n", ($2 + $4) / 2, ($3 + $5) / 2; exit } }'
}
tga_size() {  # "width height" from a TGA header
  od -An -tu2 -j12 -N4 "$1" | awk '{print $1, $2}'
}

# The frame loop's table in load order, with the file each texture is loaded from for this
# program's profile ("-": not loaded) and, after a second colon, for the N64 profile.
table="g_boxart:boxart:boxart g_pad:pad_gba:- g_pad_analog:-:- g_pad_digital:-:- g_brand:brand_mark:brand_mark \
g_wordmark:-:- g_cart[0]:-:cart_empty g_cart[1]:-:cart_red g_cart[2]:-:cart_blue g_cart[3]:-:cart_yellow \
g_cart[4]:-:cart_green g_tpak:-:tpak_empty g_verdict_ok:verdict_ok:verdict_ok g_verdict_warn:verdict_warn:verdict_warn \
g_verdict_bad:verdict_bad:verdict_bad g_verdict_none:verdict_none:verdict_none g_memcard:memcard:memcard"
file_of() {  # file_of <texture>: its file in either profile
  local e f
  for e in $table; do
    [ "${e%%:*}" = "$1" ] || continue
    f=${e#*:} && f=${f%%:*}
    [ "$f" = - ] && f=${e##*:}
    echo "$f"
  done
}

# loaded <name> <column>: every texture of the table loaded at its file's size or absent, as the
# column (1 this program, 2 the N64 profile) says.
loaded() {
  local e name file line
  for e in $table; do
    name=${e%%:*} file=$(echo "$e" | cut -d: -f$(($2 + 1)))
    line=$(awk -v t="$name" '$1 == "#" && $2 == "texture" && $3 == t { print; exit }' "$dir/$1.txt")
    if [ "$file" = - ]; then
      [ "$line" = "# texture $name -" ] || fail "$1: [$line] for $name, which the profile does not load"
    else
      [ "$line" = "# texture $name $(tga_size "$dir/assets/img/$file.tga")" ] || fail "$1: [$line] for $file.tga"
    fi
  done
}

# matches <name> <texture>: the picture drawn for <texture> in <name>.png is its file, scaled to
# the place the text log gives (transparent parts over the colour found at the place's corner).
# An empty slot differs from its picture by 0.25 or more; the same picture by under 0.07.
matches() {
  local rect x0 y0 x1 y1 w h bg err file
  rect=$(last_frame "$1" | awk -v t="$2" '$1 == "#" && $2 == "image" && $3 == t { print $4, $5, $6, $7; exit }')
  [ -n "$rect" ] || { fail "$1: $2 not drawn"; return; }
  read -r x0 y0 x1 y1 <<<"$rect"
  w=$((x1 - x0)) h=$((y1 - y0))
  file=$(file_of "$2")
  convert "$dir/$1.png" -crop "${w}x${h}+${x0}+${y0}" +repage "$dir/$1.$file.png"
  bg=$(convert "$dir/$1.$file.png" -format '%[pixel:p{0,0}]' info:)
  # The files are stored bottom row first, as TGA files usually are.
  convert "$dir/assets/img/$file.tga" -auto-orient -resize "${w}x${h}!" -background "$bg" -flatten \
    "$dir/$1.$file.expected.png"
  err=$(compare -metric RMSE "$dir/$1.$file.png" "$dir/$1.$file.expected.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  awk -v e="$err" 'BEGIN { exit !(e < 0.1) }' || fail "$1: $2 at $rect differs from its file (RMSE $err)"
}

# 1. Every texture of the table loaded at its file's size, the others absent; the flag sheet
#    loaded, so the fallback line is not printed.
run dashboard "wait:3;shot:dashboard.png;quit"
loaded dashboard 1
grep -qF "[vui] no flag sheet" "$dir/dashboard.err" && fail "flags: the fallback line was printed"
grep -qE '^\[vui\] color emoji backend: [a-z0-9_-]+; flags: bundled sheet$' "$dir/dashboard.err" ||
  fail "flags: $(grep 'color emoji' "$dir/dashboard.err")"

# 2. The dashboard: the brand mark, the box art and the controller picture.
for t in g_brand g_boxart g_pad; do matches dashboard "$t"; done

# 3. The settings and the controller page: the brand mark in the header.
run settings "view:settings;wait:3;shot:settings.png;quit"
matches settings g_brand
run controller "view:controller;wait:3;shot:controller.png;quit"
matches controller g_brand

# 4. The built-in browser over the dashboard (no desktop picker): the pictures stay drawn under it.
run look "wait:3;quit"
browse=$(centre look "Browse For")
if [ -n "$browse" ]; then
  run browser "wait:3;click:$browse;wait:3;shot:browser.png;quit"
  last_frame browser | grep -qF "Built-in browser" || fail "browser: not open"
  for t in g_brand g_boxart g_pad; do
    last_frame browser | grep -q "^# image $t " || fail "browser: $t not drawn"
  done
else
  fail "browser: no Browse For"
fi

# 5. Pictures of other profiles: the Transfer Pak port with no cartridge on the N64 controller
#    page (its cartridges load too), a verified disc and two memory cards on the PlayStation
#    dashboard.
touch "$dir/disc.cue" "$dir/one.mcd"
run n64 "view:controller;wait:4;shot:n64.png;quit" input-n64
loaded n64 2
for t in g_tpak "g_cart[0]"; do matches n64 "$t"; done
(export FILES_DISC=1,2,SCUS-00001 FILES_CARD=one.mcd && run psx "wait:4;shot:psx.png;quit" files-psx "$dir/disc.cue")
for t in g_verdict_ok g_memcard; do matches psx "$t"; done

# 6. The same sources give the same files (the sheet's cell height read from its PNG header).
cell=$(( $(od -An -tu1 -j20 -N4 "$assets/img/flags.png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}') / 26 ))
"$art" flags /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf "$cell" "$dir/flags.png" >/dev/null &&
  cmp -s "$dir/flags.png" "$assets/img/flags.png" || fail "rebuild: flags.png differs"
rsvg-convert --format png -o "$dir/pad_gba.png" "$sources/pad_gba.svg" &&
  "$art" tga "$dir/pad_gba.png" "$dir/pad_gba.tga" && cmp -s "$dir/pad_gba.tga" "$assets/img/pad_gba.tga" ||
  fail "rebuild: pad_gba.tga differs"

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "launcher art e2e: all cases passed"
