#!/usr/bin/env bash
# Fails, naming the places, where a C or C++ file under version control differs from what
# clang-format makes of it with the house .clang-format. Fix with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror
echo "formatting: every C and C++ file matches .clang-format"
