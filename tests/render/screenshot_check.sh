#!/usr/bin/env bash
# Starts the real game in a window under Xvfb with Mesa's software OpenGL,
# asks for a screenshot after a few frames, and checks that a picture came out.
set -euo pipefail
game=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x800x24" \
  "$game" --frames 10 --seed 1 --data-dir "$out/data" --screenshot "$out/garage.png"
test -s "$out/garage.png"
python3 - "$out/garage.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (1280, 720), f"unexpected size {w}x{h}"
# Decode enough to see that the frame is not one flat colour.
pos, idat = 8, b""
while pos < len(data):
    length = struct.unpack(">I", data[pos:pos + 4])[0]
    kind = data[pos + 4:pos + 8]
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
raw = zlib.decompress(idat)
stride = 1 + w * 3
prev = bytearray(w * 3)
colours = set()
for y in range(h):
    kind = raw[y * stride]
    line = bytearray(raw[y * stride + 1:(y + 1) * stride])
    for i in range(len(line)):
        a = line[i - 3] if i >= 3 else 0
        b = prev[i]
        c = prev[i - 3] if i >= 3 else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    prev = line
    if y % 40 == 0:
        colours.update(bytes(line[x:x + 3]) for x in range(0, w * 3, 3 * 40))
assert len(colours) > 20, f"the frame looks blank ({len(colours)} colours)"
print(f"screenshot {w}x{h}, {len(colours)} sampled colours")
PY
