#!/usr/bin/env bash
# A player's own images, end to end, the README's way and nothing more: a second build tree
# configured with `cmake --preset release -B <tree> -DGBAVANTRO_ROM=... -DGBAVANTRO_BIOS=...`
# from one of our cartridges that is not the demo (the player has no symbols of it, so no seeds
# are given), only the game target built, and the game run headless.
#
# What the README promises of that build: the game runs, with the same picture and battery save
# as the same run fully interpreted, and the code its translation missed (here code reached only
# through pointers) is named in the run's last lines; none of it is our BIOS's, which the tree
# translates whole when the named BIOS is ours. Then the README's second step: the proposal the
# run wrote (GBAVANTRO_MISS_FRAG) is given back as it is with -DGBAVANTRO_GEN_CONFIG, and the
# rebuilt game runs fully translated, held in strict static mode, to the same picture and save.
# The save must hold what the cartridge writes.
#
#   own_images_build.sh <source dir> <folder> <rom> <bios> <frames> <save bytes> <save head, hex>
#
# Everything lives in <folder>, inside the main build folder, and goes with it; it is kept between
# runs, so a second run rebuilds only what changed. The checkout is seen there through one link
# per entry, and the tree is <folder>/build, one level below that view as the main tree is below
# the checkout: the compiler cache hashes source paths relative to the compiling tree, so the
# second tree compiles from the main tree's cache entries.
set -euo pipefail

if [ "$#" -ne 7 ]; then
  echo "usage: own_images_build.sh <source dir> <folder> <rom> <bios> <frames> <save bytes> <save head>" >&2
  exit 2
fi
checkout=$1 folder=$2 rom=$3 bios=$4 frames=$5 save_bytes=$6 save_head=$7
jobs=${GBAVANTRO_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "own_images_build: $*" >&2
  exit 1
}
has() { grep -qF -- "$2" "$1"; }

# The checkout's view: a link for each of its entries but its build trees, made anew each run.
mkdir -p "$folder"
find "$folder" -mindepth 1 -maxdepth 1 -type l -delete
for entry in "$checkout"/* "$checkout"/.[!.]*; do
  case $(basename "$entry") in build | build-*) continue ;; esac
  [ -e "$entry" ] && ln -s "$entry" "$folder/"
done
src=$folder tree=$folder/build

build() {  # name, then extra cmake arguments
  local name=$1
  shift
  (cd "$src" && cmake --preset release -B "$tree" -DGBAVANTRO_ROM="$rom" -DGBAVANTRO_BIOS="$bios" "$@") \
    >"$work/$name.configure.log" 2>&1 || { cat "$work/$name.configure.log" >&2; fail "$name: configure failed"; }
  cmake --build "$tree" -j "$jobs" --target VelocariaVantro >"$work/$name.build.log" 2>&1 ||
    { tail -n 40 "$work/$name.build.log" >&2; fail "$name: the game target did not build"; }
  # A private copy: the game remembers the images it ran beside its executable.
  cp "$tree/VelocariaVantro" "$work/$name.game"
}

run() {  # name, game, then environment assignments
  local name=$1 game=$2
  shift 2
  (cd "$work" && env "$@" "./$game" --rom "$rom" --bios "$bios" --save "$name.sav" --no-window \
    --frames "$frames" --dump-png "$name.png" >"$name.out" 2>"$name.err") ||
    { cat "$work/$name.out" "$work/$name.err" >&2; fail "the $name run failed"; }
}

# The slice count says how the guest was run, not what it did.
final_line() { grep '^final_pc=' "$1" | sed 's/ steps=[0-9]*//'; }

same_end() {  # name: the run ended as the interpreted one did
  local name=$1
  [ -n "$(final_line "$work/$name.out")" ] || fail "$name: no final state line"
  [ "$(final_line "$work/$name.out")" = "$(final_line "$work/interpreted.out")" ] ||
    fail "$name: final states differ: $(final_line "$work/$name.out") / $(final_line "$work/interpreted.out")"
  cmp -s "$work/$name.png" "$work/interpreted.png" || fail "$name: the last picture differs from the interpreted run's"
  cmp -s "$work/$name.sav" "$work/interpreted.sav" || fail "$name: the battery save differs from the interpreted run's"
}

# First step: the README's three commands. A configuration left in the tree by an earlier run's
# second step is dropped, as a fresh tree has none.
build first -UGBAVANTRO_GEN_CONFIG
run interpreted first.game GBAVANTRO_FORCE_INTERP=1
has "$work/interpreted.err" "cpu_backend=interpreter (GBAVANTRO_FORCE_INTERP)" ||
  fail "the interpreted run was not interpreted"
run first first.game GBAVANTRO_MISS_FRAG=proposal.toml
f=$work/first
has "$f.err" "cpu_backend=static-recompiled" ||
  { cat "$f.err" >&2; fail "first: the game did not run its translation"; }
same_end first
# The last lines: the final state, then the coverage report naming every missed address.
report=$(sed -n '/^final_pc=/,$p' "$f.out")
grep -q '^self_heal_coverage=NOT_STATIC ' <<<"$report" ||
  { cat "$f.out" >&2; fail "first: no code reached only through a pointer was missed, or none was reported"; }
grep -qE '^    bridged 0x0[2-9A-F][0-9A-F]{6} ' <<<"$report" ||
  { cat "$f.out" >&2; fail "first: no missed address named"; }
if grep -E '^    bridged 0x0000' <<<"$report"; then
  fail "first: our BIOS, named with GBAVANTRO_BIOS, was not translated whole"
fi
has "$f.out" "see proposal.toml for [[extra_func]]" || { cat "$f.out" >&2; fail "first: the proposal is not named"; }
grep -q '^\[\[extra_func\]\]$' "$work/proposal.toml" || fail "first: the proposal holds no [[extra_func]]"

# Second step: the proposal, as the run wrote it, is the translation's configuration.
# Copied only when it changes, so an unchanged proposal translates nothing again.
cmp -s "$work/proposal.toml" "$tree/proposal.toml" || cp "$work/proposal.toml" "$tree/proposal.toml"
build second -DGBAVANTRO_GEN_CONFIG="$tree/proposal.toml"
run second second.game GBAVANTRO_STRICT_STATIC=1
s=$work/second
has "$s.err" "cpu_backend=static-recompiled" ||
  { cat "$s.err" >&2; fail "second: the game did not run its translation"; }
has "$s.out" "self_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0" ||
  { cat "$s.out" >&2; fail "second: the run is not fully static"; }
if grep -qE "differs|bridged" "$s.out" "$s.err"; then
  cat "$s.out" "$s.err" >&2
  fail "second: the run fell back on the interpreter"
fi
same_end second

size=$(stat -c %s "$s.sav")
[ "$size" = "$save_bytes" ] || fail "the save holds $size bytes, not $save_bytes"
head_hex=$(head -c $((${#save_head} / 2)) "$s.sav" | od -An -v -tx1 | tr -d ' \n')
[ "$head_hex" = "$save_head" ] || fail "the save starts $head_hex, not $save_head"
echo "own_images_build: $(basename "$rom") translated the README's way, $frames frames as interpreted;" \
  "its proposal given back, fully translated"
