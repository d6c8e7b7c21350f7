#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test three ways:
#   1. the normal build (build/), every CTest test;
#   2. the document fuzzer for 60 seconds (clang, ASan + UBSan; fuzz/run.sh);
#   3. every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (CMakePresets.json, preset "asan", build-asan/); a leak fails its test.
# Stops at the first failure with a non-zero exit code. Under CI=true warnings
# are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

echo "== tests"
ctest --test-dir build --output-on-failure -j2

echo "== fuzzing for 60 s"
bash fuzz/run.sh 60

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset asan -DKIVEE_WERROR="$werror" >/dev/null
cmake --build --preset asan
ctest --preset asan
