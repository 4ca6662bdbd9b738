#!/usr/bin/env bash
# The main job from a fresh Debian 12 machine (as root): installs the packages, builds the
# plug-in, installs the VST3 and LV2 bundles into ~/.vst3 and ~/.lv2 and the factory presets into
# ~/.vst3/presets/Velmorand/ORU Veranto, and renders the built-in demo through the installed VST3.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build

build_dir="${VERANTO_BUILD_DIR:-build}"
cmake -S . --preset main -B "$build_dir" >/dev/null
scripts/locked-build.sh "$build_dir" OruVeranto_All install-user-plugins

echo "Installed: $HOME/.vst3/ORU Veranto.vst3, $HOME/.lv2/ORU Veranto.lv2 and the factory presets in $HOME/.vst3/presets/Velmorand/ORU Veranto"

scripts/locked-build.sh "$build_dir" veranto-render
"$build_dir/tools/render/veranto-render" --plugin "$HOME/.vst3/ORU Veranto.vst3" --out demo-render.wav
