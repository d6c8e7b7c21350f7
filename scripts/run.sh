#!/usr/bin/env bash
# Installs, builds the two programs (the editor and kivee-ent; the tests are
# built by scripts/test.sh) and starts the editor on the shipped sample file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default kivee kivee-ent
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): cannot show the editor's window."
  echo "Checking the sample file with kivee-ent instead:"
  ./build/src/cli/kivee-ent check examples/sample.ent && echo "examples/sample.ent: valid entity file"
  echo "To see the window without a desktop, run: xvfb-run -a ./build/src/ui/kivee examples/sample.ent"
  exit 0
fi
exec ./build/src/ui/kivee examples/sample.ent
