#!/usr/bin/env bash
# The demo's first start, as a user without a "SQL Server" ODBC driver makes it: in a copy of the
# sources with no build yet, it says how to register one and registers none, builds the program
# and nothing else, and starts it. usage: tst_demo.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
demo_pid=
# The demo runs in a process group of its own, which ends with the test: its build or the program.
cleanup() {
    if [ -n "$demo_pid" ]; then
        kill -- "-$demo_pid" 2>/dev/null || true
        wait "$demo_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
    echo "FAIL: $*" >&2
    echo "--- the demo's output:" >&2
    cat "$work/demo.log" >&2 || true
    exit 1
}

# The sources as they stand, committed or not, without what git ignores (builds, .demo).
mkdir "$work/src" "$work/home" "$work/odbc"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$work/src")

# A system driver list without drivers, as unixODBC makes it, and none of the user's: no
# "SQL Server" anywhere.
: >"$work/odbc/odbcinst.ini"
HOME=$work/home ODBCSYSINI=$work/odbc QT_QPA_PLATFORM=offscreen \
    setsid bash "$work/src/scripts/demo.sh" >"$work/demo.log" 2>&1 &
demo_pid=$!

# The demo ends by becoming the program; it may take minutes to build it first.
program=$work/src/.demo/sarvelo
for _ in $(seq 1 900); do
    [ "$(readlink "/proc/$demo_pid/exe" 2>/dev/null)" != "$program" ] || break
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before it started the program"
    sleep 1
done
[ "$(readlink "/proc/$demo_pid/exe")" = "$program" ] || fail "the program did not start"
sleep 2
kill -0 "$demo_pid" 2>/dev/null || fail "the program ended at once"

grep -q 'scripts/register-freetds.sh' "$work/demo.log" || fail "no word of how to register FreeTDS"
for file in "$work/home/.odbcinst.ini" "$work/home/.odbc.ini"; do
    [ ! -e "$file" ] || fail "the demo wrote $file"
done
[ "$(ls -A "$work/odbc")" = odbcinst.ini ] && [ ! -s "$work/odbc/odbcinst.ini" ] ||
    fail "the demo changed the system's ODBC configuration"

[ -x "$work/src/build/sarvelo" ] || fail "no build/sarvelo"
built=$(find "$work/src/build/tests" "$work/src/build/bench" -type f -executable 2>/dev/null)
[ -z "$built" ] || fail "the demo built more than the program: $built"
echo "PASS: the demo registers nothing and builds only the program"
