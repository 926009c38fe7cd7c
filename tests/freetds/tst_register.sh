#!/usr/bin/env bash
# scripts/register-freetds.sh against a home and a system driver list of the test's own; its
# --server form runs the command built in the folder BUILD_DIR names.
# usage: BUILD_DIR=FOLDER tst_register.sh REGISTER_SCRIPT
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
settings="[SQL Server]
Description = FreeTDS, for Microsoft SQL Server
Driver = $driver
TDS_Version = 7.4
ClientCharset = UTF-8"
entry="$settings
Encryption = require"
entry_request="$settings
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
    # Not the last of the list: under set -e a failing last one would end the script.
    local result=1
    [ "$actual" -eq "$status" ] && [[ "$output" == *"$says"* ]] && result=0
    report "$name" $result "exit status $actual, said: $output"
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
register "another driver, forced" 0 "changed Driver from /opt/other/libother.so to $driver" --force
forced="[SQL Server]
Driver = $driver
TDS_Version = 7.4
ClientCharset = UTF-8
Encryption = require"
expect "forcing keeps the other sections" \
    test "$(cat "$user_list")" = "$(printf '[Other]\nDriver = /opt/other/libother2.so\n\n%s' "$forced")"

# Encryption: the whole session by default; an entry that says otherwise keeps its setting,
# with a word on what it leaves in clear, until another is asked for.
printf '%s\n' "$entry" >"$user_list"
register "encryption request asked for" 0 "now means FreeTDS ($driver) in $user_list" \
    --encryption request
expect "the entry says request" test "$(cat "$user_list")" = "$entry_request"
cp "$user_list" "$work/request"
register "a request entry, run again" 0 "says Encryption = request: FreeTDS encrypts at most the sign-in"
expect "the request entry stays" cmp "$work/request" "$user_list"
register "a request entry names the option" 0 "run: $script --encryption require"
register "a request entry, request asked for" 0 "already means FreeTDS in $user_list" \
    --encryption=request
expect "the request entry still stays" cmp "$work/request" "$user_list"
printf '%s\n' "${entry_request/7.4/7.3}" >"$user_list"
register "a request entry differing in more" 0 "says Encryption = request"
expect "the other difference and request stay" \
    test "$(cat "$user_list")" = "${entry_request/7.4/7.3}"
register "encryption require asked for" 0 "changed Encryption from request to require" \
    --encryption require
expect "the entry says require, and only that changed" \
    test "$(cat "$user_list")" = "${entry/7.4/7.3}"
printf '%s\n' "$settings" >"$user_list"
cp "$user_list" "$work/unset"
register "an entry without encryption" 0 "has no Encryption setting"
expect "the entry without encryption stays" cmp "$work/unset" "$user_list"
printf '%s\n' "${entry/require/Require}" >"$user_list"
register "encryption in other letters" 0 "already means FreeTDS in $user_list"
for value in off "" yes; do
    register "encryption '$value' refused" 2 "usage:" --encryption "$value"
done
register "encryption without a value" 2 "usage:" --encryption
expect "a refused run leaves the list" test "$(cat "$user_list")" = "${entry/require/Require}"
printf '%s\n' "$other" >"$user_list"
register "another driver, forced to request" 0 "now means FreeTDS" --force --encryption request
expect "the forced entry says request" test "$(cat "$user_list")" = "${forced/require/request}"

# An entry of the user's own: every key, its order and the CRLF line ends stay; the mode
# stays, and a symlinked list is written through to the file it names.
crlf() { printf '%s\r\n' "$@"; }
crlf '; mine' '[SQL Server]' "Driver=$driver" 'TDS_Version=7.3' 'Port=14333' 'UsageCount=2' '' \
    '[Other]' 'Driver=/opt/other/libother2.so' >"$work/own"
