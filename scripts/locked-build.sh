#!/usr/bin/env bash
# Serialises builds on this machine (two cores): every build goes through one lock.
# Usage: scripts/locked-build.sh <build-dir> [ninja targets...]
set -euo pipefail
dir="$1"; shift
exec flock /tmp/veranto-build.lock cmake --build "$dir" -- "$@"
