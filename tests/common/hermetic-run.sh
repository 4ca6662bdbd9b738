#!/usr/bin/env bash
# Runs one test command sealed off from the user's own setup: a new, empty home folder (with
# the XDG folders inside it) that is removed afterwards, and lilv's tools pointed at the build
# tree's bundle folder only (LV2_PATH). Plug-ins, presets and the update cache installed for the
# user then neither reach the test nor get changed by it. VST3 tests load their bundle by its
# path; the framework's LV2 host also looks in ~/.lv2 (now empty) and the system's LV2 folders,
# where the host glue refuses to run if another copy of the plug-in is installed.
#
# Usage: tests/common/hermetic-run.sh --lv2-path DIR -- COMMAND [ARGS...]
set -uo pipefail

lv2_path=""
while (($#)); do
    case "$1" in
        --lv2-path) lv2_path="$2"; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if (($# == 0)); then
    echo "usage: $0 --lv2-path DIR -- COMMAND [ARGS...]" >&2
    exit 2
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/veranto-test-home.XXXXXX")" || exit 1
trap 'rm -rf "$home"' EXIT

export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
unset VST3_PATH
# lilv reads LV2_PATH when its world is made; an empty value would mean its default folders,
# ~/.lv2 and the system's among them.
export LV2_PATH="${lv2_path:-$home/no-lv2}"

"$@"
