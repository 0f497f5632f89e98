#!/usr/bin/env bash
# Installs the Debian packages that are missing for one job:
#   install-deps.sh host   what the host build of the zmfrc command and its demo need
#   install-deps.sh all    that and the whole test tool chain (the default)
set -euo pipefail

host=(cmake ninja-build g++ zlib1g-dev libxxhash-dev
  pkg-config libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev)
tests=(
  clang libclang-rt-14-dev clang-format groff-base
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64 gstreamer1.0-plugins-good
  xvfb x11-utils imagemagick
  ffmpeg
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-x
)

case "${1:-all}" in
  host) packages=("${host[@]}") ;;
  all) packages=("${host[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [host|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
