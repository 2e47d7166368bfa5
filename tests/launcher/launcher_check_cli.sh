#!/usr/bin/env bash
# gbavantro-launcher-check against the system's digest tools, and its model verdict for the
# demo cartridge with the project's BIOS. Works in its own temporary folder.
set -euo pipefail
tool=$1
demo=$2
bios=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

for n in 0 55 56 63 64 65 1000000; do
  f="$dir/f$n"
  head -c "$n" /dev/urandom > "$f"
  read -r crc sha256 sha1 path < <("$tool" digest "$f")
  want_crc=$(python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$f")
  want_sha256=$(sha256sum "$f" | cut -d' ' -f1)
  want_sha1=$(sha1sum "$f" | cut -d' ' -f1)
  if [ "$crc $sha256 $sha1 $path" != "$want_crc $want_sha256 $want_sha1 $f" ]; then
    echo "length $n: got $crc $sha256 $sha1 $path" >&2
    exit 1
  fi
done

expect() {  # expect OUTPUT KEY=VALUE...
  local out=$1
  shift
  for pair in "$@"; do
    if ! grep -qxF -- "$pair" <<<"$out"; then
      echo "missing '$pair' in:" >&2
      echo "$out" >&2
      exit 1
    fi
  done
}

out=$("$tool" rom "$demo" "$bios")
expect "$out" "label=$(basename "$demo")" "sha1_ok=1" "verified=1" "bios_verified=1" "can_launch=1" \
  "bios_message=Retail Game Boy Advance BIOS verified (16 KB)."
[ "$(cat bios.cfg)" = "$bios" ] || { echo "bios.cfg: $(cat bios.cfg)" >&2; exit 1; }
[ "$(cat rom.cfg)" = "$demo" ] || { echo "rom.cfg: $(cat rom.cfg)" >&2; exit 1; }
rm -f rom.cfg bios.cfg disc.cfg

head -c 16383 "$bios" > short.bin
out=$("$tool" rom "$demo" short.bin)
expect "$out" "sha1_ok=1" "bios_verified=0" "can_launch=0" "bios_path="
[ ! -e bios.cfg ] || { echo "a rejected BIOS was remembered" >&2; exit 1; }

out=$("$tool" rom missing.gba)
expect "$out" "label=missing.gba" "size=--" "sha1_ok=0" "can_launch=0" \
  "bios_message=Retail Game Boy Advance BIOS required (16 KB)."
echo "launcher check agrees"
