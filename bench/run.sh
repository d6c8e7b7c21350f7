#!/usr/bin/env bash
# Builds the benchmark (build-bench/, release with debug info, as scripts/build.sh),
# makes its files, runs it and prints a table of medians and ratios; then the
# editor's own figures (gui_list_bench), when it is built with the editor.
#   bash bench/run.sh [Google Benchmark options, e.g. --benchmark_filter=50m]
# Takes a few minutes and about 250 MB of disk in build-bench/data.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KIVEE_BENCH_BUILD_DIR:-build-bench}
bash scripts/install-deps.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVEE_BUILD_BENCH=ON -DKIVEE_BUILD_TESTS=OFF >/dev/null
targets=(bench_make_files bench_kivee bench_floor kivee-ent)
gui=0
# grep reads the whole list: with -q it could stop early, and pipefail would
# then take ninja's broken pipe for "not built".
if ninja -C "$dir" -t targets all 2>/dev/null | grep -E '(^|/)gui_list_bench: CXX_EXECUTABLE' >/dev/null; then
  targets+=(gui_list_bench)
  gui=1
fi
cmake --build "$dir" --target "${targets[@]}"
"$dir/bench/bench_make_files" "$dir/data" >/dev/null
"$dir/bench/bench_kivee" "$dir/data" "$@"
if [ $gui = 1 ]; then
  echo
  echo "The editor (offscreen platform):"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$(find "$dir" -name gui_list_bench -type f -perm -u+x | head -n 1)" 5
fi
