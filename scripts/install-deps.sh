#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only missing ones are fetched.
# Usage: scripts/install-deps.sh [build|test]
set -euo pipefail
mode="${1:-build}"
pkgs=(juce-modules-source cmake ninja-build g++ pkg-config ccache
      libflac-dev libvorbis-dev libogg-dev)
if [[ "$mode" == test ]]; then
    pkgs+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libx11-dev libxtst-dev python3 lilv-utils serdi valgrind
           clang libclang-rt-14-dev llvm-14 lintian python3-pil liblilv-dev x11-utils clang-format)
fi
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
