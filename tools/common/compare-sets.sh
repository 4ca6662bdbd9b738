#!/usr/bin/env bash
# Compares a set of files made anew with an earlier set, byte for byte: one line per file
# (identical, DIFFERENT, or MISSING when either set lacks it) and exit status 1 on any difference.
# Usage: tools/common/compare-sets.sh NEW_DIR OLD_DIR EXTENSION
set -euo pipefail
new="${1:?usage: $0 NEW_DIR OLD_DIR EXTENSION}" old="${2:?}" extension="${3:?}"
status=0
for f in "$new"/*."$extension"; do
    name="$(basename "$f")"
    if cmp -s "$f" "$old/$name"; then
        echo "identical  $name"
    else
        echo "DIFFERENT  $name"; status=1
    fi
done
for f in "$old"/*."$extension"; do
    [[ -e "$new/$(basename "$f")" ]] || { echo "MISSING    $(basename "$f")"; status=1; }
done
exit $status
