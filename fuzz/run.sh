#!/usr/bin/env bash
# Builds a fuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
# libFuzzer; preset "fuzz") and runs it for SECONDS seconds: fuzz_document over
# entity files, or with KIVEE_FUZZ_TARGET=fuzz_json the JSON reader of
# kivee-ent build, its seeds the JSON of the entity seeds.
#
#   bash fuzz/run.sh SECONDS [libFuzzer options...]
#
# KIVEE_FUZZ_BUILD_DIR names another build folder than build-fuzz/.
# The corpus grows in build-fuzz/corpus (corpus-json) and is reused by the next run; the seeds
# are made fresh by fuzz_make_seeds. An input that makes it fail is written to
# build-fuzz/artifacts/ and the script exits non-zero. Keep such an input in
# fuzz/regressions/NAME.ent (NAME.json for fuzz_json) once the fault is mended: CTest replays that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [libFuzzer options...]}
shift
dir=${KIVEE_FUZZ_BUILD_DIR:-build-fuzz}
target=${KIVEE_FUZZ_TARGET:-fuzz_document}
case $target in
fuzz_document) corpus=$dir/corpus seeds=$dir/seeds ;;
fuzz_json) corpus=$dir/corpus-json seeds=$dir/seeds-json ;;
*) echo "unknown fuzz target $target" >&2; exit 2 ;;
esac

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset fuzz -B "$dir" -DKIVEE_WERROR="$werror" >/dev/null
cmake --build "$dir" --target "$target" fuzz_make_seeds

mkdir -p "$corpus" "$dir/artifacts"
"$dir/fuzz/fuzz_make_seeds" "$dir/seeds" "$dir/seeds-json" >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

log="$dir/$target.log"
set +e
"$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
  "$@" "$corpus" "$seeds" fuzz/regressions >"$log" 2>&1
status=$?
set -e
# The last status line: executions, coverage, corpus size.
grep -E '^#[0-9]+' "$log" | tail -n 1 || true
grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
if [ $status -ne 0 ]; then
  echo "$target failed (exit $status); the end of $log:" >&2
  tail -n 60 "$log" >&2
  ls -1 "$dir/artifacts" >&2
fi
exit $status
