#!/usr/bin/env bash
# Builds the benchmark (preset "bench": build-bench/, or KIVEE_BENCH_BUILD_DIR;
# release with debug info, as scripts/build.sh),
# makes its files, runs it and prints a table of medians and ratios, and each
# budget's measured ratio beside its limit; then the editor's own figures
# (gui_list_bench) and their targets, when it is built with the editor.
#   bash bench/run.sh [Google Benchmark options, e.g. --benchmark_filter=50m]
# Takes a few minutes and about 350 MB of disk in build-bench/data.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KIVEE_BENCH_BUILD_DIR:-build-bench}
bash scripts/install-deps.sh
cmake --preset bench -B "$dir" >/dev/null
targets=(bench_make_files bench_kivee bench_floor kivee-ent)
gui=0
if grep -q '^KIVEE_BUILD_GUI:BOOL=ON$' "$dir/CMakeCache.txt"; then
  targets+=(gui_list_bench)
  gui=1
fi
cmake --build "$dir" --target "${targets[@]}"
"$dir/bench/bench_make_files" "$dir/data" >/dev/null
"$dir/bench/bench_kivee" "$dir/data" "$@"
if [ $gui = 1 ]; then
  echo
  echo "The editor (offscreen platform). Targets: open + select + paint under 300 ms;"
  echo "each filter or find step under 100 ms at 100,000 properties (find's Enter under 50),"
  echo "under 1,000 at 1,500,000."
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$dir/bench/gui_list_bench" 5
fi
