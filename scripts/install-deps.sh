#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold
  libopenscenegraph-dev openscenegraph
  libgtest-dev libgmock-dev libbenchmark-dev clang
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  libopenal-dev libsndfile1-dev libzmq3-dev cppzmq-dev libsdl2-dev
  qt6-base-dev libxcb1-dev libqt6sql6-sqlite sqlite3 espeak-ng sox
  gdb libzstd-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
