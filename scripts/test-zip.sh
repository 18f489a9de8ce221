#!/usr/bin/env bash
# The zip of a Windows build, as a user meets it: make it (cpack), unpack it
# into a fresh folder, and run what is inside under Wine with only what the
# zip holds beside it: an application of the platform compiler's ABI against
# the top-level DIB.dll, and the MinGW dibtool.exe in mingw/bin.
# Needs the preset's build and its build in the platform compiler's ABI
# (win32 and win32-msvc, or win64 and win64-msvc).
# scripts/test-zip.sh win32|win64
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
for f in bin/DIB.dll lib/DIB.lib bin/bmpdecoder.dll include/bmpkit/Dibdll.h include/bmpkit/DibPalette.h \
         include/bmpkit/host_abi.h LOADING-THE-PLUGIN.txt WHICH-DIB.txt \
         mingw/bin/DIB.dll mingw/lib/DIB.lib mingw/bin/bmpdecoder.dll mingw/bin/libstdc++-6.dll \
         mingw/bin/libwinpthread-1.dll mingw/bin/dibtool.exe; do
  [ -e "$top/$f" ] || { echo "test-zip: $f is missing from $zip" >&2; exit 1; }
done
# The top-level DIB.dll is the platform ABI's: decorated names, system DLLs only.
llvm-readobj --coff-exports "$top/bin/DIB.dll" | grep -q 'Name: ?LoadFile2Dib@CDib@@' ||
  { echo "test-zip: bin/DIB.dll does not export CDib with the platform compiler's names" >&2; exit 1; }
if llvm-objdump -p "$top/bin/DIB.dll" | grep 'DLL Name' | grep -qiv 'kernel32\|user32\|gdi32\|msvcrt\|ntdll'; then
  echo "test-zip: bin/DIB.dll needs more than the system's DLLs" >&2; exit 1
fi
arch=win32; [ "$preset" = win64 ] && arch=win64
export WINEPREFIX="$PWD/build/$preset/wineprefix" WINEARCH=$arch
# An application of that ABI beside the zip's DIB.dll alone.
cp "build/$preset-msvc/bin/dib_caller.exe" "$top/bin/"
cmake/wine-run.sh "$top/bin/dib_caller.exe" checks | tee "$out/caller.txt"
grep -q ': 0 failures' "$out/caller.txt" ||
  { echo "test-zip: an application of the platform compiler's ABI failed with bin/DIB.dll of $zip" >&2; exit 1; }
rm "$top/bin/dib_caller.exe"
cmake/wine-run.sh "$top/mingw/bin/dibtool.exe" info samples/ramp-rgb24.bmp | tee "$out/info.txt"
# Both halves: CDib through DIB.dll, GetImageInfo through the plug-in beside it.
grep -q 'CDib 64 x 48, 24 bits.*decoder 64 x 48, 24 bits' "$out/info.txt" ||
  { echo "test-zip: dibtool.exe from $zip gave no full report" >&2; exit 1; }
echo "test-zip: $zip unpacked and ran"
