#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, only those missing.
#   scripts/ensure-packages.sh           everything ./test needs
#   scripts/ensure-packages.sh program   only what building and starting the program needs (./run)
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libicu-dev nlohmann-json3-dev zlib1g-dev
  fonts-noto-ui-core fonts-noto-core
  xvfb xauth
)
if [ "${1:-}" != program ]; then
  packages+=(
    pkg-config lld libgtest-dev libbenchmark-dev
    poppler-utils mdbtools time libsqlite3-dev
    clang libclang-rt-14-dev
  )
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