mkdir "$work/lists"
cp "$work/own" "$work/lists/odbcinst.ini"
chmod 600 "$work/lists/odbcinst.ini"
ln -sf "$work/lists/odbcinst.ini" "$user_list"
register "an entry of the user's own" 0 "already means FreeTDS in $user_list; nothing changed"
expect "the user's entry stays byte for byte" cmp "$work/own" "$work/lists/odbcinst.ini"
register "the user's entry, require asked for" 0 "added Encryption = require" --encryption require
expect "only Encryption is added, in CRLF" test "$(cat "$work/lists/odbcinst.ini")" = \
    "$(crlf '; mine' '[SQL Server]' "Driver=$driver" 'TDS_Version=7.3' 'Port=14333' \
        'UsageCount=2' 'Encryption = require' '' '[Other]' 'Driver=/opt/other/libother2.so')"
expect "the list is still a symlink" test -L "$user_list"
expect "the list keeps its mode" test "$(stat -c %a "$work/lists/odbcinst.ini")" = 600
crlf '[sql server]' 'Driver=/opt/other/libother.so' 'Port=14333' 'Encryption=request' \
    >"$work/lists/odbcinst.ini"
register "the user's other driver, forced" 0 "changed Driver from /opt/other/libother.so" --force
expect "only the driver changes and FreeTDS's settings are added, in CRLF" \
    test "$(cat "$work/lists/odbcinst.ini")" = "$(crlf '[sql server]' "Driver=$driver" \
        'Port=14333' 'Encryption=request' 'TDS_Version = 7.4' 'ClientCharset = UTF-8')"

# Headers as unixODBC reads them, a comment after one included, and each line's own line end.
printf '%s ; another driver\n%s\n' '[SQL Server]' 'Driver = /opt/other/libother.so' >"$user_list"
cp "$user_list" "$work/commented"
register "a header with a comment, another driver" 1 \
    "already maps \"SQL Server\" to /opt/other/libother.so"
expect "the commented entry stays" cmp "$work/commented" "$user_list"
rm "$user_list"
{ printf '%s\n' '[SQL Server]'; crlf "Driver=$driver" 'TDS_Version=7.3'; } >"$user_list"
register "mixed line ends, require asked for" 0 "added Encryption = require" --encryption require
expect "each line keeps its own line end, the added one the first line's" \
    cmp <({ printf '%s\n' '[SQL Server]'; crlf "Driver=$driver" 'TDS_Version=7.3'
        printf '%s\n' 'Encryption = require'; }) "$user_list"

# A failed write leaves the list as it was, and no file beside it.
mkdir "$work/stuck"
printf '%s\n' "$other" >"$work/stuck/odbcinst.ini"
ln -sf "$work/stuck/odbcinst.ini" "$user_list"
chattr +i "$work/stuck/odbcinst.ini"
register "a list that cannot be replaced" 1 "could not write $work/stuck/odbcinst.ini" --force
chattr -i "$work/stuck/odbcinst.ini"
expect "the list that could not be replaced stays" test "$(cat "$work/stuck/odbcinst.ini")" = "$other"
expect "no temporary file is left" test "$(ls "$work/stuck")" = odbcinst.ini

# Another user whose list is a symlink into a folder only root may write: refused, never
# through sudo, which only --system may use.
chmod 755 "$work"
mkdir -m 755 "$work/others" "$work/rootonly"
printf '%s\n' "$settings" >"$work/rootonly/odbcinst.ini"
ln -s "$work/rootonly/odbcinst.ini" "$work/others/.odbcinst.ini"
as_nobody() {
    local output actual=0 result=1
    output=$(runuser -u nobody -- env HOME="$work/others" PATH=/usr/bin:/bin "$script" \
        --encryption require 2>&1 </dev/null) || actual=$?
    [ "$actual" -eq 1 ] && [[ "$output" == *"cannot write $work/rootonly"* ]] &&
        [[ "$output" != *sudo* ]] && result=0
    report "another user's list in a folder of root's" $result "exit status $actual, said: $output"
}
as_nobody
expect "the root's folder's list stays" test "$(cat "$work/rootonly/odbcinst.ini")" = "$settings"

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

printf '%s\n' "$entry_request" >"$system_list"
register "user, request entry system-wide" 0 "change it with:
$script --system --encryption require"
register "user, request entry system-wide, request asked for" 0 "already means FreeTDS for every user" \
    --encryption request
