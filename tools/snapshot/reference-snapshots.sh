#!/usr/bin/env bash
# Renders a fixed set of panel snapshots with veranto-snapshot (widths, settings, meters, the
# back panel, an offered update), so that a change meant to leave the panel alone can be proven
# byte for byte: snapshot before and after into two folders and compare them.
# Usage: tools/snapshot/reference-snapshots.sh OUT_DIR [--against REFERENCE_DIR] [--snapshot PATH]
#   --against compares every snapshot with the file of the same name there and fails on any
#   difference, and on a snapshot that either folder lacks.
# The pictures depend on the framework's drawing: tests/snapshot/reference holds JUCE 7's.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
usage="usage: $0 OUT_DIR [--against REFERENCE_DIR] [--snapshot PATH]"
out="${1:?$usage}"; shift
against=""
snapshot="$root/build/tools/snapshot/veranto-snapshot"
while (($#)); do
    case "$1" in
        --against) against="$2"; shift 2 ;;
        --snapshot) snapshot="$2"; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
mkdir -p "$out"
rm -f "$out"/*.png

shoot() {
    local name="$1"; shift
    "$snapshot" --out "$out/$name.png" "$@" > /dev/null
}

shoot defaults-650
shoot lowest-480 --width 480 --set IN_GAIN=-24 --set OUT_GAIN=24 --set CUERPO=-12 --set MADERA=-12 \
    --set FOCO=-12 --set BRILLO=-15 --set "HPF_STATE=125 Hz (6 dB/oct)" --set "LPF_STATE=8 kHz (12 dB/oct)" \
    --set COMP_ROUTING=Pre
shoot engaged-800 --width 800 --set IN_GAIN=14 --set OUT_GAIN=-4 --set CUERPO=5 --set MADERA=-3 --set FOCO=4 \
    --set BRILLO=7 --set COMPRESOR=0.6 --set "INPUT_SOURCE=LINE 1" --set HPF_STATE=1 \
    --input-db -12 --output-db -9 --gr-db -7 --output-clip
shoot highest-1600 --width 1600 --set IN_GAIN=24 --set OUT_GAIN=-24 --set CUERPO=12 --set MADERA=12 --set FOCO=12 \
    --set BRILLO=15 --set COMPRESOR=1 --set "INPUT_SOURCE=LINE 2" --set "LPF_STATE=12 kHz (18 dB/oct)" \
    --set BYPASS=on --input-db 0 --input-clip --output-db -18 --gr-db -12
shoot meter-steps-560 --width 560 --set IN_GAIN=9.6 --set COMPRESOR=0.333 \
    --input-db -21.5 --output-db -28 --gr-db -6
shoot back-650 --back --set IN_GAIN=24
shoot update-800 --width 800 --update --set IN_GAIN=-6
shoot update-back-480 --width 480 --update --back

[[ -n "$against" ]] || { ls "$out"; exit 0; }
exec "$root/tools/common/compare-sets.sh" "$out" "$against" png
