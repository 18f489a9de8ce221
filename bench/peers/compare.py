#!/usr/bin/env python3
"""Whole-process comparison of our tools with the libraries users pick
instead, on the same 4096 x 4096 files, each doing the same conversion.

    bench/peers/install.sh                     # once: the peers, from Debian's packages
    python3 bench/peers/compare.py [BIN_DIR]   # BIN_DIR: build/linux/bin

Runs are paired (ours, then each peer, in turn) and repeated; the table shows
median wall times and peer time / ours. Outputs go to /dev/null, or to a file
on tmpfs where the tool needs a file. Not a test: it needs the peers installed
and a quiet machine.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 4096
RUNS = int(os.environ.get("RUNS", "7"))


def bmp(path, bits, masks565=False):
    table = 1024 if bits == 8 else (12 if masks565 else 0)
    stride = (SIDE * bits // 8 + 3) & ~3
    off = 54 + table
    size = off + stride * SIDE
    head = struct.pack("<2sIHHI", b"BM", size, 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, bits, 3 if masks565 else 0, stride * SIDE, 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info)
        if masks565:
            f.write(struct.pack("<III", 0xF800, 0x07E0, 0x001F))
        # Pattern pixels (and a colourful table), the same for every program.
        rnd = os.urandom(1 << 20)
        left = table + stride * SIDE
        while left > 0:
            n = min(left, len(rnd))
            f.write(rnd[:n])
            left -= n


def build_peers(work):
    out = {}
    cc = ["gcc", "-O2"]
    sdl = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2"], capture_output=True, text=True)
    if sdl.returncode == 0:
        out["sdl"] = os.path.join(work, "sdl_convert")
        subprocess.run(cc + [os.path.join(HERE, "sdl_convert.c"), "-o", out["sdl"]] + sdl.stdout.split(), check=True)
    if os.path.exists("/usr/include/stb/stb_image.h"):
        out["stb"] = os.path.join(work, "stb_convert")
        subprocess.run(cc + [os.path.join(HERE, "stb_convert.c"), "-o", out["stb"], "-lm"], check=True)
    return out


def timed(cmd, check=True):
    t = time.perf_counter()
    # ImageMagick ends with status 1 on a warning about a 5-6-5 file's length
    # although it converts it; the peers' status is not ours to judge.
    subprocess.run(cmd, check=check, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/linux/bin")
    work = tempfile.mkdtemp(prefix="bmpk-peers-")
    shm = tempfile.mkdtemp(prefix="bmpk-peers-", dir="/dev/shm")
    try:
        f24, f8, f565 = (os.path.join(work, n) for n in ("rgb24.bmp", "pal8.bmp", "rgb565.bmp"))
        bmp(f24, 24)
        bmp(f8, 8)
        bmp(f565, 16, masks565=True)
        peers = build_peers(work)
        out = os.path.join(shm, "out.bmp")
        ours = {
            "24->32": [os.path.join(bin_dir, "dibtool"), "decode", f24, "/dev/null", "argb"],
            "8->gray": [os.path.join(bin_dir, "dibtool"), "decode", f8, "/dev/null", "gray"],
            "565->24": [os.path.join(bin_dir, "dibtool"), "to24", f565, out],
            "copy": [os.path.join(bin_dir, "dibtool"), "copy", f24, out],
        }
        # Debian's Python, which python3-pil installs into.
        py = ["/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable, "-c"]
        pil = "import sys; from PIL import Image; open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert(sys.argv[3]).tobytes())"
        others = {
            "24->32": [("SDL2", [peers.get("sdl"), f24, "/dev/null", "argb"]),
                       ("stb_image", [peers.get("stb"), f24, "/dev/null", "argb"]),
                       ("Pillow", py + [pil, f24, "/dev/null", "RGBA"]),
                       ("ImageMagick", ["convert", f24, "rgba:/dev/null"])],
            "8->gray": [("stb_image", [peers.get("stb"), f8, "/dev/null", "gray"]),
                        ("Pillow", py + [pil, f8, "/dev/null", "L"]),
                        ("ImageMagick", ["convert", f8, "gray:/dev/null"])],
            "565->24": [("SDL2", [peers.get("sdl"), f565, out, "bgr24"]),
                        ("Pillow", py + [pil, f565, out, "RGB"]),
                        ("ImageMagick", ["convert", f565, "bgr:" + out])],
            "copy": [("cp", ["cp", f24, out])],
        }
        print(f"| job | ours (ms) | peer | peer (ms) | peer / ours |\n|---|---|---|---|---|")
        for job, cmd in ours.items():
            peer_cmds = [(n, c) for n, c in others[job] if c[0] and (shutil.which(c[0]) or os.path.exists(c[0]))]
            t_ours, t_peer = [], {n: [] for n, _ in peer_cmds}
            timed(cmd)  # warm the page cache and the binaries
            for n, c in peer_cmds:
                timed(c, check=False)
            for _ in range(RUNS):
                t_ours.append(timed(cmd))
                for n, c in peer_cmds:
                    t_peer[n].append(timed(c, check=False))
            mo = statistics.median(t_ours) * 1e3
            for n, _ in peer_cmds:
                mp = statistics.median(t_peer[n]) * 1e3
                print(f"| {job} | {mo:.1f} | {n} | {mp:.1f} | {mp / mo:.2f} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(shm, ignore_errors=True)


if __name__ == "__main__":
    main()
