#!/usr/bin/env bash
# Renders a fixed set of settings through a built VST3 with veranto-render (32-bit float), so
# that a change meant to leave the sound alone can be proven bit for bit: render before and
# after into two folders and compare them with `cmp`.
# Usage: tools/render/reference-renders.sh OUT_DIR [--against REFERENCE_DIR] [--renderer PATH] [--plugin BUNDLE.vst3]
#   --against compares every render with the file of the same name there and fails on any difference,
#   and on a render that either folder lacks.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
usage="usage: $0 OUT_DIR [--against REFERENCE_DIR] [--renderer PATH] [--plugin BUNDLE.vst3]"
out="${1:?$usage}"; shift
against=""
renderer="$root/build/tools/render/veranto-render"
bundle="$root/build/OruVeranto_artefacts/Release/VST3/ORU Veranto.vst3"
while (($#)); do
    case "$1" in
        --against) against="$2"; shift 2 ;;
        --renderer) renderer="$2"; shift 2 ;;
        --plugin) bundle="$2"; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
mkdir -p "$out"

render() {
    local name="$1"; shift
    "$renderer" --plugin "$bundle" --float --quiet --out "$out/$name.wav" "$@"
}

render defaults
render engaged --set "INPUT_SOURCE=LINE 2" --set CUERPO=6 --set MADERA=12 --set FOCO=6 --set BRILLO=8 --set COMPRESOR=1
render line1-cuts-pre --block 100 --set "INPUT_SOURCE=LINE 1" --set "HPF_STATE=125 Hz (6 dB/oct)" \
    --set "LPF_STATE=8 kHz (12 dB/oct)" --set COMP_ROUTING=Pre --set COMPRESOR=0.5 --set FOCO=-4
render mono96-hot --mono --rate 96000 --block 37 --set IN_GAIN=24 --set MADERA=12 --set CUERPO=-12 \
    --set COMPRESOR=1 --set BRILLO=-15
render bypass-toggled --set MADERA=6 --set COMPRESOR=0.6 --set "INPUT_SOURCE=LINE 1" \
    --at 1.0 BYPASS=on --at 2.0 BYPASS=off --at 2.5 BYPASS=on --at 2.507 BYPASS=off
render automation --block 64 --rate 48000 \
    --sweep IN_GAIN=-24:24 --sweep OUT_GAIN=6:-6 --sweep CUERPO=-12:12 --sweep MADERA=12:-12 \
    --sweep FOCO=-12:12 --sweep BRILLO=15:-15 --sweep COMPRESOR=0:1 \
    --at 0.5 "INPUT_SOURCE=LINE 2" --at 1.0 "HPF_STATE=80 Hz (18 dB/oct)" --at 1.5 "LPF_STATE=8 kHz (12 dB/oct)" \
    --at 2.0 COMP_ROUTING=Pre --at 2.2 "INPUT_SOURCE=LINE 1" --at 2.6 "HPF_STATE=125 Hz (6 dB/oct)" \
    --at 3.0 "LPF_STATE=12 kHz (18 dB/oct)" --at 3.3 COMP_ROUTING=Post --at 3.6 INPUT_SOURCE=MIC

# The three faults a musician heard, as renders of their own: one absurd sample on LINE 2 and a
# loud burst in the voicing's dynamic band six seconds later; the compressor's routing switched
# back and forth; ramps in 4096-sample blocks.
glitch_input="$(mktemp --suffix=.wav)"
trap 'rm -f "$glitch_input"' EXIT
/usr/bin/python3 - "$glitch_input" "$root/tools/common" <<'PY'
import math, sys
sys.path.insert(0, sys.argv[2])
import wavfile
rate, seconds = 48000, 7.5
samples = []
for n in range(int(rate * seconds)):
    t = n / rate
    band = 0.16 if t >= 7.0 else 0.02
    samples.append(0.05 * math.sin(2 * math.pi * 220 * t) + 0.03 * math.sin(2 * math.pi * 660 * t)
                   + band * math.sin(2 * math.pi * 3121 * t))
samples[rate] = 1.0e30
wavfile.write_float_wav(sys.argv[1], samples, rate)
PY
render glitch-line2 --in "$glitch_input" --set "INPUT_SOURCE=LINE 2"
render routing-switched --set FOCO=12 --set COMPRESOR=0.7 --at 1.0 COMP_ROUTING=Pre --at 2.0 COMP_ROUTING=Post
render ramps-block4096 --block 4096 --at 1.0 OUT_GAIN=-12 --at 1.5 CUERPO=8 --at 2.0 IN_GAIN=10 --at 2.5 BRILLO=-9

[[ -n "$against" ]] || { ls "$out"; exit 0; }
exec "$root/tools/common/compare-sets.sh" "$out" "$against" wav
