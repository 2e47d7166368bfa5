#!/usr/bin/env bash
# Every start-up refusal of the game runner, run against the real executable: each case must end
# with exit code 1 and print its error line on standard error.
# Usage: failure_matrix.sh <build> <the game that plays the demo>
set -u
build=$1
exe=$2
rom=$build/carts/demo.gba
bios=$build/firmware/vantro_bios.bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No desktop: a refused file must never open a picker nobody can answer.
unset DISPLAY WAYLAND_DISPLAY
# The remembered-path files are written beside the executable, so each run uses its own copy.
cp "$exe" "$work/VelocariaVantro"
exe=$work/VelocariaVantro

failures=0
sha1() { sha1sum "$1" | cut -d' ' -f1; }

# expect <name> <stderr text> <args...>: runs in a fresh folder, checks exit code 1 and the line.
expect() {
  local name=$1 text=$2
  shift 2
  local dir=$work/$name
  mkdir -p "$dir"
  (cd "$dir" && "$exe" "$@" >stdout.txt 2>stderr.txt)
  local rc=$?
  if [ "$rc" -ne 1 ]; then
    echo "FAIL $name: exit code $rc, expected 1"; cat "$dir/stderr.txt"; failures=$((failures + 1)); return
  fi
  if ! grep -qF -- "$text" "$dir/stderr.txt"; then
    echo "FAIL $name: missing '$text' on stderr:"; cat "$dir/stderr.txt"; failures=$((failures + 1)); return
  fi
  echo "ok   $name"
}

common=(--bios "$bios" --no-window --frames 1)

head -c 191 "$rom" >"$work/short.gba"
expect invalid_rom_size "[gbavantro:runtime] invalid ROM size: 191 bytes" \
  --rom "$work/short.gba" --rom-sha1 "$(sha1 "$work/short.gba")" "${common[@]}"

expect sha1_mismatch "[gbavantro:runtime] ROM SHA-1 mismatch: got $(sha1 "$rom") expected 0123456789abcdef0123456789abcdef01234567" \
  --rom "$rom" --rom-sha1 0123456789abcdef0123456789abcdef01234567 "${common[@]}"

mkdir -p "$work/missing_digest"
printf '[rom]\nsha1 = ""\n' >"$work/missing_digest/game.toml"
expect missing_digest "[gbavantro:runtime] missing expected ROM SHA-1; refusing to launch (per-game TOML must set [rom].sha1)" \
  --rom "$rom" "${common[@]}"

head -c 4096 /dev/zero >"$work/blank.gba"
expect bad_header "[gbavantro:runtime] invalid ROM header: " \
  --rom "$work/blank.gba" --rom-sha1 "$(sha1 "$work/blank.gba")" "${common[@]}"

head -c 32769 /dev/zero >"$work/big.sav"
expect save_too_large "[gbavantro:runtime] save file too large" \
  --rom "$rom" --save "$work/big.sav" "${common[@]}"

GBAVANTRO_STRICT_STATIC=1 GBAVANTRO_FORCE_INTERP=1 \
  expect strict_static "force_interp=REJECTED strict static mode requires the generated native backend" \
  --rom "$rom" --save "$work/strict.sav" "${common[@]}"

mkdir -p "$work/malformed_config"
printf '[save]\ntype = "tape"\n' >"$work/malformed_config/game.toml"
expect malformed_config "[gbavantro:runtime] invalid [save].type value \"tape\"" --rom "$rom" "${common[@]}"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all start-up refusals end with exit code 1"
