#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server and runs every test,
# then runs them all again in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
BUILD_DIR=${BUILD_DIR:-build} scripts/build.sh
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize} BUILD_TYPE=Debug scripts/build.sh -DSARVELO_SANITIZE=ON

server_dir=$(mktemp -d)
chmod 755 "$server_dir"
trap 'scripts/test-db.sh stop "$server_dir/pg"' EXIT
eval "$(scripts/test-db.sh start "$server_dir/pg")"

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" "$@"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "${SANITIZE_BUILD_DIR:-build-sanitize}" --output-on-failure \
    --parallel "$(nproc)" "$@"
scripts/fuzz.sh
