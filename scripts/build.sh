#!/usr/bin/env bash
# Configures and builds KivEE into build/ (release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DKIVEE_WERROR="$werror" >/dev/null
cmake --build build
