#!/usr/bin/env bash
# Installs what is missing, builds (the Debian package too, which lintian checks), starts a
# throw-away PostgreSQL server and the TDS test server, and runs every test, then runs them all
# again in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and those that read ahead
# on a worker thread in a build with ThreadSanitizer, and last the Windows build's under Wine,
# through Wine's odbc32 to the same servers. The SQL Server tests run against your own server
# instead when SARVELO_SQLSERVER names one (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
BUILD_DIR=${BUILD_DIR:-build} scripts/build.sh
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize} BUILD_TYPE=Debug scripts/build.sh -DSARVELO_SANITIZE=ON
BUILD_DIR=${THREAD_SANITIZE_BUILD_DIR:-build-tsan} BUILD_TYPE=Debug scripts/build.sh \
    -DSARVELO_SANITIZE_THREAD=ON
# The Debian package, which a test installs, made under the strictest umask a user may have, and
# Debian's own check of it, down to its pedantic notes.
package=$(umask 077 && scripts/package-deb.sh)
lintian --pedantic --info --fail-on error,warning,info,pedantic "$package"

server_dir=$(mktemp -d)
chmod 755 "$server_dir"
tds_fixture=${SARVELO_TDS_FIXTURE:-$PWD/../shared/tds-server}
windows_build_dir=$(realpath -m "${WINDOWS_BUILD_DIR:-build-windows}")
stop_servers() {
    for prefix in "$windows_build_dir"/wineprefix*/; do
        WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
    done
    [ -d "$server_dir/tds" ] && "$tds_fixture/stop" "$server_dir/tds" >/dev/null 2>&1
    scripts/test-db.sh stop "$server_dir/pg"
    rm -rf "$server_dir"
}
trap stop_servers EXIT
# A server that fails to start ends the run with its own message: an eval of what a failed
# start printed would succeed, and every test would go on with empty settings.
settings=$(scripts/test-db.sh start "$server_dir/pg")
eval "$settings"

if [ -n "${SARVELO_SQLSERVER:-}" ]; then
    echo "SQL Server tests: against $SARVELO_SQLSERVER"
elif [ -x "$tds_fixture/start" ]; then
    settings=$("$tds_fixture/start" "$server_dir/tds")
    eval "$settings"
    export SARVELO_SQLSERVER="$TDS_HOST,$TDS_PORT" SARVELO_SQLSERVER_DATABASE="$TDS_DATABASE" \
        SARVELO_SQLSERVER_USER="$TDS_LOGIN" SARVELO_SQLSERVER_PASSWORD="$TDS_PASSWORD" \
        SARVELO_TDS_FIXTURE="$tds_fixture"
else
    echo "SQL Server tests: no TDS test server at $tds_fixture and no SARVELO_SQLSERVER; skipped"
fi

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" "$@"
# When the server drops in the middle of a long value, FreeTDS asks malloc for a length read
# from the broken stream; the C library refuses it and FreeTDS fails the read, which the tests
# expect. AddressSanitizer would end the program on that request instead.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "${SANITIZE_BUILD_DIR:-build-sanitize}" --output-on-failure \
    --parallel "$(nproc)" "$@"
# The programs whose fills read ahead on a worker, or whose lists hand their memory back on a
# thread of their own, and that run no such fill once they have started a child process:
# ThreadSanitizer takes Qt's vfork-based QProcess for a fork, from then on misses the main
# thread's releases of its locks (a batch handed back to the worker looks raced), and dies when
# a thread starts after one was started while a worker ran.
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" \
    ctest --test-dir "${THREAD_SANITIZE_BUILD_DIR:-build-tsan}" --output-on-failure \
    --parallel "$(nproc)" \
    -R '^(db_connection|ui_cell_store|ui_main_form|ui_query_run|app_exit|faults_bad_input.*|sqlserver_.*)$'
scripts/fuzz.sh
BUILD_DIR=$windows_build_dir scripts/build-windows.sh
# One Wine prefix for the run, its wineserver kept up between the programs.
scripts/wine-test.sh "$windows_build_dir/wineprefix" --start
ctest --test-dir "$windows_build_dir" --output-on-failure --parallel "$(nproc)" "$@"
