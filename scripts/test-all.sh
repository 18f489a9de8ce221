#!/usr/bin/env bash
# Every test of every build: native, native with ASan+UBSan, native 32-bit
# (i686) with ASan+UBSan, the thread tests under ThreadSanitizer, Win32 and
# Win64 under Wine (each with its installed tree built against by a consumer
# program), both again in the platform compiler's C++ ABI; the packages: the .deb installed, run and removed, the two zips;
# then each libFuzzer target for FUZZ_SECONDS (default 60) on x86-64 and on
# i686, so an input that crashes shows up before it lands.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export WINEPREFIX="$PWD/build/win32/wineprefix"
rc=0
timing() { printf '%-14s %4ds\n' "$1" "$2" >>build/test-all-times.txt; }
mkdir -p build && : >build/test-all-times.txt
# The win64 test preset names its own 64-bit prefix.
# The builds in the platform compiler's ABI come after the MinGW ones, whose
# outputs they must match.
for preset in linux linux-asan linux32-asan linux-tsan win32 win64 win32-msvc win64-msvc; do
  echo "== $preset =="
  start=$SECONDS
  scripts/build.sh "$preset"
  built=$SECONDS
  ctest --preset "$preset" -j2 || rc=1
  timing "$preset build" $((built - start))
  timing "$preset test" $((SECONDS - built))
done
wineserver -k 2>/dev/null || true
WINEPREFIX="$PWD/build/win64/wineprefix" wineserver -k 2>/dev/null || true
start=$SECONDS
scripts/test-deb.sh || rc=1
timing "deb" $((SECONDS - start))
start=$SECONDS
for preset in win32 win64; do scripts/test-zip.sh "$preset" || rc=1; done
timing "zips" $((SECONDS - start))
for preset in fuzz fuzz32; do
  start=$SECONDS
  scripts/fuzz.sh -p "$preset" "${FUZZ_SECONDS:-60}" || rc=1
  timing "$preset" $((SECONDS - start))
done
echo "== times =="
cat build/test-all-times.txt
exit $rc
