#!/usr/bin/env bash
# The installer in a new Wine prefix, as an administrator deploys it: `msiexec /i … /qn` puts the
# zip's files into C:\Program Files\Sarvelo, a Start menu shortcut and an entry under "Apps" with
# the icon, publisher and version. The installed program, started from its shortcut on an X
# server of the test's own with openbox, signs in to the test's PostgreSQL (through Wine's
# odbc32, the host's unixODBC and psqlODBC registered as "SQL Server") and keeps the sign-in in
# %APPDATA%\Sarvelo\sarvelo.ini, with nothing new in its own folder. The entry's Uninstall
# (`msiexec /x` of the product) then leaves no file, shortcut or registry key of the package,
# and the user's settings as they were.
#   tst_msi_install.sh SOURCE_DIR BUILD_DIR PSQLODBC_DRIVER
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
. "$source_dir/tests/windows/installer.sh"
cleanup() {
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && desktop_shot "$shots/windows_msi_failure.png" || true
    [ -f "$desktop_dir/msiexec.log" ] && tail -n 20 "$desktop_dir/msiexec.log" >&2
    exit 1
}

packages=$("$source_dir/scripts/package-windows.sh" "$build_dir" "$work")
zip=$(grep '\.zip$' <<<"$packages")
msi=$(grep '\.msi$' <<<"$packages")
version=$(sed -n 's/^project(Sarvelo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"

mkdir "$work/odbc"
printf '[SQL Server]\nDriver=%s\n' "$driver" >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini PGPORT=$SARVELO_TEST_PGPORT

desktop_start
installer_new_prefix "$work/prefix"

installer_run /i "$msi" || fail "msiexec /i ended with status $?"
folder=$(installer_folder)
[ -f "$folder/sarvelo.exe" ] || fail "no sarvelo.exe in C:\\Program Files\\Sarvelo"
unpacked=$work/unpacked/$(basename "$zip" .zip)
diff <(installer_contents "$unpacked") <(installer_contents "$folder") >"$work/difference" ||
    fail "the installed files are not the zip's: $(head -n 10 "$work/difference")"
entries=$(installer_entries)
[ "$(wc -l <<<"$entries")" -eq 1 ] && [ "${entries#*|}" = "$version|The Sarvelo developers" ] ||
    fail "the entries under Apps are \"$entries\", not one of version $version"
# The entry's icon, as Windows Installer keeps it for the product and as the entry names it.
icon=$(installer_product_icons)
[ -n "$icon" ] && cmp -s "$(installer_unix_path "$icon")" \
    "$source_dir/app/resources/icons/generated/sarvelo.ico" ||
    fail "the product's icon \"$icon\" is not the program's"
display_icon=$(installer_value "${entries%%|*}" DisplayIcon)
[ "$display_icon" = 'C:\Program Files\Sarvelo\sarvelo.exe,0' ] ||
    fail "the entry's DisplayIcon is \"$display_icon\""
shortcut=$(installer_shortcuts)
[ "$(wc -l <<<"$shortcut")" -eq 1 ] && [ -n "$shortcut" ] || fail "the Start menu shortcuts: \"$shortcut\""
grep -a -q -F 'C:\Program Files\Sarvelo\sarvelo.exe' "$shortcut" ||
    fail "the shortcut does not start C:\\Program Files\\Sarvelo\\sarvelo.exe"
installer_contents "$folder" >"$work/installed.txt"

# Started from the Start menu, as a user starts it; no settings file anywhere yet.
appdata=$(installer_unix_path "$("$desktop_wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
[ -d "$appdata" ] || fail "no %APPDATA% folder: \"$appdata\""
settings=$appdata/Sarvelo/sarvelo.ini
[ ! -e "$settings" ] || fail "a settings file before the first start: $(cat "$settings")"
"$desktop_wine" start "$(installer_windows_path "$shortcut")" >"$work/wine.log" 2>&1 &
main=$(desktop_window Sarvelo 60) || fail "the query window did not open"
login=$(desktop_window "Server Login" 30) || fail "the login dialog did not open"
sleep 1
desktop_focus "$login"
xdotool key ctrl+a
xdotool type --delay 20 "127.0.0.1"
xdotool key Tab
xdotool type --delay 20 "$SARVELO_TEST_PGDATABASE"
xdotool key Tab
xdotool type --delay 20 "$SARVELO_TEST_PGUSER"
xdotool key Tab
xdotool type --delay 20 "$SARVELO_TEST_PGPASSWORD"
xdotool key Return
desktop_gone "Server Login" 60 || fail "the login dialog stayed open with the right password"
desktop_shot "$shots/windows_msi_signed_in.png"
desktop_focus "$main"
xdotool key alt+f
sleep 0.5
xdotool key x
desktop_gone Sarvelo 30 || fail "Exit left a window open"

[ -f "$folder/sarvelo.ini" ] && fail "the sign-in was kept beside the program, in C:\\Program Files\\Sarvelo"
[ -f "$settings" ] || fail "no settings in %APPDATA%\\Sarvelo\\sarvelo.ini"
expected=$(printf '[Settings]\nServer=127.0.0.1\nDatabase=%s\nUsername=%s' \
    "$SARVELO_TEST_PGDATABASE" "$SARVELO_TEST_PGUSER")
[ "$(tr -d '\r' <"$settings" | LC_ALL=C sort)" = "$(LC_ALL=C sort <<<"$expected")" ] ||
    fail "the user's settings file holds: $(cat "$settings")"
diff "$work/installed.txt" <(installer_contents "$folder") >"$work/difference" ||
    fail "the program changed its own folder: $(head -n 10 "$work/difference")"
cp "$settings" "$work/settings-kept.ini"

# Uninstalled as the entry under Apps does it.
installer_uninstall_entry "${entries%%|*}" || fail "the entry's Uninstall ended with status $?"
[ ! -e "$folder" ] || fail "the uninstall left $(find "$folder" | head -n 10)"
[ -z "$(installer_entries)" ] || fail "the entry under Apps is still there: $(installer_entries)"
[ -z "$(installer_shortcuts)" ] || fail "the shortcut is still there: $(installer_shortcuts)"
find "$WINEPREFIX/drive_c/windows/Installer" -iname 'sarvelo*' | grep -q . &&
    fail "the uninstall left the product's icon: $(find "$WINEPREFIX/drive_c/windows/Installer" -iname 'sarvelo*')"
product_code=${entries%%|*}
product_code=${product_code##*\\}
values=$(installer_registry | grep -i -F -e sarvelo -e "$product_code" || true)
[ -z "$values" ] || fail "the uninstall left in the registry: $(head -n 10 <<<"$values")"
cmp -s "$settings" "$work/settings-kept.ini" || fail "the uninstall changed the user's settings"
echo "PASS: installed, signed in with the settings in %APPDATA%, and removed"
