#!/usr/bin/env bash
# The portable zip is complete: unpacked into an empty folder, its sarvelo.exe starts under Wine
# with no other DLL folder, signs in to the test's PostgreSQL (through Wine's odbc32, the host's
# unixODBC and psqlODBC registered as "SQL Server") and runs a statement, which the server then
# shows it ran, as the user who signed in. Typed with xdotool on an X server of the test's own
# with openbox; the screens it passes through are left in the working folder for a person.
#   tst_zip.sh SOURCE_DIR BUILD_DIR PSQLODBC_DRIVER
set -euo pipefail
source_dir=$1 build_dir=$2 driver=$3
for setting in SARVELO_TEST_PGPORT SARVELO_TEST_PGUSER SARVELO_TEST_PGPASSWORD \
    SARVELO_TEST_PGDATABASE; do
    [ -n "${!setting:-}" ] || { echo "$setting is not set: run the tests through scripts/test.sh" >&2; exit 1; }
done

work=$(mktemp -d)
desktop_dir=$work/desktop
shots=$PWD
. "$source_dir/tests/windows/desktop.sh"
probe=zip_probe_$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
as_test_user() {
    PGPASSWORD=$SARVELO_TEST_PGPASSWORD psql -X -q -t -A -h 127.0.0.1 -p "$SARVELO_TEST_PGPORT" \
        -U "$SARVELO_TEST_PGUSER" -d "$SARVELO_TEST_PGDATABASE" -v ON_ERROR_STOP=1 "$@"
}
cleanup() {
    desktop_stop
    as_test_user -c "DROP TABLE IF EXISTS $probe" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && desktop_shot "$shots/windows_zip_failure.png" || true
    [ -f "$work/wine.log" ] && grep -v 'trace:relay\|trace:loaddll' "$work/wine.log" | tail -n 20 >&2
    exit 1
}

zip=$("$source_dir/scripts/package-windows.sh" "$build_dir" "$work" | grep '\.zip$')
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
app=$work/unpacked/$(basename "$zip" .zip)
[ -f "$app/sarvelo.exe" ] || fail "no sarvelo.exe at the top of the zip's folder"
tr -d '\r' <"$app/LICENSE.txt" | cmp -s - "$source_dir/LICENSE" ||
    fail "the zip's LICENSE.txt is not Sarvelo's LICENSE"

mkdir "$work/odbc"
printf '[SQL Server]\nDriver=%s\n' "$driver" >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini PGPORT=$SARVELO_TEST_PGPORT
as_test_user -c "CREATE TABLE $probe (note text, signed_in_as text DEFAULT current_user)"
# The settings file beside the program names the server; the password is typed.
printf '[Settings]\r\nServer=127.0.0.1\r\nDatabase=%s\r\nUsername=%s\r\n' \
    "$SARVELO_TEST_PGDATABASE" "$SARVELO_TEST_PGUSER" >"$app/sarvelo.ini"

desktop_start
desktop_new_prefix "$work/prefix"
# The one call to the common controls is traced: that it happens, and from the program's code.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\n"RelayInclude"="%s"\n' \
    'comctl32.InitCommonControls' >"$work/relay.reg"
(cd "$work" && "$desktop_wine" regedit /S relay.reg)

cd "$app"
WINEDEBUG=+loaddll,+relay "$desktop_wine" sarvelo.exe >"$work/wine.log" 2>&1 &
main=$(desktop_window Sarvelo 60) || fail "the query window did not open"
login=$(desktop_window "Server Login" 30) || fail "the login dialog did not open"
sleep 1
desktop_shot "$shots/windows_login.png"
echo "login dialog: $(xdotool getwindowgeometry "$login" | sed -n 's/ *Geometry: //p') (client)"

# A wrong password first: the failure message box, over the dialog.
desktop_focus "$login"
xdotool key Tab Tab Tab
xdotool type --delay 20 "wrong"
xdotool key Return
message=
for _ in $(seq 150); do
    message=$(xdotool search --onlyvisible --name '^Sarvelo$' | grep -v -x "$main" | tail -n 1) || true
    [ -n "$message" ] && break
    sleep 0.2
done
[ -n "$message" ] || fail "no failure message after a wrong password"
sleep 1
desktop_shot "$shots/windows_failure.png"
desktop_focus "$message"
xdotool key Return

desktop_focus "$login"
xdotool key ctrl+a
xdotool type --delay 20 "$SARVELO_TEST_PGPASSWORD"
xdotool key Return
desktop_gone "Server Login" 60 || fail "the login dialog stayed open with the right password"

# The focus is in the list; the statement box is next in the tab order.
desktop_focus "$main"
xdotool key Tab
xdotool type --delay 10 "INSERT INTO $probe (note) VALUES ('typed into the zip''s sarvelo.exe') RETURNING note, signed_in_as"
xdotool key alt+f
sleep 0.5
xdotool key Down Return
row=
for _ in $(seq 150); do
    row=$(as_test_user -c "SELECT note || '|' || signed_in_as FROM $probe") || true
    [ -n "$row" ] && break
    sleep 0.2
done
[ "$row" = "typed into the zip's sarvelo.exe|$SARVELO_TEST_PGUSER" ] ||
    fail "the server holds \"$row\" instead of the typed statement's row"
echo "query window: $(xdotool getwindowgeometry "$main" | sed -n 's/ *Geometry: //p') (client)"

# A second run fills the list with many rows, for the eye.
xdotool key ctrl+a
xdotool type --delay 5 "SELECT n, 'row ' || n AS label, n * 1.25 AS amount, DATE '2024-02-28' + n AS day FROM generate_series(1, 500) AS n"
xdotool key alt+f
sleep 0.5
xdotool key Down Return
sleep 3
desktop_shot "$shots/windows_filled_list.png"

xdotool key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Sarvelo$' >/dev/null 2>&1 || break
    sleep 0.2
done
xdotool search --onlyvisible --name '^Sarvelo$' >/dev/null 2>&1 && fail "Exit left a window open"

# Every DLL that is not Wine's own came from the unpacked folder.
app_windows=$(cd "$app" && "$desktop_wine" winepath -w . 2>/dev/null | tr -d '\r')
grep -a -o 'Loaded L"[^"]*" at [0-9A-Fa-f]*: native' "$work/wine.log" >"$work/native.txt" || true
for dll in Qt6Core.dll libstdc++-6.dll qwindows.dll qwindowsvistastyle.dll; do
    grep -q -F "\\$dll\"" "$work/native.txt" || fail "$dll was not loaded"
done
strays=$(grep -v -F -i "L\"${app_windows//\\/\\\\}\\\\" "$work/native.txt" || true)
[ -z "$strays" ] || fail "DLLs from outside the zip's folder: $strays"

base=$(grep -a -o 'Loaded L"[^"]*sarvelo.exe" at [0-9A-Fa-f]*' "$work/wine.log" | sed 's/.* at //')
size=$(x86_64-w64-mingw32-objdump -p "$app/sarvelo.exe" | sed -n 's/^SizeOfImage[[:space:]]*//p')
caller=$(grep -a -o 'Call comctl32.InitCommonControls() ret=[0-9A-Fa-f]*' "$work/wine.log" | head -n 1 |
    sed 's/.*ret=//')
[ -n "$caller" ] || fail "InitCommonControls was not called"
[ -n "$base" ] && (( 16#$caller >= 16#$base && 16#$caller < 16#$base + 16#$size )) ||
    fail "InitCommonControls was called from $caller, outside sarvelo.exe at $base"
echo "PASS: the zip's sarvelo.exe signed in and ran the statement; InitCommonControls from $caller"
