#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, but only those
# that are missing, so that a machine that has everything is not touched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  libssl-dev zlib1g-dev libgmp-dev
  libx11-dev libxtst-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  xvfb xauth fonts-dejavu-core fonts-liberation poppler-utils
  xdotool twm x11-utils
  desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db dpkg-dev
  clang clang-format
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(gnupg openssl coreutils gzip hyperfine)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
