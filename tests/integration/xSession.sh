#!/bin/sh
# Runs a command inside a fresh X server (Xvfb) with a panel of the kind asked for:
#   xSession.sh trayer COMMAND...  a tray host at the bottom edge and no window manager, so no
#                                  work area is published;
#   xSession.sh icewm COMMAND...   a window manager with its task bar, which publishes one.
# Exits 77 (skipped) when the programs are not installed.
set -u
mode=$1
shift
panel=$mode
for program in Xvfb "$panel"; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$program is not installed (tools/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
cleanup() {
    [ -n "${panel_pid:-}" ] && kill "$panel_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The server picks a free display and writes its number to the pipe when it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r number <"$work/display" || { cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$number"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
chmod 700 "$work"

case $mode in
trayer) trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
            --transparent false >"$work/panel.log" 2>&1 & ;;
icewm) icewm -c /dev/null >"$work/panel.log" 2>&1 & ;;
*) echo "unknown panel $mode"; exit 2 ;;
esac
panel_pid=$!

"$@"
status=$?
[ $status -ne 0 ] && cat "$work/panel.log"
exit $status
