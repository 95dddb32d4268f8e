#!/bin/sh
# Runs a command inside a headless Weston compositor, as on a Wayland desktop session:
#   waylandSession.sh xwayland COMMAND...  with XWayland, whose display is handed on in DISPLAY;
#   waylandSession.sh native COMMAND...    without it (no DISPLAY at all).
# Exits 77 (skipped) when Weston or XWayland is not installed.
set -u
mode=$1
shift
needed=weston
[ "$mode" = xwayland ] && needed="weston Xwayland"
for program in $needed; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$program is not installed (tools/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
chmod 700 "$work"
cleanup() {
    [ -n "${weston_pid:-}" ] && kill "$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

export XDG_RUNTIME_DIR="$work" XDG_SESSION_TYPE=wayland
unset DISPLAY QT_QPA_PLATFORM
socket=pelora-test-wayland
options="--backend=headless-backend.so --socket=$socket --idle-time=0 --no-config"
[ "$mode" = xwayland ] && options="$options --xwayland"
# shellcheck disable=SC2086
weston $options >"$work/weston.log" 2>&1 &
weston_pid=$!

tries=0
while :; do
    ready=1
    [ -S "$work/$socket" ] || ready=0
    if [ "$mode" = xwayland ]; then
        display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
        [ -n "$display" ] || ready=0
    fi
    [ $ready -eq 1 ] && break
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "weston did not start:"
        cat "$work/weston.log"
        exit 1
    fi
    sleep 0.1
done
export WAYLAND_DISPLAY=$socket
[ "$mode" = xwayland ] && export DISPLAY="$display"

"$@"
status=$?
[ $status -ne 0 ] && cat "$work/weston.log"
exit $status
