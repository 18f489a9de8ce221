#!/usr/bin/env bash
# The per-call timings of the two Windows builds of one processor, side by
# side in one run under Wine: abi_time (CDib through each build's DIB.dll) and
# codec_host's timing mode (the platform-ABI host driving each build's
# plug-in), alternating builds over ROUNDS rounds; each figure is the median
# of the rounds' medians. Needs both builds made (win32 and win32-msvc, or
# win64 and win64-msvc).
#   scripts/abi-timing.sh [win32|win64] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-win32}
rounds=${2:-5}
arch=win32; [ "$preset" = win64 ] && arch=win64
export WINEPREFIX="$PWD/build/$preset/wineprefix" WINEARCH=$arch
run=cmake/wine-run.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mingw=build/$preset/bin
msvc=build/$preset-msvc/bin
for r in $(seq "$rounds"); do
  $run "$mingw/abi_time.exe" "$(winepath -w "$scratch" 2>/dev/null)" | sed 's/^/mingw /' >>"$scratch/times"
  $run "$msvc/abi_time.exe" "$(winepath -w "$scratch" 2>/dev/null)" | sed 's/^/msvc /' >>"$scratch/times"
  if [ -x "$msvc/codec_host.exe" ]; then
    $run "$msvc/codec_host.exe" time "$mingw/bmpdecoder.dll" | sed 's/^/mingw /' >>"$scratch/times"
    $run "$msvc/codec_host.exe" time "$msvc/bmpdecoder.dll" | sed 's/^/msvc /' >>"$scratch/times"
  fi
done
python3 - "$scratch/times" <<'PY'
import sys, statistics, collections
t = collections.defaultdict(list)
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) < 3:
        continue
    try:
        t[(parts[0], " ".join(parts[1:-1]))].append(float(parts[-1]))
    except ValueError:
        pass
ops = sorted({op for _, op in t}, key=lambda o: o)
print(f"| operation | MinGW (ms) | platform ABI (ms) | platform / MinGW |")
print(f"|---|---:|---:|---:|")
for op in ops:
    a, b = t.get(("mingw", op)), t.get(("msvc", op))
    if not a or not b:
        continue
    ma, mb = statistics.median(a), statistics.median(b)
    print(f"| {op} | {ma:.3f} | {mb:.3f} | {mb / ma:.2f} |")
PY
