#!/usr/bin/env bash
# Installs what KivEE needs on Debian 12. Idempotent: asks apt only when a
# package is missing, and says nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libjpeg-dev
  libsimdjson-dev  # reads the tree JSON
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  clang libclang-rt-14-dev llvm  # llvm: the symbolizer for sanitizer reports
  libbenchmark-dev
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
