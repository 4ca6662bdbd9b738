#!/usr/bin/env bash
# The Windows part of the test suite, from a fresh Debian 12 machine (as root):
#   1. cross-builds the module, its installer, the host-level tests and veranto-render
#      (scripts/build-windows.sh, which also writes the factory presets in the Linux build);
#   2. builds the Linux renderer, the reference for the render comparisons (VERANTO_BUILD_DIR,
#      default build/);
#   3. runs the tests registered in build-windows/ (tests/windows/CMakeLists.txt): the module and
#      the installer read from outside, the host-level tests under Wine, Windows renders against
#      Linux renders, and the installer run silently in a fresh prefix of its own.
# Exit status non-zero on any failure. Wine runs in its own prefix (build-windows/wine) on a
# virtual display, outside the build lock.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

build_dir="$root/${VERANTO_WINDOWS_BUILD_DIR:-build-windows}"
linux_build="$root/${VERANTO_BUILD_DIR:-build}"

scripts/apt-install-missing.sh wine wine64 python3-pefile xvfb xauth
scripts/build-windows.sh

scripts/locked-build.sh "$linux_build" veranto-render
cmake -S . -B "$build_dir" -DVERANTO_LINUX_RENDERER="$linux_build/tools/render/veranto-render" \
      -DVERANTO_WINEPREFIX="$build_dir/wine" >/dev/null

export WINEPREFIX="$build_dir/wine" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "test-windows: creating the Wine prefix $WINEPREFIX"
    DISPLAY= wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi

# Everything under one virtual display (the editor tests open windows; nothing appears on a
# developer's desktop) and one Wine server. The server's service processes start with the first
# program and live as long as the server: they are started first, away from ctest's output pipes,
# which ctest would otherwise wait on until the test times out.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
    status=0
    ctest --output-on-failure || status=$?
    wineserver -k 2>/dev/null
    wineserver -w
    exit $status'
