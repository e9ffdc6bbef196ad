#!/bin/sh
# Installs the Debian packages that building, running and testing need, and only those missing.
# Asks dpkg first, so a machine that has them all runs no apt-get at all.
set -eu

packages="cmake g++ make qt6-base-dev libbenchmark-dev xvfb xauth desktop-file-utils appstream file python3 python3-xlib dbus-daemon clang libclang-rt-14-dev libxcb-damage0-dev pkgconf"
# `setup-debian.sh windows` adds what the Windows cross build and its Wine runs need.
windows_packages="g++-mingw-w64-x86-64-posix wine64 dpkg-dev xz-utils ninja-build fonts-dejavu-core openbox"
[ "${1:-}" = windows ] && packages="$packages $windows_packages"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
# shellcheck disable=SC2086 # the list is meant to split into words
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
