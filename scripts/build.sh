#!/usr/bin/env bash
# Configures and builds Sarvelo, its tests and benchmark into build/ (or $BUILD_DIR), as many
# jobs at once as CMAKE_BUILD_PARALLEL_LEVEL says, else one a core. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
