#!/usr/bin/env bash
# The main job on the bundled samples, on both builds: load each sample with
# CDib, report what it holds, save it again and check that it loads back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh linux
scripts/build.sh win32
out=build/samples-out
rm -rf "$out"
echo "== Linux (libDIB.so) =="
build/linux/bin/dibtool samples samples "$out/linux"
echo "== Win32 (DIB.dll under Wine) =="
export WINEPREFIX="$PWD/build/win32/wineprefix"
cmake/wine-run.sh build/win32/bin/dibtool.exe samples samples "$out/win32"
cmp -s <(cd "$out/linux" && cat *.bmp) <(cd "$out/win32" && cat *.bmp) &&
  echo "Both builds saved the same bytes." || { echo "The builds saved different bytes."; exit 1; }