register "user, require asked for over a system-wide request" 1 "--system --encryption require" \
    --encryption require
expect "the user's list is never made" test ! -e "$user_list"
register "system-wide request entry, run again" 0 "run: $script --system --encryption require" \
    --system
expect "the system-wide request entry stays" test "$(cat "$system_list")" = "$entry_request"
register "system-wide, require asked for" 0 "now means FreeTDS" --system --encryption require
expect "the system-wide entry says require" test "$(cat "$system_list")" = "$entry"

# A named server in the user's freetds.conf, found through the account's home directory as
# FreeTDS finds it (the password database, here a view of the test's own), not through $HOME.
account=$work/account
mkdir "$account"
printf 'tester:x:%s:%s:tester:%s:/bin/sh\n' "$(id -u)" "$(id -g)" "$account" >"$work/passwd"
printf 'tester:x:%s:\n' "$(id -g)" >"$work/group"
conf=$account/.freetds.conf
printf 'ca\n' >"$work/ca.pem"
# Runs a command with the test's own password database. In a sanitizer build AddressSanitizer
# would refuse to run the command with nss_wrapper preloaded before its own runtime.
as_tester() {
    LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD=$work/passwd NSS_WRAPPER_GROUP=$work/group \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 "$@"
}
named() {
    as_tester register "$@"
}
named "a named server" 0 "[tdstest] written in $conf" \
    --server tdstest --host db.example --port 1500 --ca-file "$work/ca.pem"
expect "the section says where and what to check" test "$(cat "$conf")" = "$(printf '%s\n' \
    '[tdstest]' $'\thost = db.example' $'\tport = 1500' $'\tencryption = require' \
    $'\tcheck certificate hostname = yes' $'\tca file = '"$work/ca.pem")"
expect "nothing goes to \$HOME" test ! -e "$HOME/.freetds.conf"
cp "$conf" "$work/named"
named "the named server again" 0 "[tdstest] already says so in $conf; nothing changed" \
    --server tdstest --host db.example --port 1500 --ca-file "$work/ca.pem"
expect "the second run leaves the file" cmp "$work/named" "$conf"
named "no authority given" 0 "by an authority in /etc/ssl/certs/ca-certificates.crt" \
    --server tdstest --host db.example --port 1500
expect "the system's authorities are the default" grep -qx \
    $'\tca file = /etc/ssl/certs/ca-certificates.crt' "$conf"

crlf '# servers' '[global]' $'\ttds version = auto' '' '[TdsTest]' $'\thost = old.example' \
    $'\tport = 1433' $'\ttds version = 7.3' $'\tEncryption = request' '' '[other]' \
    $'\thost = other.example' >"$work/freetds.conf"
chmod 640 "$work/freetds.conf"
ln -sf "$work/freetds.conf" "$conf"
named "an existing section, an instance now" 0 "removed" \
    --server tdstest --host new.example --instance SQL2 --ca-file "$work/ca.pem"
expect "the section changes only what it must, in CRLF" test "$(cat "$work/freetds.conf")" = \
    "$(crlf '# servers' '[global]' $'\ttds version = auto' '' '[TdsTest]' $'\thost = new.example' \
        $'\ttds version = 7.3' $'\tEncryption = require' $'\tinstance = SQL2' \
        $'\tcheck certificate hostname = yes' $'\tca file = '"$work/ca.pem" '' '[other]' \
        $'\thost = other.example')"
expect "the freetds.conf symlink stays" test -L "$conf"
expect "freetds.conf keeps its mode" test "$(stat -c %a "$work/freetds.conf")" = 640
printf '[TDSTEST]\n\thost = elsewhere.example\n' >"$work/env.conf"
FREETDSCONF=$work/env.conf named "a section in FREETDSCONF's file named" 0 \
    "and the [tdstest] there wins over this one" \
    --server tdstest --host new.example --instance SQL2 --ca-file "$work/ca.pem"
