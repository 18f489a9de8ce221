#!/usr/bin/env python3
"""Runs the benchmarks and prints the table of docs/performance.md.

    python3 bench/report.py [BIN_DIR] [--repetitions N] [--json OUT]

BIN_DIR defaults to build/linux/bin. Every figure is the median CPU time of N
repetitions (default 5), divided by the median of its baseline from the same
program run. Ratios hold up far better than absolute times on a machine that
others share; run it when the machine is quiet all the same (see uptime).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

# (label, program, operation, baseline, today, target) at the sizes given.
TARGETS = [
    ("DecodeImage 24-bit -> ARGB32", "bench_decoder", "BM_Decode24ToArgb32/{s}", "BM_MemcpyHeap_Argb32/{s}", "1.9", "<= 0.8"),
    ("DecodeImage 8-bit -> gray", "bench_decoder", "BM_Decode8ToGray8/{s}", "BM_MemcpyHeap_Gray8/{s}", "10.6", "<= 1.5"),
    ("DecodeImage 8-bit -> alpha", "bench_decoder", "BM_Decode8ToAlpha32/{s}", "BM_MemcpyHeap_Argb32/{s}", "1.5", "<= 0.9"),
    ("DecodeImage 24-bit -> ARGB32, vs memcpy between surface-like buffers", "bench_decoder", "BM_Decode24ToArgb32/{s}",
     "BM_Memcpy_Argb32/{s}", "", ""),
    ("DecodeImage 8-bit -> gray, vs memcpy between surface-like buffers", "bench_decoder", "BM_Decode8ToGray8/{s}",
     "BM_Memcpy_Gray8/{s}", "", ""),
    ("DecodeImage 8-bit -> alpha, vs memcpy between surface-like buffers", "bench_decoder", "BM_Decode8ToAlpha32/{s}",
     "BM_Memcpy_Argb32/{s}", "", ""),
    ("Convert16To24 (new block), vs memcpy into a fresh heap block", "bench_dib_ops", "BM_Convert16To24/{s}",
     "BM_Memcpy_FreshHeap/{s}", "1.25-1.5", "<= 0.8"),
    ("Convert16To24 (new block), vs memcpy into a fresh DibAlloc block", "bench_dib_ops", "BM_Convert16To24/{s}",
     "BM_Memcpy_FreshBlock/{s}", "", ""),
    ("CreateSubDib whole (new block), vs memcpy into a fresh heap block", "bench_dib_ops", "BM_CreateSubDib/{s}",
     "BM_Memcpy_FreshHeap/{s}", "0.9", "<= 0.7"),
    ("CreateSubDib whole (new block), vs memcpy into a fresh DibAlloc block", "bench_dib_ops", "BM_CreateSubDib/{s}",
     "BM_Memcpy_FreshBlock/{s}", "", ""),
    ("BitBlt whole, vs memcpy into warm memory", "bench_dib_ops", "BM_BitBlt/{s}", "BM_Memcpy_Warm/{s}", "", ""),
]
FILE_TARGETS = [
    ("LoadFile2Dib 48 MB from the page cache, vs read() into a fresh heap block", "bench_dib_ops",
     "BM_LoadFile2Dib", "BM_ReadIntoFreshMemory", "0.8-1.0", "<= 0.6"),
    ("LoadFile2Dib 48 MB, vs read() into a fresh DibAlloc block", "bench_dib_ops", "BM_LoadFile2Dib",
     "BM_ReadIntoFreshBlock", "", ""),
    ("SaveDib2File 48 MB, vs write() of the same bytes", "bench_dib_ops", "BM_SaveDib2File", "BM_WriteSameBytes", "", ""),
]
PAINT_TARGETS = [
    ("software PaintDIB unscaled, 24-bit", "bench_paint", "BM_PaintUnscaled24/{s}", "BM_MemcpyUnscaledOutput/{s}", "3.5", "<= 1.3"),
    ("software PaintDIB unscaled, 32-bit", "bench_paint", "BM_PaintUnscaled32/{s}", "BM_MemcpyUnscaledOutput/{s}", "1.4", "<= 1.1"),
    ("software PaintDIB unscaled, 8-bit", "bench_paint", "BM_PaintUnscaled8/{s}", "BM_MemcpyUnscaledOutput/{s}", "1.25", "<= 1.2"),
    ("software PaintDIB 2x stretched, 24-bit", "bench_paint", "BM_PaintStretch2x24/{s}", "BM_MemcpyStretch2xOutput/{s}", "1.7", "<= 1.3"),
]
LEVELS = ["scalar", "sse2", "ssse3", "avx2", "avx512", "avx512vbmi"]
LEVEL_ROWS = [
    ("ConvertRows 24 -> ARGB32, 4096 x 4096", "bench_decoder", "BM_Convert24ToArgb32_Level/{l}", "BM_MemcpyHeap_Argb32/4096/4096"),
    ("ConvertRows 8 -> gray, 4096 x 4096", "bench_decoder", "BM_Convert8ToGray8_Level/{l}", "BM_MemcpyHeap_Gray8/4096/4096"),
    ("ConvertRows 8 -> alpha, 4096 x 4096", "bench_decoder", "BM_Convert8ToAlpha32_Level/{l}", "BM_MemcpyHeap_Argb32/4096/4096"),
    ("Convert16To24, 4096 x 4096 (vs fresh heap block)", "bench_dib_ops", "BM_Convert16To24_Level/{l}", "BM_Memcpy_FreshHeap/4096/4096"),
    ("PaintDIB unscaled 24-bit, 2048 x 1536", "bench_paint", "BM_PaintUnscaled24_Level/{l}", "BM_MemcpyUnscaledOutput/2048/1536"),
    ("PaintDIB unscaled 8-bit, 2048 x 1536", "bench_paint", "BM_PaintUnscaled8_Level/{l}", "BM_MemcpyUnscaledOutput/2048/1536"),
    ("PaintDIB 2x stretched 24-bit, 2048 x 1536", "bench_paint", "BM_PaintStretch2x24_Level/{l}", "BM_MemcpyStretch2xOutput/2048/1536"),
]


def run(bin_dir, program, repetitions):
    out = subprocess.run(
        [os.path.join(bin_dir, program), "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=false"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        times.setdefault(b["run_name"], []).append(b["cpu_time"] * scale)
    return {name: statistics.median(v) for name, v in times.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir", nargs="?", default="build/linux/bin")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--json")
    ap.add_argument("--only", help="run only this program")
    args = ap.parse_args()
    medians = {"bench_decoder": {}, "bench_dib_ops": {}, "bench_paint": {}}
    for program in [args.only] if args.only else list(medians):
        print(f"running {program} ...", file=sys.stderr)
        medians[program] = run(args.bin_dir, program, args.repetitions)

    def ratio(program, op, base):
        m = medians[program]
        if op not in m or base not in m:
            return None, None, None
        return m[op] / m[base], m[op], m[base]

    def table(rows, sizes):
        print("| operation | size | ms (median CPU) | baseline ms | ratio | today | target |")
        print("|---|---|---|---|---|---|---|")
        for label, program, op, base, today, target in rows:
            for i, s in enumerate(sizes):
                r, a, b = ratio(program, op.format(s=s), base.format(s=s))
                if r is None:
                    continue
                size = s.replace("/", " x ") if s else "4096 x 4096 x 24-bit"
                print(f"| {label} | {size} | {a:.3f} | {b:.3f} | {r:.2f}x | {today if i == 0 else ''} | "
                      f"{target if i == 0 else ''} |")

    table(TARGETS, ["4096/4096", "640/480", "64/64"])
    print()
    table(FILE_TARGETS, [""])
    print()
    table(PAINT_TARGETS, ["2048/1536", "640/480", "64/64"])
    print()
    print("| ratio at each kernel level | " + " | ".join(LEVELS) + " |")
    print("|---|" + "---|" * len(LEVELS))
    for label, program, op, base in LEVEL_ROWS:
        cells = []
        for i, _ in enumerate(LEVELS):
            r, _, _ = ratio(program, op.format(l=i), base)
            cells.append(f"{r:.2f}x" if r is not None else "-")
        print(f"| {label} | " + " | ".join(cells) + " |")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(medians, f, indent=1)


if __name__ == "__main__":
    main()
