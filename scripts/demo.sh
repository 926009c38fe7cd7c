#!/usr/bin/env bash
# Builds Sarvelo and starts it on a bundled sample database, with no server at all: a private
# ODBC configuration maps the driver name "SQL Server" to the SQLite ODBC driver, and the demo
# copy of the program keeps its own settings file naming the sample database.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh demo
scripts/build.sh
# The demo runs on a private mapping of its own; for the user's real servers "SQL Server" is
# FreeTDS, registered once, and a failure there does not stop the demo.
odbcinst -q -d -n "SQL Server" >/dev/null 2>&1 || scripts/register-freetds.sh ||
    echo "FreeTDS is not registered as \"SQL Server\" yet: see README.md" >&2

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
