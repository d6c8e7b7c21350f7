#!/usr/bin/env bash
# Configures and builds KivEE with a preset of CMakePresets.json:
#   bash scripts/build.sh [PRESET [TARGET...]]
# PRESET is "default" (build/, release with debug info), or "ci" (build-ci/,
# warnings are errors) when CI=true. Without TARGETs every target of the
# preset is built (the programs and every test); with them, only those and
# what they need ("kivee kivee-ent": the two programs).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
[ $# -eq 0 ] && [ "${CI:-}" = "true" ] && preset=ci
[ $# -gt 0 ] && shift
cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
