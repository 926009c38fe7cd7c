#!/usr/bin/env bash
# Builds Sarvelo and starts it on a bundled sample database, with no server at all: a private
# ODBC configuration maps the driver name "SQL Server" to the SQLite ODBC driver, and the demo
# copy of the program keeps its own settings file naming the sample database. Nothing outside
# the repository's folder is changed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh demo
# The program alone: the tests and benchmarks are built by scripts/test.sh and scripts/bench.sh.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target sarvelo
# For the user's real servers "SQL Server" must name FreeTDS; registering it changes the user's
# ODBC configuration, which is the user's to decide.
if ! odbcinst -q -d -n "SQL Server" >/dev/null 2>&1; then
    cat >&2 <<'HINT'
No ODBC driver is registered as "SQL Server", so Sarvelo reaches only this demo's sample
database. To reach your own SQL Server, register FreeTDS under that name once:
    scripts/register-freetds.sh            (for you, in ~/.odbcinst.ini)
    scripts/register-freetds.sh --system   (for every user)
HINT
fi

demo=$PWD/.demo
mkdir -p "$demo/odbc"
scripts/make-sample-db.sh "$demo/sample.db"
driver=$(dpkg -L libsqliteodbc | grep '/libsqlite3odbc.so$')
printf '[SQL Server]\nDescription = SQLite, standing in for SQL Server in the demo\nDriver = %s\n' \
    "$driver" >"$demo/odbc/odbcinst.ini"
: >"$demo/odbc/odbc.ini"
cp build/sarvelo "$demo/sarvelo"
[ -f "$demo/sarvelo.ini" ] ||
    printf '[Settings]\nServer=(sample database)\nDatabase=%s\nUsername=demo\n' \
        "$demo/sample.db" >"$demo/sarvelo.ini"

ODBCSYSINI="$demo/odbc" ODBCINI="$demo/odbc/odbc.ini" exec "$demo/sarvelo"
