#!/usr/bin/env bash
# Configures and builds KivEE with a preset of CMakePresets.json:
#   bash scripts/build.sh [PRESET]
# PRESET is "default" (build/, release with debug info), or "ci" (build-ci/,
# warnings are errors) when CI=true.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
[ $# -eq 0 ] && [ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
