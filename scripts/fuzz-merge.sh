#!/usr/bin/env bash
# Keeps what fuzzing reached: merges the inputs of build/<preset>/corpus/<target>
# that add coverage into fuzz/<folder>/corpus/, which CTest replays on every
# build (the 32-bit sanitizer build and Win32 under Wine included).
#
#   scripts/fuzz-merge.sh [-p fuzz|fuzz32] [target...]
#
# Only inputs of at most FUZZ_MERGE_MAX_LEN bytes (default 16 KiB) are kept,
# so the folder stays small; run scripts/fuzz.sh first.
source "$(dirname "$0")/fuzz-common.sh"
fuzz_targets "$@"
for t in "${targets[@]}"; do
  folder=$(fuzz_folder "$t")
  work=$out/corpus/$t
  [ -d "$work" ] || { echo "nothing fuzzed for $t in $work" >&2; continue; }
  mkdir -p "$folder/corpus"
  before=$(ls "$folder/corpus" | wc -l)
  "$bin/$t" -merge=1 -max_len="${FUZZ_MERGE_MAX_LEN:-16384}" -timeout="${FUZZ_TIMEOUT:-1}" \
    "$folder/corpus" "$work" >"$out/$t.merge.log" 2>&1
  echo "$t: $before -> $(ls "$folder/corpus" | wc -l) inputs, $(du -sh "$folder/corpus" | cut -f1)"
done
