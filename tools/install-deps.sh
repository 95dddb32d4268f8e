#!/bin/sh
# Installs the Debian packages Pelora needs to build, run and test; does nothing when all are there.
set -e
packages="g++ cmake ninja-build pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libgl-dev fonts-dejavu-core
  zlib1g-dev libbz2-dev libbenchmark-dev clang libclang-rt-dev
  python3 python3-holidays dbus-daemon
  qt6-translations-l10n
  qtkeychain-qt6-dev gnome-keyring libsecret-tools util-linux
  desktop-file-utils appstream dpkg-dev file groff-base hicolor-icon-theme xvfb trayer xdotool icewm weston xwayland
  qt6-wayland
  libssl-dev openssl python3-aiosmtpd
  nginx-light tinyproxy curl
  libical-dev python3-icalendar python3-dateutil khal faketime tzdata
  radicale python3-vobject vdirsyncer"
missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
