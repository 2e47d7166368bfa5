#!/usr/bin/env bash
# View 4 in the real window under its own Xvfb: the launcher host's "mods" variants hand a fake
# mods table to the model before the first frame; "patch" offers the ROM patch box, with a
# stand-in zenity first on PATH.
#   patch_mods_host_e2e.sh <gbavantro-launcher-host> <assets folder>
set -u
host=$1 assets=$2
top=$(mktemp -d)
[ -n "${KEEP_E2E_DIR:-}" ] || trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

dir=$top/host
mkdir -p "$dir/bin"
cp "$host" "$dir/"
cp -r "$assets" "$dir/assets"
run() {  # run <name> <env...> -- <variant>: the text log in <name>.txt, stdout in <name>.out
  local name=$1; shift
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  (cd "$dir" && env PATH="$dir/bin:$PATH" GBAVANTRO_TEST_TEXT_LOG="$dir/$name.txt" "${envs[@]}" \
    timeout 60 ./gbavantro-launcher-host "$@" >"$dir/$name.out" 2>"$dir/$name.err") || fail "$name: exit $?"
}
has() { grep -qxF -- "$2" "$dir/$1.txt"; }  # has <name> <line>: a logged label or "= " row

# The failed-package header by count; the features switch only with the feature entries.
run one LNG_SMOKE_FRAMES=4 -- mods
has one "1 mod package could not be loaded" || fail "mods: no singular header"
has one "= manifest.toml: missing version" || fail "mods: no failure message"
has one "Features" && has one "Installed packages" || fail "mods: no features switch"
grep -qx "mods_calls=0" "$dir/one.out" || fail "mods: calls without input: $(cat "$dir/one.out")"
run two LNG_SMOKE_FRAMES=4 -- mods-failed2
has two "2 mod packages could not be loaded" || fail "mods-failed2: no plural header"
has two "1 mod package could not be loaded" && fail "mods-failed2: singular header"
run packages LNG_SMOKE_FRAMES=4 -- mods-packages
has packages "1 mod package could not be loaded" || fail "mods-packages: no header"
has packages "Features" && fail "mods-packages: a features switch without the feature entries"
grep -q "^= Speedometer" "$dir/packages.txt" || fail "mods-packages: no package listed"

# Where the patch box's controls lie: from a first run's log.
run layout LNG_SMOKE_FRAMES=3 -- patch
centre() {  # centre <label>: "x,y" of the item logged with that label
  awk -v l="$1" '$1 == "@" { t = $6; for (i = 7; i <= NF; ++i) t = t " " $i; if (t == l) { printf "%d,%d\n", ($2 + $4) / 2, ($3 + $5) / 2; exit } }' \
    "$dir/layout.txt"
}
toggle=$(centre "Enable ROM patch") browse=$(centre "Browse...") clear=$(centre "Clear")
[ -n "$toggle" ] && [ -n "$browse" ] && [ -n "$clear" ] || fail "patch: controls not logged"
has layout "= No patch selected" || fail "patch: empty box text"
# The path line starts below the row's tallest item, the checkbox.
path_y=$(awk '$1 == "@" && $6 == "Enable" { print $5 + 12; exit }' "$dir/layout.txt")

# A cancelled pick changes nothing; the toggle without a path asks for one; Clear is disabled.
printf '#!/bin/sh\nexit 1\n' >"$dir/bin/zenity" && chmod +x "$dir/bin/zenity"
run cancel "LNG_SCRIPT=wait:3;click:$toggle;wait:3;click:$clear;wait:3;click:$browse;wait:40;quit" -- patch
has cancel "= Select a patch file first." || fail "patch: toggle without a path"
grep -qx "rom_patch_path=\[\]" "$dir/cancel.out" && grep -qx "rom_patch_enabled=0" "$dir/cancel.out" ||
  fail "patch: cancelled pick: $(tail -2 "$dir/cancel.out")"

# A picked patch fills the box; a path too long for it shows its end, and the whole on hover.
long="$dir/patches/$(printf 'p%.0s' $(seq 1 180))/x.bps"
printf '#!/bin/sh\necho "%s"\n' "$long" >"$dir/bin/zenity"
run pick "LNG_SCRIPT=wait:3;click:$browse;wait:40;click:100,$path_y;wait:5;quit" -- patch
grep -qxF "rom_patch_path=[$long]" "$dir/pick.out" && grep -qx "rom_patch_enabled=1" "$dir/pick.out" ||
  fail "patch: picked path: $(tail -2 "$dir/pick.out")"
grep -q "^= ….*/x.bps$" "$dir/pick.txt" || fail "patch: no elided path"
has pick "= $long" || fail "patch: no full path on hover"

[ "$failures" = 0 ] && echo "all passed"
exit $((failures > 0))
