#!/usr/bin/env bash
# The sanitizer part of the test suite (clang):
#   build-asan: AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer included) over the
#               unit, stress and host-level tests, plus the libFuzzer targets;
#   build-tsan: ThreadSanitizer over the concurrency stress test.
# Every report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

configure() {
    local preset="$1"; shift
    cmake -S . --preset "$preset" "$@" >/dev/null
}

# The suppressions name functions, so they match only in symbolized stacks: without the
# symbolizer every suppressed report would fail the run with no name to show.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [[ ! -x "$symbolizer" ]]; then
    echo "test-sanitizers: $symbolizer is missing (Debian package llvm-14; scripts/install-deps.sh test installs it)." >&2
    echo "test-sanitizers: without it the sanitizer suppressions cannot match; stopping." >&2
    exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer" \
       LSAN_SYMBOLIZER_PATH="$symbolizer" TSAN_SYMBOLIZER_PATH="$symbolizer"
common_options="external_symbolizer_path=$symbolizer:symbolize=1"

export ASAN_OPTIONS="$common_options:detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="$common_options:print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"
export LSAN_OPTIONS="$common_options:suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="$common_options:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"

status=0

if [[ "${1:-all}" != tsan ]]; then
    configure asan
    scripts/locked-build.sh build-asan veranto-core-tests veranto-dsp-tests veranto-chain-tests \
        veranto-update-tests veranto-editor-tests veranto-realtime-tests veranto-stress-tests veranto-concurrency-tests \
        veranto-host-tests veranto-accessibility-tests veranto-fuzz-state veranto-fuzz-checker OruVeranto_VST3 \
        veranto-lv2-host-tests OruVeranto_Standalone veranto-fuzz-lv2-state veranto-fuzz-settings
    (cd build-asan && VERANTO_STRESS_SECONDS="${VERANTO_STRESS_SECONDS_SANITIZED:-60}" \
        ctest --output-on-failure -L "quick|stress|concurrency|host|fuzz" -E "^(render|lv2|snapshot)$") || status=1
fi

if [[ "${1:-all}" != asan ]]; then
    configure tsan
    scripts/locked-build.sh build-tsan veranto-concurrency-tests
    (cd build-tsan && ctest --output-on-failure -L concurrency) || status=1
fi

exit $status
