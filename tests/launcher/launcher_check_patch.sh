#!/usr/bin/env bash
# gbavantro-launcher-check patch: an IPS patch applied and written, a damaged one refused with
# no output file. Works in its own temporary folder.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

python3 - <<'PY'
rom = bytes(range(256)) * 4
open("rom.bin", "wb").write(rom)
open("good.ips", "wb").write(b"PATCH" + b"\x00\x04\x00\x00\x02\xAA\xBB" + b"\x00\x00\x10\x00\x00\x00\x08\xCC" + b"EOF")
open("cut.ips", "wb").write(b"PATCH" + b"\x00\x04\x00\x00\x05\xAA")
img = bytearray(rom + bytes(0x402 - len(rom)))
img[0x400:0x402] = b"\xAA\xBB"
img[0x10:0x18] = b"\xCC" * 8
open("want.bin", "wb").write(img)
PY

out=$("$tool" patch rom.bin good.ips out.bin)
want="patched 1026 $(sha1sum want.bin | cut -d' ' -f1)"
[ "$out" = "$want" ] || { echo "got '$out', want '$want'" >&2; exit 1; }
cmp out.bin want.bin

status=0
out=$("$tool" patch rom.bin cut.ips refused.bin) || status=$?
[ "$status" = 1 ] || { echo "exit $status for a cut patch" >&2; exit 1; }
[ "$out" = "Patch rejected: wrong source, invalid data, or checksum failure." ] || { echo "got '$out'" >&2; exit 1; }
[ ! -e refused.bin ] || { echo "a refused patch created its output" >&2; exit 1; }
echo ok
