#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt-get, /usr/bin/sarvelo started by an
# ordinary user (one of the test's own) on an X server with openbox signs in to the test's
# PostgreSQL (psqlODBC registered as "SQL Server") after root has run and signed in: each keeps
# the sign-in in their own ~/.config/sarvelo/sarvelo.ini, private to them, the user never sees
# root's choice or a file beside the program, and nothing is written under /usr; purged, the
# package leaves no file behind. The screen after the sign-in is left in the working folder for a person.
#   tst_package.sh PACKAGE_DIR VERSION PSQLODBC_DRIVER
set -euo pipefail
package_dir=$1 version=$2 driver=$3
for setting in SARVELO_TEST_PGPORT SARVELO_TEST_PGUSER SARVELO_TEST_PGPASSWORD \
    SARVELO_TEST_PGDATABASE; do
    [ -n "${!setting:-}" ] || { echo "$setting is not set: run the tests through scripts/test.sh" >&2; exit 1; }
done
package=$(ls "$package_dir"/sarvelo_"${version}"_*.deb 2>/dev/null | head -n 1) || true
[ -n "$package" ] ||
    { echo "no sarvelo_${version}_*.deb in $package_dir: run scripts/package-deb.sh" >&2; exit 1; }
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
if dpkg-query -W -f='${Status}' sarvelo 2>/dev/null | grep -q 'ok installed'; then
    echo "sarvelo is installed on this machine already; the test installs and purges its own" >&2
    exit 1
fi

