#!/usr/bin/env bash
# Installs what is needed, checks that the C++ files are formatted as
# .clang-format says (scripts/check-format.sh), builds, and runs every test
# three ways, each with a preset of CMakePresets.json:
#   1. the normal build (preset "default", build/; "ci", build-ci/, under CI=true),
#      every CTest test;
#   2. the document fuzzer for 60 seconds (preset "fuzz": clang, ASan + UBSan; fuzz/run.sh);
#   3. every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (preset "asan", build-asan/); a leak fails its test.
# Stops at the first failure with a non-zero exit code. Under CI=true warnings
# are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "== format"
bash scripts/check-format.sh
preset=default
werror=OFF
if [ "${CI:-}" = "true" ]; then
  preset=ci
  werror=ON
fi
bash scripts/build.sh "$preset"

echo "== tests"
ctest --preset "$preset"

echo "== fuzzing for 60 s"
bash fuzz/run.sh 60

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan -DKIVEE_WERROR="$werror" >/dev/null
cmake --build --preset asan
ctest --preset asan
