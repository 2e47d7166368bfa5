#!/usr/bin/env bash
# Compares gbavantro-digest with sha1sum and Python's zlib.crc32 on files of the lengths where
# SHA-1 padding changes shape. Works in its own temporary folder.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for n in 0 55 56 63 64 65 1000000; do
  f="$dir/f$n"
  head -c "$n" /dev/urandom > "$f"
  read -r sha crc _ < <("$tool" "$f")
  want_sha=$(sha1sum "$f" | cut -d' ' -f1)
  want_crc=$(python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$f")
  if [ "$sha" != "$want_sha" ] || [ "$crc" != "$want_crc" ]; then
    echo "length $n: got $sha $crc, want $want_sha $want_crc" >&2
    exit 1
  fi
done
echo "digest tool agrees on 7 files"
