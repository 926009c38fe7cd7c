#!/usr/bin/env bash
# scripts/register-freetds.sh against a home and a system driver list of the test's own.
# usage: tst_register.sh REGISTER_SCRIPT
set -euo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home ODBCSYSINI=$work/system
mkdir -p "$HOME" "$ODBCSYSINI"
: >"$ODBCSYSINI/odbcinst.ini"
user_list=$HOME/.odbcinst.ini
system_list=$ODBCSYSINI/odbcinst.ini
driver=$(dpkg -L tdsodbc | grep '/libtdsodbc\.so$')
entry="[SQL Server]
Description = FreeTDS, for Microsoft SQL Server
Driver = $driver
TDS_Version = 7.4
ClientCharset = UTF-8
Encryption = request"
other="[SQL Server]
Driver = /opt/other/libother.so"
failures=0

report() {
    if [ "$2" -eq 0 ]; then echo "ok   $1"; else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}

# register NAME STATUS SAYS [ARGUMENTS...]: the exit status and a part of what the script says
register() {
    local name=$1 status=$2 says=$3 output actual=0
    shift 3
    output=$("$script" "$@" 2>&1) || actual=$?
    [ "$actual" -eq "$status" ] && [[ "$output" == *"$says"* ]]
    report "$name" $? "exit status $actual, said: $output"
}

# expect NAME COMMAND...: a condition on the files
expect() {
    local name=$1 result=0
    shift
    "$@" >/dev/null 2>&1 || result=$?
    report "$name" $result
}

register "fresh home" 0 "now means FreeTDS ($driver) in $user_list"
expect "the user's list holds the entry" test "$(cat "$user_list")" = "$entry"
expect "unixODBC maps the name" grep -qx "Driver=$driver" <(odbcinst -q -d -n "SQL Server")
expect "the name reaches FreeTDS" grep -q '\[FreeTDS\]' \
    <(isql -v -k "DRIVER={SQL Server};SERVER=127.0.0.1;Port=1" 2>&1)

cp "$user_list" "$work/first"
register "second run" 0 "already means FreeTDS in $user_list"
expect "the second run leaves the list as it was" cmp "$work/first" "$user_list"

printf '[Other]\nDriver = /opt/other/libother2.so\n\n%s\n' "$other" >"$user_list"
cp "$user_list" "$work/conflict"
register "another driver" 1 "already maps \"SQL Server\" to /opt/other/libother.so"
expect "another driver's entry stays" cmp "$work/conflict" "$user_list"
register "another driver, forced" 0 "now means FreeTDS" --force
expect "forcing keeps the other sections" \
    test "$(cat "$user_list")" = "$(printf '[Other]\nDriver = /opt/other/libother2.so\n\n%s' "$entry")"

rm "$user_list"
register "system-wide" 0 "now means FreeTDS ($driver) in $system_list" --system
expect "the system list holds the entry" test "$(cat "$system_list")" = "$entry"
expect "the user's list is not made" test ! -e "$user_list"
register "user, registered system-wide" 0 "already means FreeTDS for every user"

printf '%s\n' "$other" >"$system_list"
register "user, another driver system-wide" 1 "--system --force"
expect "the user's list is still not made" test ! -e "$user_list"
register "system-wide, another driver" 1 "to replace it with FreeTDS" --system
register "system-wide, another driver, forced" 0 "now means FreeTDS" --system --force

exit $((failures > 0))
