#!/usr/bin/env python3
"""The README's pictures, written by dibtool itself as PNG: it paints one
sample and decodes another, and paints each four times its size (PaintDIB
stretches by repeating pixels) into docs/images/.

    python3 scripts/make_pictures.py [BIN_DIR]   # BIN_DIR: build/linux/bin
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCALE = 4  # the samples are small: each pixel becomes SCALE x SCALE


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "linux", "bin")
    tool = os.path.join(bin_dir, "dibtool")
    samples = os.path.join(ROOT, "samples")
    images = os.path.join(ROOT, "docs", "images")
    os.makedirs(images, exist_ok=True)

    def enlarged(src, width, height, out):
        subprocess.run([tool, "paint", src, os.path.join(images, out),
                        f"--dest={width * SCALE}x{height * SCALE}+0+0"], check=True)

    with tempfile.TemporaryDirectory() as work:
        decoded = os.path.join(work, "decoded.bmp")
        subprocess.run([tool, "decode", os.path.join(samples, "ramp-rgb24.bmp"), decoded, "argb"], check=True)
        enlarged(os.path.join(samples, "gradient-rgb565.bmp"), 61, 48, "painted-gradient-rgb565.png")
        enlarged(decoded, 64, 48, "decoded-ramp-rgb24.png")


if __name__ == "__main__":
    main()
