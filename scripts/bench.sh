#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server and runs the
# benchmark against it; the server is stopped however the benchmark ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
build_dir=${BUILD_DIR:-build}
BUILD_DIR=$build_dir scripts/build.sh

server_dir=$(mktemp -d)
chmod 755 "$server_dir"
trap 'scripts/test-db.sh stop "$server_dir/pg"; rm -rf "$server_dir"' EXIT
eval "$(scripts/test-db.sh start "$server_dir/pg")"

"$build_dir/bench/sarvelo_bench"