shots=$PWD
work=$(mktemp -d)
chmod 755 "$work"
user=sarvelo-pkg-$$
display_dir=$work/display
mkdir "$display_dir"
installed=false
planted_made=false
xvfb_pid= openbox_pid= program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    $planted_made && "${as_root[@]}" rm -f "$planted"
    if $installed; then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=600 purge -y -qq sarvelo >/dev/null 2>&1 || true
    fi
    # The user's last process may take a moment to end, and userdel refuses while one runs.
    for _ in $(seq 50); do
        id "$user" >/dev/null 2>&1 || break
        "${as_root[@]}" userdel "$user" 2>/dev/null || sleep 0.1
    done
    "${as_root[@]}" rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$shots/package_failure.png" 2>/dev/null || true
    [ -f "$work/sarvelo.log" ] && tail -n 20 "$work/sarvelo.log" >&2
    exit 1
}
window() {
    local id
    for _ in $(seq $((${2:-30} * 5))); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
gone() {
    for _ in $(seq $((${2:-30} * 5))); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}
beside_program() { ls -A /usr/bin | grep -i '^\.\?sarvelo' || true; }

# Other tests and other programs may hold apt's lock for a while.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$package" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
installed=true
files=$(dpkg -L sarvelo)
for file in /usr/bin/sarvelo /usr/bin/sarvelo-register-freetds \
    /usr/share/applications/sarvelo.desktop /usr/share/icons/hicolor/48x48/apps/sarvelo.png \
    /usr/share/icons/hicolor/scalable/apps/sarvelo.svg /usr/share/doc/sarvelo/copyright \
    /usr/share/doc/sarvelo/README.md.gz /usr/share/man/man1/sarvelo.1.gz; do
    grep -q -x -F "$file" <<<"$files" || fail "the package holds no $file"
done
[ -x /usr/bin/sarvelo-register-freetds ] || fail "sarvelo-register-freetds is not a command"
desktop-file-validate /usr/share/applications/sarvelo.desktop || fail "the desktop entry is not valid"

"${as_root[@]}" useradd --no-create-home --home-dir "$work/home" --shell /bin/bash "$user"
mkdir "$work/home" "$work/odbc"
printf '[SQL Server]\nDriver=%s\n' "$driver" >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
"${as_root[@]}" chown "$user:" "$work/home"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_dir/number" \
    2>"$display_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_dir/number" ] && break
    sleep 0.1
done
[ -s "$display_dir/number" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$display_dir/number")
HOME=$display_dir XDG_CONFIG_HOME=$display_dir XDG_CACHE_HOME=$display_dir \
    openbox --sm-disable --startup "touch $display_dir/managing" >"$display_dir/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
    [ -e "$display_dir/managing" ] && break
    sleep 0.1
done
[ -e "$display_dir/managing" ] || fail "openbox did not start"

# Signs in through the login dialog of the program just started: server, then the test's
# database, user and password.
sign_in() {
    local login
    login=$(window "Server Login" 30) || fail "the login dialog did not open"
    sleep 1
    xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Tab
    xdotool type --delay 20 "$SARVELO_TEST_PGDATABASE"
    xdotool key Tab
    xdotool type --delay 20 "$SARVELO_TEST_PGUSER"
    xdotool key Tab
    xdotool type --delay 20 "$SARVELO_TEST_PGPASSWORD"
    xdotool key Return
    gone "Server Login" 60 || fail "the login dialog stayed open"
    sleep 1
    xdotool search --onlyvisible --name '^Sarvelo$' | grep -q -v -x "$main" && fail "a message box came up"
    return 0
}
# What the login dialog shows in its server, database and user boxes, one a line, copied from
# each box in turn; the dialog opens with the focus in the server box.
login_fields() {
    local login
    login=$(window "Server Login" 30) || fail "the login dialog did not open"
    sleep 1
    xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
    for _ in 1 2 3; do
        # xclip stays to hold the clipboard: it must not hold this function's output open too.
        printf '<empty>' | xclip -selection clipboard >/dev/null 2>&1
        xdotool key ctrl+a ctrl+c
        sleep 0.3
        xclip -o -selection clipboard
        echo
        xdotool key Tab
    done
    xdotool key shift+Tab shift+Tab shift+Tab
}
# Files of the program's name anywhere under /usr that the package did not install.
new_under_usr() { find /usr -xdev -iname '*sarvelo*' 2>/dev/null | grep -v -x -F "$files" || true; }
stop_program() {
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}

# Root's run first, as `sudo sarvelo` makes it, with a file an older version left beside the
# program: the installed program reads no file beside itself and writes its choice into root's
# own settings file, never one under /usr that every other user would read.
planted=/usr/bin/sarvelo.ini
printf '[Settings]\nServer=planted-beside-the-program\n' | "${as_root[@]}" tee "$planted" >/dev/null
planted_made=true
files+=$'\n'$planted
before=$(beside_program)
mkdir -m 700 "$work/root-home"
"${as_root[@]}" env -i HOME="$work/root-home" USER=root PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
    LANG=C.UTF-8 ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini" \
    PGPORT="$SARVELO_TEST_PGPORT" /usr/bin/sarvelo >"$work/sarvelo.log" 2>&1 &
program_pid=$!
main=$(window Sarvelo 60) || fail "the query window did not open for root"
[ "$(login_fields)" = $'(local)\n<empty>\n<empty>' ] ||
    fail "root's first login dialog showed: $(login_fields | tr '\n' ' ')"
sign_in localhost
stop_program
root_settings=$work/root-home/.config/sarvelo/sarvelo.ini
expected=$(printf '[Settings]\nServer=localhost\nDatabase=%s\nUsername=%s' \
    "$SARVELO_TEST_PGDATABASE" "$SARVELO_TEST_PGUSER")
[ "$("${as_root[@]}" cat "$root_settings" 2>/dev/null)" = "$expected" ] ||
    fail "root's sign-in is not in root's own $root_settings"
for private in "$work/root-home/.config:700" "$work/root-home/.config/sarvelo:700" \
    "$root_settings:600"; do
    mode=$("${as_root[@]}" stat -c %a "${private%:*}")
    [ "$mode" = "${private##*:}" ] || fail "${private%:*} has mode $mode"
done
[ -z "$(new_under_usr)" ] || fail "root's run made under /usr: $(new_under_usr)"
root_before=$("${as_root[@]}" cat "$root_settings")

# Then an ordinary user's first start: the user's own environment, no XDG_CONFIG_HOME, so the
# settings go to ~/.config. Nothing root chose is shown.
"${as_root[@]}" runuser -u "$user" -- env -i HOME="$work/home" USER="$user" PATH=/usr/bin:/bin \
    DISPLAY="$DISPLAY" LANG=C.UTF-8 ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini" \
    PGPORT="$SARVELO_TEST_PGPORT" /usr/bin/sarvelo >"$work/sarvelo.log" 2>&1 &
program_pid=$!
main=$(window Sarvelo 60) || fail "the query window did not open"
[ "$(login_fields)" = $'(local)\n<empty>\n<empty>' ] ||
    fail "the user's first login dialog showed: $(login_fields | tr '\n' ' ')"
sign_in 127.0.0.1
# A few rows, for the eye: the focus is in the list, the statement box next in the tab order.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key Tab
xdotool type --delay 5 "SELECT current_user AS signed_in_as, n, 'row ' || n AS label FROM generate_series(1, 30) AS n"
xdotool key alt+f
sleep 0.5
xdotool key Down Return
sleep 2
import -window root "$shots/package_installed.png"

settings=$work/home/.config/sarvelo/sarvelo.ini
[ -f "$settings" ] || fail "no $settings"
[ "$(stat -c %U "$settings")" = "$user" ] || fail "$settings is not the user's own"
expected=$(printf '[Settings]\nServer=127.0.0.1\nDatabase=%s\nUsername=%s' \
    "$SARVELO_TEST_PGDATABASE" "$SARVELO_TEST_PGUSER")
[ "$(cat "$settings")" = "$expected" ] || fail "the user's settings file holds: $(cat "$settings")"
[ "$(stat -c %a "$settings")" = 600 ] || fail "$settings has mode $(stat -c %a "$settings")"
[ "$(beside_program)" = "$before" ] || fail "written beside the program: $(beside_program)"
[ -z "$(new_under_usr)" ] || fail "the user's run made under /usr: $(new_under_usr)"
[ "$("${as_root[@]}" cat "$root_settings")" = "$root_before" ] || fail "root's settings changed"

stop_program
"${as_root[@]}" rm -f "$planted"
planted_made=false
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 purge -y -qq sarvelo >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
installed=false
left=
while IFS= read -r path; do
    [ -e "$path" ] && [ ! -d "$path" ] && left+=" $path"
done <<<"$files"
[ -e /usr/share/doc/sarvelo ] && left+=" /usr/share/doc/sarvelo"
[ -z "$left" ] || fail "purged, the package left:$left"
echo "PASS: installed; root and $user each signed in with their own ~/.config/sarvelo; purged clean"
