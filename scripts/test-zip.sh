#!/usr/bin/env bash
# The zip of a Windows build, as a user meets it: make it (cpack), unpack it
# into a fresh folder, and run the dibtool.exe inside under Wine, with only
# what the zip holds beside it. scripts/test-zip.sh win32|win64
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?preset: win32 or win64}
rm -f build/packages/bmpkit-*-"$preset".zip
cpack --preset "$preset" >/dev/null
zip=$(ls build/packages/bmpkit-*-"$preset".zip)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake -E chdir "$out" cmake -E tar xf "$PWD/$zip"
top=$(ls -d "$out"/bmpkit-*)
for f in bin/DIB.dll lib/DIB.lib bin/bmpdecoder.dll bin/libstdc++-6.dll bin/libwinpthread-1.dll \
         bin/dibtool.exe include/bmpkit/Dibdll.h include/bmpkit/host_abi.h LOADING-THE-PLUGIN.txt; do
  [ -e "$top/$f" ] || { echo "test-zip: $f is missing from $zip" >&2; exit 1; }
done
arch=win32; [ "$preset" = win64 ] && arch=win64
export WINEPREFIX="$PWD/build/$preset/wineprefix" WINEARCH=$arch
cmake/wine-run.sh "$top/bin/dibtool.exe" info samples/ramp-rgb24.bmp | tee "$out/info.txt"
# Both halves: CDib through DIB.dll, GetImageInfo through the plug-in beside it.
grep -q 'CDib 64 x 48, 24 bits.*decoder 64 x 48, 24 bits' "$out/info.txt" ||
  { echo "test-zip: dibtool.exe from $zip gave no full report" >&2; exit 1; }
echo "test-zip: $zip unpacked and ran"
