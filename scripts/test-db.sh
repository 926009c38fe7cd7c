#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: loopback only, a free port (or the one
# SARVELO_TEST_DB_PORT names), password logins.
#   eval "$(scripts/test-db.sh start DIR)"   prints the settings the tests read
#   scripts/test-db.sh stop DIR
set -euo pipefail

command=${1:?usage: test-db.sh start|stop DIR}
dir=${2:?usage: test-db.sh start|stop DIR}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

# As root the server runs as the postgres user, which must own its files.
as_server=()
if [ "$(id -u)" -eq 0 ]; then as_server=(runuser -u postgres --); fi

case "$command" in
start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    superuser_password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$superuser_password" >"$dir/superuser-password"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir/superuser-password"
    "${as_server[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=scram-sha-256 \
        --pwfile="$dir/superuser-password" --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        port=${SARVELO_TEST_DB_PORT:-$((20000 + RANDOM % 40000))}
        if "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=''" \
            start >/dev/null; then
            break
        fi
        [ "$attempt" -eq 10 ] && { cat "$dir/server.log" >&2; exit 1; }
    done
    # The test user's password holds the characters a connection string must brace.
    user=sarvelo_test
    password='p;a}s s{w'
    PGPASSWORD=$superuser_password psql -q -h 127.0.0.1 -p "$port" -U postgres -d postgres \
        -v ON_ERROR_STOP=1 -v user="$user" -v password="$password" >/dev/null <<'SQL'
CREATE ROLE :"user" LOGIN PASSWORD :'password';
CREATE DATABASE sarvelo_test OWNER :"user";
SQL
    printf 'export PGPORT=%q SARVELO_TEST_PGPORT=%q SARVELO_TEST_PGUSER=%q ' "$port" "$port" "$user"
    printf 'SARVELO_TEST_PGPASSWORD=%q SARVELO_TEST_PGDATABASE=sarvelo_test ' "$password"
    printf 'SARVELO_TEST_PGDIR=%q\n' "$dir"
    ;;
stop)
    [ -d "$dir/data" ] && "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop \
        >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
*)
    echo "usage: test-db.sh start|stop DIR" >&2
    exit 2
    ;;
esac
