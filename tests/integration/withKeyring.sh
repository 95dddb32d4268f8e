#!/bin/sh
# Runs a command in a private D-Bus session with its own unlocked gnome-keyring, in a private
# home that is removed afterwards; the user's own keyring is never touched.
set -e
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home"
dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null && "$@"' sh "$@"
