#!/usr/bin/env bash
# Coverage-guided fuzzing with libFuzzer (clang, ASan+UBSan), seeded with the
# third-party corpus, our samples, and each target's seeds, corpus and regressions:
#
#   scripts/fuzz.sh [-p fuzz|fuzz32] [seconds per target] [target...]
#
# Defaults: the x86-64 build (preset fuzz), 60 s, every target; fuzz32 is the
# same on i686, where size arithmetic wraps sooner. Each target keeps what it
# learns in build/<preset>/corpus/<target>. An input
# that crashes, leaks, runs out of memory or takes longer than the timeout is
# copied into fuzz/<folder>/regressions/, which CTest replays on every build;
# commit it with its fix. The run fails when any target found something.
# Figures of each run go to build/<preset>/stats.tsv.
#
# Environment: BMPK_CORPUS_DIR (default ../shared/corpus), FUZZ_MAX_LEN,
# FUZZ_TIMEOUT (seconds per input), FUZZ_ARGS (more libFuzzer options).
source "$(dirname "$0")/fuzz-common.sh"
seconds=${1:-60}; shift || true
max_len=${FUZZ_MAX_LEN:-65552}   # 64 KiB of file and palette, plus the options some targets read
timeout=${FUZZ_TIMEOUT:-1}       # inputs of at most 64 KiB must finish well under a second
corpus=${BMPK_CORPUS_DIR:-../shared/corpus}

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"${JOBS:-2}"

fuzz_targets "$@"
seeds=(samples)
[ -d "$corpus" ] && seeds+=("$corpus") || echo "note: no corpus at $corpus; seeding from the samples only"
stats=$out/stats.tsv
[ -f "$stats" ] || printf 'date\ttarget\tseconds\texecutions\tedges\tfeatures\tcorpus\tfindings\n' >"$stats"

failed=()
for t in "${targets[@]}"; do
  folder=$(fuzz_folder "$t")
  [ -d "$folder" ] || { echo "no folder $folder for $t" >&2; exit 2; }
  work=$out/corpus/$t
  findings=$out/findings/$t
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  extra=()
  for d in "$folder/seeds" "$folder/corpus" "$folder/regressions"; do [ -d "$d" ] && extra+=("$d"); done
  echo "== $t ($preset) for ${seconds}s =="
  log=$out/$t.log
  rc=0
  "$bin/$t" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
    -dict=fuzz/bmp.dict -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_ARGS:-} \
    "$work" "${seeds[@]}" "${extra[@]}" >"$log" 2>&1 || rc=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" | tail -2 || true
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -oE '(INITED|DONE|NEW|REDUCE|pulse) +cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$' || true)
  features=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$' || true)
  found=0
  for a in "$findings"/*; do
    [ -f "$a" ] || continue
    found=$((found + 1))
    mkdir -p "$folder/regressions"
    cp "$a" "$folder/regressions/"
    echo "FINDING: $a -> $folder/regressions/$(basename "$a")"
  done
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed+=("$t")
    sed -n '/==ERROR\|ERROR: libFuzzer\|SUMMARY\|runtime error/,+25p' "$log" | head -60
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$t" "$seconds" "${execs:-?}" "${edges:-?}" \
    "${features:-?}" "$(ls "$work" | wc -l)" "$found" >>"$stats"
  echo "   executions ${execs:-?}, edges ${edges:-?}, findings $found (log: $log)"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}. Their inputs are in the regressions folders; fix and commit them." >&2
  exit 1
fi
