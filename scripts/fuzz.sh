#!/usr/bin/env bash
# Coverage-guided fuzzing with libFuzzer (clang, ASan+UBSan), seeded with the
# third-party corpus and our samples: scripts/fuzz.sh [seconds per target] [target...]
# Inputs are at most 64 KiB, and every operation on one must finish well
# under a second: -timeout=1 reports any input that takes longer as a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}; shift || true
scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBMPK_BUILD_TESTS=OFF -DBMPK_BUILD_TOOLS=OFF -DBMPK_BUILD_FUZZ=ON -DBMPK_LIBFUZZER=ON -DBMPK_SANITIZE=ON >/dev/null
cmake --build build/fuzz -j"${JOBS:-2}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd build/fuzz/bin && ls fuzz_* 2>/dev/null))
for t in "${targets[@]}"; do
  work="build/fuzz/corpus-$t"
  mkdir -p "$work"
  echo "== $t for ${seconds}s =="
  (cd build/fuzz/bin && ./"$t" -max_total_time="$seconds" -max_len=65536 -timeout=1 \
     -artifact_prefix="../crash-$t-" "../corpus-$t" ../../../../shared/corpus ../../../samples)
done
