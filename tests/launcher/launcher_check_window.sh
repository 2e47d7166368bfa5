#!/usr/bin/env bash
# gbavantro-launcher-check window under its own Xvfb: the script player resizes the window,
# waits a frame and photographs it. The PNG must be 800 x 600 RGB, top row red, bottom row blue.
set -euo pipefail
# Each display server is our own with_xvfb.sh: it picks a free display itself, so runs side by
# side never share one.
with_xvfb="$(cd "$(dirname "$0")/../support" && pwd)/with_xvfb.sh"
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "$*" >&2; exit 1; }

LNG_SCRIPT="size:800x600;wait:1;shot:a.png" "$with_xvfb" -s "-screen 0 1280x1024x24 -dpi 96" \
  "$tool" window 2> err.txt || fail "window exited $?: $(cat err.txt)"
grep -qxF "[dbg] script: 3 commands" err.txt || fail "stderr: $(cat err.txt)"
grep -qxF "[dbg] shot -> a.png (800x600)" err.txt || fail "stderr: $(cat err.txt)"
python3 - a.png <<'PY' || fail "a.png is not as drawn"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat, head = 8, b"", None
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        head = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
w, h, depth, colour = head[:4]
assert (w, h, depth, colour) == (800, 600, 8, 2), head
raw = zlib.decompress(idat)
stride = w * 3
rows, prev = [], bytearray(stride)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b, c = prev[i], (prev[i - 3] if i >= 3 else 0)
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
assert all(rows[0][i:i + 3] == b"\xff\x00\x00" for i in range(0, stride, 3)), "first row not red"
assert all(rows[-1][i:i + 3] == b"\x00\x00\xff" for i in range(0, stride, 3)), "last row not blue"
PY
echo "window check agrees"
