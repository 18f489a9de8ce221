#!/usr/bin/env bash
# Writes tests/decoder/golden/decode-manifest.txt anew from the Linux build:
# what GetImageInfo and DecodeImage give for every corpus file, sample and
# generated case. Review the change with git diff; every build's ctest
# compares its own results with the file (Golden.EveryBuildGivesTheManifestsResults).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build build/linux --target test_decoder_plugin bmpdecoder
manifest=$PWD/tests/decoder/golden/decode-manifest.txt
(cd build/linux/bin && BMPK_GOLDEN_WRITE="$manifest" ./test_decoder_plugin --gtest_filter='Golden.*')
git --no-pager diff --stat -- "$manifest" || true
