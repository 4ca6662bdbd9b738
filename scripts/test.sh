#!/usr/bin/env bash
# Runs the whole test suite from a fresh Debian 12 machine (as root): installs the packages,
# builds everything in build/ and runs every test.
#   scripts/test.sh           everything
#   scripts/test.sh --quick   unit tests only (for iteration)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

scripts/install-deps.sh test

build_dir="${VERANTO_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVERANTO_UPDATE_ENDPOINT="http://127.0.0.1:8787" \
      -DVERANTO_BUILD_TESTS=ON -DVERANTO_BUILD_BENCH=ON -DVERANTO_BUILD_TOOLS=ON >/dev/null
scripts/locked-build.sh "$build_dir"

cd "$build_dir"
if ((quick)); then
    ctest --output-on-failure -L quick
else
    ctest --output-on-failure
fi