mkdir -p "$work/freetds/etc"
printf '[tdstest] ; theirs\n\thost = elsewhere.example\n' >"$work/freetds/etc/freetds.conf"
FREETDS=$work/freetds named "a section in \$FREETDS/etc/freetds.conf named" 0 \
    "reads $work/freetds/etc/freetds.conf first (\$FREETDS names its folder)" \
    --server tdstest --host new.example --instance SQL2 --ca-file "$work/ca.pem"
printf '[other]\n\thost = elsewhere.example\n' >"$work/env.conf"
says_nothing_of_freetdsconf() {
    ! FREETDSCONF=$work/env.conf as_tester "$script" --server tdstest --host new.example \
        --instance SQL2 --ca-file "$work/ca.pem" 2>&1 | grep -q FREETDSCONF
}
expect "no word of a FREETDSCONF file without the section" says_nothing_of_freetdsconf
cp "$work/freetds.conf" "$work/before"
named "[global] refused" 1 "[global] holds FreeTDS's defaults" \
    --server Global --host db.example --ca-file "$work/ca.pem"
named "port and instance refused" 1 "not both" \
    --server tdstest --host db.example --port 1 --instance SQL2 --ca-file "$work/ca.pem"
named "a port that is none refused" 1 "from 1 to 65535" \
    --server tdstest --host db.example --port 70000 --ca-file "$work/ca.pem"
named "a missing authority refused" 1 "cannot read the certificate authority $work/none.pem" \
    --server tdstest --host db.example --ca-file "$work/none.pem"
named "a name holding a bracket refused" 1 "FreeTDS would not find [a]b] by that name" \
    --server 'a]b' --host db.example --ca-file "$work/ca.pem"
for name in 'a=b' ' prod' 'prod ' 'my  db' $'my\tdb' "$(printf 'n%.0s' {1..260})"; do
    named "the server name '$name' refused" 1 "FreeTDS would not find [$name] by that name" \
        --server "$name" --host db.example --ca-file "$work/ca.pem"
done
named "a host with ; refused" 1 "would not read this host whole: 'db;example'" \
    --server tdstest --host 'db;example' --ca-file "$work/ca.pem"
named "an instance with # refused" 1 "would not read this instance whole: 'SQL#2'" \
    --server tdstest --host db.example --instance 'SQL#2' --ca-file "$work/ca.pem"
named "an instance with two blanks refused" 1 "would not read this instance whole" \
    --server tdstest --host db.example --instance 'SQL  2' --ca-file "$work/ca.pem"
for ca in 'ca;1.pem' 'ca#1.pem' 'ca  1.pem'; do
    cp "$work/ca.pem" "$work/$ca"
    named "a CA file '$ca' refused" 1 "would not read this ca file whole: '$work/$ca'" \
        --server tdstest --host db.example --ca-file "$work/$ca"
done
chattr +i "$work/freetds.conf"
named "a freetds.conf that cannot be replaced" 1 "could not write $work/freetds.conf" \
    --server tdstest --host other.example --ca-file "$work/ca.pem"
chattr -i "$work/freetds.conf"
expect "no temporary file is left beside freetds.conf" \
    test "$(find "$work" -maxdepth 1 -name 'freetds.conf?*' | wc -l)" = 0
named "a server without a host" 2 "usage:" --server tdstest --ca-file "$work/ca.pem"
named "a server and the driver's options" 2 "usage:" \
    --server tdstest --host db.example --encryption require
expect "a refused run leaves freetds.conf" cmp "$work/before" "$work/freetds.conf"

# FreeTDS finds a name with ; and # as written: its own report of the file and section it read.
rm -f "$conf"
named "a name with ; and #" 0 "[a;b#c] written in $conf" \
    --server 'a;b#c' --host 127.0.0.1 --port 1 --ca-file "$work/ca.pem"
found_by_freetds() {
    rm -f "$work/config.log"
    TDSDUMPCONFIG=$work/config.log as_tester tsql -S "$1" -U sa -P none </dev/null >/dev/null \
        2>&1 || true
    grep -qF "Success: [$1] defined in $conf." "$work/config.log"
}
expect "FreeTDS finds [a;b#c] in the user's file" found_by_freetds 'a;b#c'

exit $((failures > 0))
