#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server and runs the
# benchmark against it; then the million-row run of the Windows build under Wine beside Linux's,
# when build-windows/ (or $WINDOWS_BUILD_DIR) holds one; then, where the TDS server
# ../shared/tds-server (or $SARVELO_TDS_FIXTURE) is at hand, starts it and runs the TDS section.
# The servers are stopped however the benchmark ends.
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
# Kept before it is read, so that a server that fails to start ends the run with its message.
settings=$(scripts/test-db.sh start "$server_dir/pg")
eval "$settings"

"$build_dir/bench/sarvelo_bench"

# The Windows build, when there is one, under Wine: its odbc32 hands every call to the same
# unixODBC and psqlODBC, whose configuration must be in the Unix environment before Wine starts.
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
if [ -f "$windows_build/bench/sarvelo_bench.exe" ]; then
    echo
    cmake --build "$windows_build" --target sarvelo_bench --parallel "$(nproc)" >/dev/null
    echo "Windows: the million-row run under Wine, beside the same run on Linux"
    linux=$("$build_dir/bench/sarvelo_bench" --million)
    windows=$(ODBCSYSINI=$PWD/$windows_build/bench/odbc ODBCINI=$PWD/$windows_build/bench/odbc/odbc.ini \
        scripts/wine-test.sh "$PWD/$windows_build/wineprefix" \
        "$windows_build/bench/sarvelo_bench.exe" --million | tr -d '\r')
    figure() { sed -n "s|^  $1  *\(-\{0,1\}[0-9.][0-9.]*\) .*|\1|p"; }
    # A program that crashes under Wine can still end with status 0: its figures tell.
    if [ -z "$(figure run/floor <<<"$windows")" ]; then
        echo "The Windows build under Wine ended before its figures; it printed:" >&2
        printf '%s\n' "$windows" >&2
        exit 1
    fi
    row() { printf '%-22s %10s %10s\n' "$1" "$(figure "$2" <<<"$linux")" "$(figure "$2" <<<"$windows")"; }
    printf '%-22s %10s %10s\n' "" Linux Wine
    row "floor (s)" floor
    row "run (s)" run
    row "run/floor" run/floor
    row "yield in place (s)" yield
    row "one yield (us)" "one yield"
    row "run/floor - yield" "run/floor - yield"
    row "memory per cell (B)" "memory per cell"
    row "  host heap left out" "memory, the rest"
    # Wine against Linux in the same run: run/floor at most 1.1 times, memory at most 1.25 times.
    against() {
        awk -v name="$1" -v wine="$2" -v linux="$3" -v most="$4" 'BEGIN {
            printf "%s: %.2f times Linux'"'"'s%s\n", name, wine / linux,
                wine <= most * linux ? "  (target met)" : "  (TARGET MISSED)" }'
    }
    against "run/floor under Wine" "$(figure run/floor <<<"$windows")" "$(figure run/floor <<<"$linux")" 1.1
    wine_memory=$(figure 'memory, the rest' <<<"$windows")
    against "memory per cell under Wine, its host heap left out" \
        "${wine_memory:-$(figure 'memory per cell' <<<"$windows")}" \
        "$(figure 'memory per cell' <<<"$linux")" 1.25
    echo
    echo "Under Wine, in full:"
    sed -n '/^1,000,000 rows/,$p' <<<"$windows"
else
    echo
    echo "No Windows section: no Windows build in $windows_build (scripts/build-windows.sh --tests)"
fi

if [ ! -x "$fixture/start" ]; then
    echo
    echo "No TDS section: no TDS server at $fixture (set SARVELO_TDS_FIXTURE to its folder)"
    exit 0
fi
tds_started=yes
settings=$("$fixture/start" "$server_dir/tds")
eval "$settings"
export TDS_HOST TDS_PORT TDS_LOGIN TDS_PASSWORD TDS_DATABASE
"$build_dir/bench/sarvelo_bench" --tds
