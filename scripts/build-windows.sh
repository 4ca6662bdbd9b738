#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 "ORU Veranto.vst3" with MinGW-w64 and Debian's JUCE 7.0.5
# (JUCE 8 refuses MinGW), together with its installer, the Windows host-level test program,
# veranto-render and veranto-presets. From a fresh Debian 12 machine (as root, or with the
# packages already installed).
#
#   scripts/build-windows.sh            packages, static libraries (once), module, installer, test program, tools
#   scripts/build-windows.sh --module   the module only
#
# Build tree: build-windows/ (VERANTO_WINDOWS_BUILD_DIR). The static libpng, libjpeg-turbo and
# googletest built for MinGW are cached in build-windows/deps and reused by later runs.
# The module lands in build-windows/OruVeranto_artefacts/Release/VST3/ORU Veranto.vst3, the
# installer in build-windows/ORU-Veranto-<version>-win64-setup.exe. The installer's factory presets
# are written by veranto-presets of the Linux build (VERANTO_BUILD_DIR, default build/; configured
# with the tools only if it does not exist yet), through its VST3.
#
# The update check asks http://127.0.0.1:8787, as in every build made here. A release build
# passes the maker's endpoint, in a build tree of its own:
#   VERANTO_UPDATE_ENDPOINT=https://velmorand.com VERANTO_WINDOWS_BUILD_DIR=build-windows-release scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

module_only=0
[[ "${1:-}" == "--module" ]] && module_only=1
targets=(OruVeranto_VST3 windows-installer veranto-host-tests veranto-render veranto-presets)
((module_only)) && targets=(OruVeranto_VST3)

build_dir="$root/${VERANTO_WINDOWS_BUILD_DIR:-build-windows}"
linux_build="$root/${VERANTO_BUILD_DIR:-build}"
deps="$build_dir/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"

log() { echo "build-windows: $*"; }

# dpkg-dev unpacks the codec sources; libgtest-dev puts googletest's sources in /usr/src.
# nsis makes the installer, python3-pil draws its icon.
scripts/apt-install-missing.sh juce-modules-source cmake ninja-build ccache dpkg-dev libgtest-dev \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
    nsis python3-pil

# Builds one CMake project with the MinGW toolchain and installs it into the deps prefix.
build_dep() {
    local name="$1" src="$2"; shift 2
    log "building $name for MinGW"
    cmake -S "$src" -B "$deps/build/$name" -G Ninja --toolchain "$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
          -DVERANTO_MINGW_DEPS="$prefix" "$@" >"$deps/build-$name.log" 2>&1 \
        || { cat "$deps/build-$name.log" >&2; return 1; }
    scripts/locked-build.sh "$deps/build/$name" install >>"$deps/build-$name.log" 2>&1 \
        || { tail -50 "$deps/build-$name.log" >&2; return 1; }
}

# Debian's source packages of the codecs, fetched with a private apt configuration: a deb-src
# list of our own, lists and cache inside the build tree, the system's keys and sources untouched.
fetch_sources() {
    local apt="$deps/apt"
    local mirror="${VERANTO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$deps/src"
    cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror bookworm main
deb-src [signed-by=$keyring] $mirror bookworm-updates main
EOF
    local opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
                -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
    log "fetching the libpng1.6 and libjpeg-turbo sources from Debian"
    apt-get "${opts[@]}" update -qq
    rm -rf "$deps/src"/*
    (cd "$deps/src" && apt-get "${opts[@]}" source -qq libpng1.6 libjpeg-turbo >/dev/null 2>&1) \
        || { echo "build-windows: apt-get source failed" >&2; return 1; }
}

build_codecs() {
    local png jpeg
    png=$(find "$deps/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
    jpeg=$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
    [[ -d "$png" && -d "$jpeg" ]] || { echo "build-windows: unpacked sources not found" >&2; return 1; }

    build_dep libpng "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
    build_dep libjpeg-turbo "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF

    # JUCE's JPEG reader compiles with JPEG_INTERNALS, which needs jpegint.h. The Windows
    # jconfig.h declares boolean only when rpcndr.h has not been read; JUCE includes jpeglib.h
    # inside its own namespace after windows.h, so the typedef must always be there.
    cp "$jpeg/jpegint.h" "$prefix/include/"
    sed -i '/__RPCNDR_H__/,/#endif/{/__RPCNDR_H__/d;/#endif/d}' "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" \
        || { echo "build-windows: unexpected jconfig.h layout" >&2; return 1; }
}

# The cache is complete when the stamp and every archive are there.
deps_stamp="$deps/complete-v1"
if [[ ! -f "$deps_stamp" || ! -f "$prefix/lib/libpng16.a" || ! -f "$prefix/lib/libjpeg.a" \
      || ! -f "$prefix/lib/libgtest.a" ]]; then
    rm -rf "$deps"
    mkdir -p "$deps"
    fetch_sources
    build_codecs
    build_dep googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
    rm -rf "$deps/build"
    (cd "$deps/src" && ls -d -- */) >"$deps_stamp"
fi

# The factory presets for the installer, written through the Linux build's VST3.
preset_dir=""
if ((! module_only)); then
    if [[ ! -f "$linux_build/build.ninja" ]]; then
        scripts/install-deps.sh build
        cmake -S . --preset main -B "$linux_build" >/dev/null
    fi
    log "writing the factory presets in $linux_build"
    scripts/locked-build.sh "$linux_build" factory-presets >"$linux_build/factory-presets.log" 2>&1 \
        || { tail -30 "$linux_build/factory-presets.log" >&2; exit 1; }
    preset_dir="$linux_build/presets"
fi

log "configuring $build_dir"
mkdir -p "$build_dir"
(cd "$root" && cmake -S . --preset windows -B "$build_dir" -DVERANTO_MINGW_DEPS="$prefix" \
      -DVERANTO_UPDATE_ENDPOINT="${VERANTO_UPDATE_ENDPOINT:-http://127.0.0.1:8787}" -DVERANTO_INSTALLER_PRESET_DIR="$preset_dir") \
      >"$build_dir/configure.log" 2>&1 \
    || { cat "$build_dir/configure.log" >&2; exit 1; }

# GCC 12 warns at length inside JUCE 7's headers: the full output goes to a log.
log "building ${targets[*]} (log: $build_dir/build.log)"
SECONDS=0
if ! scripts/locked-build.sh "$build_dir" "${targets[@]}" >"$build_dir/build.log" 2>&1; then
    grep -E "error|FAILED" "$build_dir/build.log" | head -40 >&2
    tail -20 "$build_dir/build.log" >&2
    exit 1
fi
log "built in ${SECONDS} s"

module="$build_dir/OruVeranto_artefacts/Release/VST3/ORU Veranto.vst3"
log "module: $module/Contents/x86_64-win/ORU Veranto.vst3"
if ((! module_only)); then
    log "installer: $(ls "$build_dir"/ORU-Veranto-*-win64-setup.exe)"
fi
