#!/usr/bin/env bash
# Every test of both builds: native, native with ASan+UBSan, and Win32 under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export WINEPREFIX="$PWD/build/win32/wineprefix"
rc=0
for preset in linux linux-asan win32; do
  echo "== $preset =="
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j2 || rc=1
done
wineserver -k 2>/dev/null || true
exit $rc
