# What scripts/fuzz.sh and scripts/fuzz-merge.sh share; sourced, not run.
# Takes -p PRESET off the front of the caller's arguments and sets preset,
# out (its build folder) and bin (its programs).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset=fuzz
if [ "${1:-}" = "-p" ]; then preset=${2:?preset}; shift 2; fi
out=build/$preset
bin=$out/bin

# fuzz_targets "$@": the targets named, or every one built, into targets.
fuzz_targets() {
  targets=("$@")
  if [ ${#targets[@]} -eq 0 ]; then
    for t in "$bin"/fuzz_*; do targets+=("$(basename "$t")"); done
  fi
}

# The folder of a target's seeds, corpus and regressions.
fuzz_folder() { echo "fuzz/${1#fuzz_}"; }
