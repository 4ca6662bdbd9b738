#!/usr/bin/env bash
# Builds the Debian package oru-veranto_<version>_amd64.deb (cmake/VerantoDebianPackage.cmake)
# from a Linux build tree: the VST3, LV2 and Standalone, the factory presets written through the
# built VST3, the icon, then CPack. From a fresh Debian 12 machine (as root).
#
#   scripts/build-deb.sh [BUILD_DIR]     default: VERANTO_BUILD_DIR, else build/
#
# A tree that does not exist yet is configured Release, with the update check on
# VERANTO_UPDATE_ENDPOINT (default http://127.0.0.1:8787, as in every build made here); an existing
# tree keeps its own settings. A release package passes the maker's endpoint, in a tree of its own:
#   VERANTO_UPDATE_ENDPOINT=https://velmorand.com scripts/build-deb.sh build-release
# The package lands in BUILD_DIR/package/; its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="$(realpath -m "${1:-${VERANTO_BUILD_DIR:-build}}")"

scripts/install-deps.sh build
# dpkg-shlibdeps (dpkg-dev) and file for CPack's dependency search; Pillow draws the icon.
scripts/apt-install-missing.sh dpkg-dev file python3-pil

endpoint="${VERANTO_UPDATE_ENDPOINT:-http://127.0.0.1:8787}"
if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S . --preset main -B "$build_dir" -DVERANTO_UPDATE_ENDPOINT="$endpoint" >/dev/null
elif [[ -n "${VERANTO_UPDATE_ENDPOINT:-}" ]] \
     && ! grep -qx "VERANTO_UPDATE_ENDPOINT:STRING=$VERANTO_UPDATE_ENDPOINT" "$build_dir/CMakeCache.txt"; then
    echo "build-deb: $build_dir is configured with another update endpoint; use a new build tree" >&2
    exit 1
fi
if [[ ! -f "$build_dir/CPackConfig.cmake" ]]; then
    echo "build-deb: $build_dir has no packaging (configure it with VERANTO_BUILD_TOOLS=ON, without sanitizers)" >&2
    exit 1
fi

scripts/locked-build.sh "$build_dir" package-contents

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
deb="$build_dir/package/oru-veranto_${version}_amd64.deb"
rm -f "$deb"
(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake) >"$build_dir/package.log" 2>&1 \
    || { cat "$build_dir/package.log" >&2; exit 1; }
[[ -f "$deb" ]] || { echo "build-deb: cpack made no $deb" >&2; cat "$build_dir/package.log" >&2; exit 1; }
echo "$deb"
