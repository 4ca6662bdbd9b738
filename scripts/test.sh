#!/usr/bin/env bash
# Runs the whole test suite from a fresh Debian 12 machine (as root): installs the packages,
# builds and runs, in order,
#   1. the Release build: unit, chain, realtime, stress, host-level (VST3 hosting) and renderer
#      tests, and the Debian package (built by scripts/build-deb.sh, read without installing it);
#   2. the sanitizer builds: ASan+UBSan (with leak checks and the fuzzers) and TSan;
#   3. the Windows module and its installer, cross-built with MinGW-w64 and run under Wine.
# Before them, every C and C++ file is checked against .clang-format.
#   scripts/test.sh           everything
#   scripts/test.sh --quick   the formatting and the Release unit tests only, building only their
#                             programs (for iteration)
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

scripts/install-deps.sh test || exit 1

logdir="$(mktemp -d)"
passed=0
failed=0
failed_phases=()

# Runs one phase, adding the counts of every ctest summary it prints to the totals.
phase() {
    local name="$1"; shift
    echo "=== $name"
    local log="$logdir/$name.log"
    "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local counted=0
    while read -r line; do
        local f n
        f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
        n=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
        passed=$((passed + n - f))
        failed=$((failed + f))
        counted=1
    done < <(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log")
    if ((status != 0)); then
        failed_phases+=("$name")
        ((counted)) || failed=$((failed + 1))
    fi
}

release() {
    cmake -S . --preset tests >/dev/null || return 1
    scripts/locked-build.sh build || return 1
    (cd build && ctest --output-on-failure)
}

# Once build/ is configured, ninja configures again by itself when a CMake file changes.
quick_release() {
    if [[ ! -f build/build.ninja ]]; then
        cmake -S . --preset tests >/dev/null || return 1
    fi
    scripts/locked-build.sh build quick-tests || return 1
    (cd build && ctest --output-on-failure -L quick -j 2)
}

phase format scripts/check-format.sh
if ((quick)); then
    phase release quick_release
else
    phase release release
fi
if ((! quick)); then
    phase sanitizers scripts/test-sanitizers.sh
    phase windows scripts/test-windows.sh
fi

rm -rf "$logdir"
echo
if ((${#failed_phases[@]})); then
    echo "failed phases: ${failed_phases[*]}"
fi
echo "total: $passed passed, $failed failed"
((${#failed_phases[@]} == 0))
