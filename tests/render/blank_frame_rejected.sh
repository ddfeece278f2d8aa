#!/usr/bin/env bash
# The screenshot checker must turn down what a broken renderer leaves behind:
# a frame of one flat colour (black, or the clear colour alone).
#   blank_frame_rejected.sh CHECKER OUT_DIR
set -euo pipefail
checker=$1
out=$2
mkdir -p "$out"
for rgb in "0 0 0" "23 26 33"; do
  png="$out/flat-${rgb// /-}.png"
  python3 - "$png" $rgb <<'PY'
import struct, sys, zlib
path, r, g, b = sys.argv[1], *map(int, sys.argv[2:5])
w, h = 1280, 720
row = b"\x00" + bytes([r, g, b]) * w
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(row * h)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
PY
  if "$checker" "$png" --size 1280x720; then
    echo "the checker passed a flat frame ($rgb)" >&2
    exit 1
  fi
done
echo "flat frames are rejected"
