#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
BUILD_DIR=${BUILD_DIR:-build} scripts/build.sh

server_dir=$(mktemp -d)
chmod 755 "$server_dir"
trap 'scripts/test-db.sh stop "$server_dir/pg"' EXIT
eval "$(scripts/test-db.sh start "$server_dir/pg")"

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" "$@"
