#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server and runs the
# benchmark against it; then, where the TDS server ../shared/tds-server (or
# $SARVELO_TDS_FIXTURE) is at hand, starts it and runs the TDS section. The servers are stopped
# however the benchmark ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
build_dir=${BUILD_DIR:-build}
BUILD_DIR=$build_dir scripts/build.sh
fixture=${SARVELO_TDS_FIXTURE:-../shared/tds-server}

server_dir=$(mktemp -d)
chmod 755 "$server_dir"
tds_started=
cleanup() {
    if [ -n "$tds_started" ]; then
        "$fixture/stop" "$server_dir/tds" >/dev/null 2>&1 || true
    fi
    scripts/test-db.sh stop "$server_dir/pg"
    rm -rf "$server_dir"
}
trap cleanup EXIT
eval "$(scripts/test-db.sh start "$server_dir/pg")"

"$build_dir/bench/sarvelo_bench"

if [ ! -x "$fixture/start" ]; then
    echo
    echo "No TDS section: no TDS server at $fixture (set SARVELO_TDS_FIXTURE to its folder)"
    exit 0
fi
tds_started=yes
eval "$("$fixture/start" "$server_dir/tds")"
export TDS_HOST TDS_PORT TDS_LOGIN TDS_PASSWORD TDS_DATABASE
"$build_dir/bench/sarvelo_bench" --tds
