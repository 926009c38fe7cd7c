#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, as CTest's emulator does:
#   wine-test.sh PREFIX program.exe [arguments]
# and readies the prefix for a test run: wine-test.sh PREFIX --start.
# PREFIX is one Wine prefix for the whole test run, made on first use (under a lock, as CTest
# runs programs side by side) with what every run needs: the null graphics driver (no X),
# Wine's fonts, and the QT_ variables, which Wine keeps from a Windows program's environment
# but passes on from the registry. Other variables (ODBCSYSINI, PGPORT …) pass as they are.
# A test that needs windows framed by a window manager sets SARVELO_FRAMED_DISPLAY: it runs on
# an X display of its own with openbox (tests/support/framed-display.sh), in a prefix beside
# PREFIX whose graphics driver is Wine's X11 one.
# The exit status is the program's.
set -uo pipefail

prefix=$1
shift
# A test that runs in a locale of its own sets SARVELO_WINE_LOCALE_PREFIX: Wine keeps the
# user's locale in the prefix's registry and rewrites it when a program starts in another one,
# which would change the numbers and dates of the programs running beside it.
if [ -n "${SARVELO_WINE_LOCALE_PREFIX:-}" ]; then
    prefix=$prefix-$SARVELO_WINE_LOCALE_PREFIX
fi
graphics=null
if [ -n "${SARVELO_FRAMED_DISPLAY:-}" ]; then
    prefix=$prefix-x11
    graphics=x11
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
kit=${QT_WIN_KIT:-$here/../build-windows-kit/qt-6.4.2-mingw-w64-x86_64}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# The Qt DLLs and plugins, then the MinGW runtime DLLs, asked from the compiler.
winepath="Z:$kit/bin"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    file=$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)
    folder="Z:$(dirname "$(readlink -f "$file")")"
    [[ ";$winepath;" == *";$folder;"* ]] || winepath+=";$folder"
done
export WINEPATH=$winepath

make_prefix() {
    # Temporary files on drive Z:, where the scripts run on this machine find them too.
    local temp
    temp=$(printf 'Z:%s' "$prefix/temp" | sed 's|/|\\\\|g')
    # The offscreen plugin reads its fonts from one folder; Qt's default font "MS Shell Dlg 2"
    # is an alias Wine lists only through a replacement. The X11 prefix, whose windows the
    # framed tests show and photograph, is left as a user has it: Qt's own windows platform,
    # and no font settings but the fonts scripts/wine-fonts.sh gives a prefix.
    local fonts='
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS Shell Dlg"="Tahoma"
"MS Shell Dlg 2"="Tahoma"

[HKEY_CURRENT_USER\Environment]
"QT_QPA_PLATFORM"="offscreen"
"QT_QPA_FONTDIR"="Z:/usr/share/wine/fonts"
'
    [ "$graphics" = x11 ] && fonts='
[-HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]

[HKEY_CURRENT_USER\Environment]
"QT_QPA_PLATFORM"=-
"QT_QPA_FONTDIR"=-
'
    local settings
    settings=$(cat <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]
"Graphics"="$graphics"
$fonts
[HKEY_CURRENT_USER\\Environment]
"TEMP"="$temp"
"TMP"="$temp"
"QT_FORCE_STDERR_LOGGING"="1"
REG
)
    # A prefix made with other settings, by an earlier version of this script, gets these.
    # So does one whose Tahoma is still the link to Wine's own, with its embedded bitmaps.
    [ -f "$prefix/.sarvelo-ready" ] && [ "$(cat "$prefix/sarvelo.reg")" = "$settings" ] &&
        [ ! -L "$prefix/drive_c/windows/Fonts/tahoma.ttf" ] && return
    "$here/wine-fonts.sh" "$prefix"
    mkdir -p "$prefix/temp"
    printf '%s\n' "$settings" >"$prefix/sarvelo.reg"
    (cd "$prefix" && "$wine" regedit /S sarvelo.reg) >/dev/null 2>&1
    touch "$prefix/.sarvelo-ready"
}
mkdir -p "$prefix"
exec 9>"$prefix.lock"
flock 9
make_prefix
flock -u 9
exec 9>&-
if [ "${1:-}" = --start ]; then
    # Before the tests: the prefix's wineserver, kept up until `wineserver -k`, and its service
    # processes, started with no output of theirs. Started by the first test instead, they would
    # hold that test's output open, and CTest would wait for it. What making the prefix started
    # ends first: its desktop came up before the graphics driver was set, and made no windows.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    "$wineserver" -p </dev/null >/dev/null 2>&1
    # explorer.exe, which runs the desktop, ends a second after the last program on it, and the
    # next program to need a desktop starts it again with that program's output, which it then
    # holds open: CTest would wait for that test until the desktop next went unused, or until
    # the test's timeout. A program kept open for the whole run keeps the desktop in use, and
    # with it the explorer.exe started here without output.
    "$wine" notepad.exe </dev/null >/dev/null 2>&1 &
    exec "$wine" cmd /c exit </dev/null >/dev/null 2>&1
fi

# A PostgreSQL server a test starts for itself is reached through PGPORT, which the driver reads
# from the environment the process started with: the port is picked here, for the test to take.
if [ "${SARVELO_OWN_PGPORT:-}" = pick ]; then
    SARVELO_OWN_PGPORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    export SARVELO_OWN_PGPORT PGPORT=$SARVELO_OWN_PGPORT
fi

shell_dir=$(mktemp -d)
token=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
python3 "$here/../tests/support/host-shell.py" "$shell_dir/port" "$token" &
shell=$!
trap 'kill $shell 2>/dev/null; rm -rf "$shell_dir"' EXIT
until [ -f "$shell_dir/port" ]; do
    kill -0 $shell 2>/dev/null || { echo "wine-test.sh: host-shell.py did not start" >&2; exit 1; }
    sleep 0.02
done
export SARVELO_HOST_SHELL="127.0.0.1:$(cat "$shell_dir/port"):$token"

if [ "$graphics" = x11 ]; then
    # Wine's desktop process stays on the display it first saw, the making of the prefix's or
    # an earlier test's: it ends before the test and with the test's display.
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w
    "$here/../tests/support/framed-display.sh" "$wine" "$@"
    status=$?
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w
    exit $status
else
    "$wine" "$@"
fi
