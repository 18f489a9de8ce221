#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh linux|linux-asan|win32
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?preset}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"${JOBS:-2}"
