#!/usr/bin/env bash
# Runs a command on an X display of its own whose windows openbox frames, for a Windows build
# under Wine, which cannot start an X server itself:
#   tests/support/framed-display.sh wine-run.sh build-windows/tests/ui/ui_login_placement.exe
# Without Xvfb or openbox it prints one SKIP: line and exits 77; else with the command's status.
set -uo pipefail

for program in Xvfb openbox; do
    if ! command -v "$program" >/dev/null; then
        echo "SKIP: $program is not installed (scripts/deps.sh test installs it)"
        exit 77
    fi
done

home=$(mktemp -d -t framed-display.XXXXXX)
server=
window_manager=
cleanup() {
    [ -n "$window_manager" ] && kill "$window_manager" 2>/dev/null && wait "$window_manager"
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server"
    rm -rf "$home"
}
trap cleanup EXIT

# Xvfb chooses a free display and prints its number once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do
    [ -s "$home/display" ] && break
    sleep 0.1
done
if [ ! -s "$home/display" ]; then
    echo "SKIP: Xvfb names no display"
    exit 77
fi
export DISPLAY=:$(head -n 1 "$home/display")

# Openbox keeps its own files under these, which stay this run's.
XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home XDG_DATA_HOME=$home \
    openbox --sm-disable --startup "touch $home/managing" >/dev/null 2>&1 &
window_manager=$!
for _ in $(seq 100); do
    [ -e "$home/managing" ] && break
    sleep 0.1
done
if [ ! -e "$home/managing" ]; then
    echo "openbox did not start on $DISPLAY" >&2
    exit 1
fi

"$@"
