# Sourced by the scripts that drive the Windows build on a screen of their own: a virtual X
# server with openbox, a Wine prefix of the caller's, and a few helpers around xdotool. The
# caller sets desktop_dir (a folder it owns) and calls desktop_stop on exit.

desktop_xvfb_pid=
desktop_openbox_pid=
# Debian's wine64 keeps its loader off PATH; package wine adds a wrapper that finds it.
desktop_wine=/usr/lib/wine/wine64
[ -x "$desktop_wine" ] || desktop_wine=wine
desktop_wineserver=/usr/lib/wine/wineserver
[ -x "$desktop_wineserver" ] || desktop_wineserver=wineserver

desktop_start() {
    mkdir -p "$desktop_dir/home"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$desktop_dir/display" \
        2>"$desktop_dir/xvfb.log" &
    desktop_xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$desktop_dir/display" ] && break
        sleep 0.1
    done
    [ -s "$desktop_dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$(cat "$desktop_dir/display")
    HOME=$desktop_dir/home XDG_CONFIG_HOME=$desktop_dir/home XDG_CACHE_HOME=$desktop_dir/home \
        openbox >"$desktop_dir/openbox.log" 2>&1 &
    desktop_openbox_pid=$!
}

desktop_sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# A new prefix as a user makes it by the README, with scripts/wine-fonts.sh, and nothing else.
desktop_new_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPATH=
    "$desktop_sources/scripts/wine-fonts.sh" "$WINEPREFIX"
}

desktop_stop() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && "$desktop_wineserver" -k 2>/dev/null
    [ -n "$desktop_openbox_pid" ] && kill "$desktop_openbox_pid" 2>/dev/null
    [ -n "$desktop_xvfb_pid" ] && kill "$desktop_xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    return 0
}

# The id of the visible window titled exactly $1, waiting up to $2 seconds (default 30).
desktop_window() {
    local id
    for _ in $(seq $((${2:-30} * 5))); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "no window \"$1\" within ${2:-30} s" >&2
    return 1
}

desktop_gone() {
    for _ in $(seq $((${2:-30} * 5))); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    echo "window \"$1\" still open after ${2:-30} s" >&2
    return 1
}

# Keys and text go to the window that has the focus, as a user's typing does.
desktop_focus() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

desktop_shot() {
    import -window root "$1"
}
