#!/usr/bin/env bash
# A player's own images, end to end: a second build tree configured the way the README says
# (cmake --preset release with GBAVANTRO_ROM, GBAVANTRO_BIOS and GBAVANTRO_GEN_CONFIG) from one of
# our cartridges that is not the demo, only the game target built, and the game run headless.
# The translated run is held in strict static mode, so any code the translation missed ends it;
# it must report full static coverage, and end with the same picture and battery save as the
# same run fully interpreted. The save must hold what the cartridge writes.
#
#   own_images_build.sh <source dir> <tree> <rom> <bios> <frames> <save bytes> <save head, hex> <config>...
#
# The configuration pieces (seeds of code reached only through pointers, for the cartridge and
# for our BIOS) become the one file GBAVANTRO_GEN_CONFIG names, kept in the tree. The tree is kept
# between runs and sits beside the main one: the compiler cache hashes paths below the source
# folder relative to the tree, so a sibling compiles from the main tree's cache.
set -euo pipefail

if [ "$#" -lt 8 ]; then
  echo "usage: own_images_build.sh <source dir> <tree> <rom> <bios> <frames> <save bytes> <save head> <config>..." >&2
  exit 2
fi
src=$1 tree=$2 rom=$3 bios=$4 frames=$5 save_bytes=$6 save_head=$7
shift 7
jobs=${GBAVANTRO_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "own_images_build: $*" >&2
  exit 1
}
has() { grep -qF -- "$2" "$1"; }

# Rewritten only when it changes, so an unchanged configuration translates nothing again.
mkdir -p "$tree"
config=$tree/own_images.gen
cat "$@" >"$work/own_images.gen"
cmp -s "$work/own_images.gen" "$config" || cp "$work/own_images.gen" "$config"

(cd "$src" && cmake --preset release -B "$tree" -DGBAVANTRO_ROM="$rom" -DGBAVANTRO_BIOS="$bios" \
  -DGBAVANTRO_GEN_CONFIG="$config") >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$tree" -j "$jobs" --target VelocariaVantro >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; fail "the game target did not build"; }

# A private copy: the game remembers the images it ran beside its executable.
cp "$tree/VelocariaVantro" "$work/VelocariaVantro"

run() {  # name, then environment assignments
  local name=$1
  shift
  (cd "$work" && env "$@" ./VelocariaVantro --rom "$rom" --bios "$bios" --save "$name.sav" --no-window \
    --frames "$frames" --dump-png "$name.png" >"$name.out" 2>"$name.err") ||
    { cat "$work/$name.out" "$work/$name.err" >&2; fail "the $name run failed"; }
}
run translated GBAVANTRO_STRICT_STATIC=1
run interpreted GBAVANTRO_FORCE_INTERP=1

t=$work/translated
has "$t.err" "cpu_backend=static-recompiled" || { cat "$t.err" >&2; fail "the game did not run its translation"; }
has "$t.out" "self_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0" ||
  { cat "$t.out" >&2; fail "the translated run is not fully static"; }
if grep -qE "differs|bridged" "$t.out" "$t.err"; then
  cat "$t.out" "$t.err" >&2
  fail "the translated run fell back on the interpreter"
fi
has "$work/interpreted.err" "cpu_backend=interpreter" || fail "the interpreted run was not interpreted"

# The slice count says how the guest was run, not what it did.
final_line() { grep '^final_pc=' "$1" | sed 's/ steps=[0-9]*//'; }
[ -n "$(final_line "$t.out")" ] || fail "no final state line"
[ "$(final_line "$t.out")" = "$(final_line "$work/interpreted.out")" ] ||
  fail "final states differ: $(final_line "$t.out") / $(final_line "$work/interpreted.out")"
cmp -s "$t.png" "$work/interpreted.png" || fail "the last pictures differ"
cmp -s "$t.sav" "$work/interpreted.sav" || fail "the battery saves differ"

size=$(stat -c %s "$t.sav")
[ "$size" = "$save_bytes" ] || fail "the save holds $size bytes, not $save_bytes"
head_hex=$(head -c $((${#save_head} / 2)) "$t.sav" | od -An -v -tx1 | tr -d ' \n')
[ "$head_hex" = "$save_head" ] || fail "the save starts $head_hex, not $save_head"
echo "own_images_build: $(basename "$rom") translated from its own tree, $frames frames, same end interpreted"
