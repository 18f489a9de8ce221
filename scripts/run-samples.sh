#!/usr/bin/env bash
# The main job on the bundled samples, on both builds: load each sample with
# CDib, report what it holds, save it again and check that it loads back; then
# have the decoder plug-in report and decode each sample through bmpdecode.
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
echo "== Linux decoder (bmpdecoder.so) =="
build/linux/bin/bmpdecode samples samples "$out/decoded-linux"
echo "== Win32 decoder (bmpdecoder.dll under Wine) =="
cmake/wine-run.sh build/win32/bin/bmpdecode.exe samples samples "$out/decoded-win32"
cmp -s <(cd "$out/decoded-linux" && cat *.bmp) <(cd "$out/decoded-win32" && cat *.bmp) &&
  echo "Both builds decoded the same bytes." || { echo "The builds decoded different bytes."; exit 1; }
