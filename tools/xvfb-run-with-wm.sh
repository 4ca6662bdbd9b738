#!/usr/bin/env bash
# Runs a command under a virtual X display (Xvfb) that JUCE can put windows on.
#
# A bare Xvfb has no window manager, so the window-manager atoms JUCE looks up (without creating
# them) do not exist and the first window fails with an X "BadAtom" error. A small Xlib program
# creates them first; -noreset keeps them after it disconnects.
#
# Usage: tools/xvfb-run-with-wm.sh COMMAND [ARGS...]
# Needs: xvfb, xauth, libx11-dev and a C compiler.
set -euo pipefail

if (($# == 0)); then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The atoms program (tools/intern-wm-atoms.c): built by the build tree as veranto-intern-wm-atoms
# and named in VERANTO_WM_ATOMS_PROGRAM, or compiled here.
atoms="${VERANTO_WM_ATOMS_PROGRAM:-}"
if [[ -z "$atoms" ]]; then
    atoms="$work/intern-wm-atoms"
    cc -O1 -o "$atoms" "$(dirname "$0")/intern-wm-atoms.c" -lX11
fi

# xvfb-run picks a free display (-a) and sets up the X authority file.
xvfb-run -a -s "-screen 0 1920x1400x24 -noreset" \
    bash -c '"$0" && exec "$@"' "$atoms" "$@"
