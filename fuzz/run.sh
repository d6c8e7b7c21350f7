#!/usr/bin/env bash
# Builds the document fuzzer with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, libFuzzer; preset "fuzz") and runs it for SECONDS seconds.
#
#   bash fuzz/run.sh SECONDS [libFuzzer options...]
#
# KIVEE_FUZZ_BUILD_DIR names another build folder than build-fuzz/.
# The corpus grows in build-fuzz/corpus and is reused by the next run; the seeds
# are made fresh by fuzz_make_seeds. An input that makes it fail is written to
# build-fuzz/artifacts/ and the script exits non-zero. Keep such an input in
# fuzz/regressions/NAME.ent once the fault is mended: CTest replays that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [libFuzzer options...]}
shift
dir=${KIVEE_FUZZ_BUILD_DIR:-build-fuzz}

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset fuzz -B "$dir" -DKIVEE_WERROR="$werror" >/dev/null
cmake --build "$dir" --target fuzz_document fuzz_make_seeds

mkdir -p "$dir/corpus" "$dir/artifacts"
"$dir/fuzz/fuzz_make_seeds" "$dir/seeds" >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

log="$dir/fuzz.log"
set +e
"$dir/fuzz/fuzz_document" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
  "$@" "$dir/corpus" "$dir/seeds" fuzz/regressions >"$log" 2>&1
status=$?
set -e
# The last status line: executions, coverage, corpus size.
grep -E '^#[0-9]+' "$log" | tail -n 1 || true
grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
if [ $status -ne 0 ]; then
  echo "fuzz_document failed (exit $status); the end of $log:" >&2
  tail -n 60 "$log" >&2
  ls -1 "$dir/artifacts" >&2
fi
exit $status
