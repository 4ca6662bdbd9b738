#!/usr/bin/env bash
# Builds targets in a build tree, one build at a time on this machine (two cores): the lock
# is taken here, and ninja runs inside it.
# Usage: scripts/locked-build.sh <build-dir> [ninja targets...]
set -euo pipefail
dir="$1"; shift
if [[ -n "${VERANTO_NINJA_LOCKED:-}" ]]; then
    exec cmake --build "$dir" -- "$@"
fi
export VERANTO_NINJA_LOCKED=1
exec flock /tmp/veranto-build.lock cmake --build "$dir" -- "$@"
