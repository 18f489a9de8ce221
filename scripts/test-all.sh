#!/usr/bin/env bash
# Every test of every build: native, native with ASan+UBSan, native 32-bit
# (i686) with ASan+UBSan, the thread tests under ThreadSanitizer, Win32 under
# Wine; then each libFuzzer target for FUZZ_SECONDS (default 60) on x86-64 and
# on i686, so an input that crashes shows up before it lands.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export WINEPREFIX="$PWD/build/win32/wineprefix"
rc=0
timing() { printf '%-14s %4ds\n' "$1" "$2" >>build/test-all-times.txt; }
mkdir -p build && : >build/test-all-times.txt
for preset in linux linux-asan linux32-asan linux-tsan win32; do
  echo "== $preset =="
  start=$SECONDS
  scripts/build.sh "$preset"
  built=$SECONDS
  ctest --preset "$preset" -j2 || rc=1
  timing "$preset build" $((built - start))
  timing "$preset test" $((SECONDS - built))
done
wineserver -k 2>/dev/null || true
for preset in fuzz fuzz32; do
  start=$SECONDS
  scripts/fuzz.sh -p "$preset" "${FUZZ_SECONDS:-60}" || rc=1
  timing "$preset" $((SECONDS - start))
done
echo "== times =="
cat build/test-all-times.txt
exit $rc
