#!/usr/bin/env bash
# Cross-builds sarvelo.exe for 64-bit Windows with Debian's MinGW-w64 and the Qt kit in
# ../shared/qt-windows, into build-windows/ (or $BUILD_DIR), Release:
#   scripts/build-windows.sh [--tests] [cmake arguments]
# With --tests it builds the tests and the benchmark too. As many jobs at once as
# CMAKE_BUILD_PARALLEL_LEVEL says, else one a core. The kit is unpacked once into
# build-windows-kit/, and again when the archive is newer.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
if [ "${1:-}" = --tests ]; then
    tests=ON
    shift
fi

scripts/deps.sh windows

archive=${SARVELO_QT_WINDOWS_ARCHIVE:-$PWD/../shared/qt-windows/qt-6.4.2-mingw-w64-x86_64.tar.xz}
kit_root=$PWD/build-windows-kit
kit=$kit_root/qt-6.4.2-mingw-w64-x86_64
stamp=$kit_root/.unpacked
if [ ! -f "$stamp" ] || [ "$archive" -nt "$stamp" ]; then
    echo "Unpacking $archive into $kit_root"
    rm -rf "$kit_root"
    mkdir -p "$kit_root"
    tar -C "$kit_root" -xf "$archive"
    touch "$stamp"
fi

build_dir=$(realpath -m "${BUILD_DIR:-build-windows}")
cmake -G Ninja -S . -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/Qt6/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$kit" -DQT_HOST_PATH=/usr -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-test.sh;$build_dir/wineprefix" \
    -DBUILD_TESTING=$tests "$@" >/dev/null
# The benchmark is not a test, but is built with them: the zip wants the program alone.
targets=(--target sarvelo)
[ "$tests" = ON ] && targets=()
cmake --build "$build_dir" "${targets[@]}" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
