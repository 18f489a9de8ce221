#!/usr/bin/env bash
# The main job: a short tour of dibtool over the bundled samples, on the Linux
# build and on the Win32 and Win64 builds under Wine, which must all write the
# same bytes.
# Each build: report every sample (CDib and the decoder plug-in), load, save,
# paint and decode every sample, then cut, paste, convert, paint stretched and
# decode a rectangle of one each, as .bmp and as .png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh linux
scripts/build.sh win32
scripts/build.sh win64
out=build/samples-out
rm -rf "$out"

# tour LABEL OUTDIR COMMAND...: the tour with one build's dibtool.
tour() {
  local label=$1 dir=$2
  shift 2
  mkdir -p "$dir/tour"
  echo "== $label =="
  local t=("$@")
  echo "\$ dibtool info samples/*.bmp"
  "${t[@]}" info samples/*.bmp
  echo "\$ dibtool samples --png samples $dir"
  "${t[@]}" samples --png samples "$dir"
  # Each picture of the tour as .bmp and as .png.
  local ext
  for ext in bmp png; do
    echo "\$ dibtool crop samples/ramp-rgb24.bmp $dir/tour/crop.$ext 32x16+8+8"
    "${t[@]}" crop samples/ramp-rgb24.bmp "$dir/tour/crop.$ext" 32x16+8+8
    echo "\$ dibtool paste $dir/tour/crop.bmp samples/ramp-rgb24.bmp $dir/tour/paste.$ext 20,30"
    "${t[@]}" paste "$dir/tour/crop.bmp" samples/ramp-rgb24.bmp "$dir/tour/paste.$ext" 20,30
    echo "\$ dibtool to24 samples/gradient-rgb565.bmp $dir/tour/rgb24.$ext"
    "${t[@]}" to24 samples/gradient-rgb565.bmp "$dir/tour/rgb24.$ext"
    echo "\$ dibtool paint samples/gray-pal8.bmp $dir/tour/paint-2x.$ext --dest 126x96+0+0"
    "${t[@]}" paint samples/gray-pal8.bmp "$dir/tour/paint-2x.$ext" --dest 126x96+0+0
    echo "\$ dibtool decode samples/ramp-rgb24.bmp $dir/tour/rect.$ext argb 16x8+4+2 10,20"
    "${t[@]}" decode samples/ramp-rgb24.bmp "$dir/tour/rect.$ext" argb 16x8+4+2 10,20
  done
  echo
}

tour "Linux: libDIB.so, bmpdecoder.so" "$out/linux" build/linux/bin/dibtool
# Each Windows build runs in the Wine prefix of its own build tree.
WINEPREFIX="$PWD/build/win32/wineprefix" \
  tour "Win32: DIB.dll, bmpdecoder.dll under Wine" "$out/win32" cmake/wine-run.sh build/win32/bin/dibtool.exe
WINEPREFIX="$PWD/build/win64/wineprefix" \
  tour "Win64: DIB.dll, bmpdecoder.dll (x86-64) under Wine" "$out/win64" cmake/wine64-run.sh build/win64/bin/dibtool.exe

# Every file each Windows build wrote, byte for byte against the Linux build's.
files=$(cd "$out/linux" && find . -type f | sort)
for build in win32 win64; do
  [ "$files" = "$(cd "$out/$build" && find . -type f | sort)" ] ||
    { echo "The $build build wrote other files than the Linux build."; exit 1; }
  for f in $files; do
    cmp -s "$out/linux/$f" "$out/$build/$f" || { echo "The $build build wrote other bytes: $f"; exit 1; }
  done
done
# Every PNG has the pixels of the .bmp written beside it, as a PNG reader of
# our own reads them (tests/tools/png_reference.py: zlib and the filters).
pngs=0
for f in $(cd "$out/linux" && find . -name '*.png' | sort); do
  python3 tests/tools/png_reference.py "$out/linux/$f" "$out/linux/${f%.png}.bmp" >/dev/null ||
    { echo "PNG and .bmp differ: $f"; exit 1; }
  pngs=$((pngs + 1))
done
echo "All three builds wrote the same $(echo "$files" | wc -l) files, byte for byte;"
echo "each of the $pngs PNG files has the pixels of the .bmp beside it:"
echo "  saved, painted and decoded samples in $out/<build>/{saved,painted,decoded} (linux, win32, win64),"
echo "  the tour's files in $out/<build>/tour (.bmp and .png)."
