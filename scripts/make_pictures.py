#!/usr/bin/env python3
"""The README's pictures: dibtool paints one sample and decodes another, and
this turns what they wrote into PNG files under docs/images/ (Python's
standard library only: zlib and struct).

    python3 scripts/make_pictures.py [BIN_DIR]   # BIN_DIR: build/linux/bin
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCALE = 4  # the samples are small: each pixel becomes SCALE x SCALE


def read_bmp(path):
    """Rows of (r, g, b), top row first, of a bottom-up BI_RGB file of 8 or 32 bits."""
    data = open(path, "rb").read()
    off, = struct.unpack_from("<I", data, 10)
    size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if compression != 0 or bits not in (8, 32) or width <= 0 or height <= 0:
        sys.exit(f"{path}: not a bottom-up 8- or 32-bit BI_RGB file")
    table = [data[14 + size + 4 * i:14 + size + 4 * i + 3] for i in range(256)] if bits == 8 else None
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[off + y * stride:off + y * stride + width * bits // 8]
        if bits == 8:
            rows.append([(table[i][2], table[i][1], table[i][0]) for i in row])
        else:
            rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, len(row), 4)])
    return rows


def write_png(path, rows):
    width, height = len(rows[0]) * SCALE, len(rows) * SCALE
    raw = bytearray()
    for row in rows:
        line = b"\0" + b"".join(bytes(px) * SCALE for px in row)
        raw += line * SCALE

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
    print(f"{os.path.relpath(path, ROOT)}: {width} x {height}")


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "linux", "bin")
    tool = os.path.join(bin_dir, "dibtool")
    samples = os.path.join(ROOT, "samples")
    images = os.path.join(ROOT, "docs", "images")
    os.makedirs(images, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        painted, decoded = os.path.join(work, "painted.bmp"), os.path.join(work, "decoded.bmp")
        subprocess.run([tool, "paint", os.path.join(samples, "gradient-rgb565.bmp"), painted], check=True)
        subprocess.run([tool, "decode", os.path.join(samples, "ramp-rgb24.bmp"), decoded, "argb"], check=True)
        write_png(os.path.join(images, "painted-gradient-rgb565.png"), read_bmp(painted))
        write_png(os.path.join(images, "decoded-ramp-rgb24.png"), read_bmp(decoded))


if __name__ == "__main__":
    main()
