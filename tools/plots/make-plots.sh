#!/usr/bin/env bash
# Measures the built plug-in through its VST3 and writes the response plots into docs/
# (or the folder given). Installs python3-matplotlib and python3-numpy if missing (as root) and
# builds the VST3, veranto-render and veranto-controls (the control table the plots take their
# controls from) in build/ if needed. About half a minute once built.
# Usage: tools/plots/make-plots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-docs}"

scripts/apt-install-missing.sh python3-matplotlib python3-numpy
if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
scripts/locked-build.sh build OruVeranto_VST3 veranto-render veranto-controls
build/tools/controls/veranto-controls --json > build/controls.json
/usr/bin/python3 tools/plots/measure_responses.py --renderer build/tools/render/veranto-render \
    --plugin "build/OruVeranto_artefacts/Release/VST3/ORU Veranto.vst3" --controls build/controls.json --out "$out"
