#!/bin/sh
# Installs the missing Debian packages of one kind of work: run (build and run), package,
# reproducible (two package builds compared), piuparts (the package installed and purged in a clean
# root), test (everything), screenshot (docs/window.png), windows (Qt for Windows, the cross build,
# Wine), reproducible-windows, debian-root (a root of another release). Asks dpkg first: with
# nothing missing, no apt-get runs. No command asks a question: apt-get is told so through sudo,
# which does not pass on the caller's environment.
set -eu
project=$(cd "$(dirname "$0")/.." && pwd)

# Building the program and its package needs what debian/control's Build-Depends lists, with
# Debian's build-essential set (compiler, make, dpkg-dev's dpkg-buildflags): apt-get build-dep
# installs them, so that list is the only one. The kinds below add their own.
build_deps=no
# diffoscope shows where two builds of the package differ.
reproducible_packages="git diffoscope-minimal"
# lintian checks the built packages, autopkgtest runs their own test; file reads the icons.
# dbus-x11's dbus-launch is what libdbus runs to start a session bus where it finds none.
# clang and libclang-rt-dev (libFuzzer, sanitizer runtimes): each release's default version.
test_packages="lintian autopkgtest file xvfb xauth desktop-file-utils appstream python3 \
python3-xlib python3-pil dbus-daemon dbus-x11 clang libclang-rt-dev clang-format weston qt6-wayland qt6-svg-dev qt6ct \
adwaita-qt6 at-spi2-core python3-pyatspi orca libbenchmark-dev libxcb-damage0-dev libxcb-xfixes0-dev \
libxcb-xtest0-dev pkgconf"
# Breeze for the style test, from Debian 13 on (Debian 12's is built for Qt 5); there too KWin:
# on Wayland with kscreen-doctor, which sets its output's scale, for the test at 125 % (Qt 6.4
# takes no fractional scale from a compositor), and on X11 with Breeze's title bars for the small
# screen.
# shellcheck source=/dev/null # the release's own file
. /etc/os-release
[ "${VERSION_CODENAME:-}" = bookworm ] || test_packages="$test_packages kde-style-breeze \
kwin-wayland libkscreen-bin kwin-x11 kwin-style-breeze"
# scripts/screenshot.sh types with xdotool and takes the picture with ImageMagick's import.
screenshot_packages="xvfb xauth xdotool imagemagick"
# The Windows cross build and its tests under Wine, on Debian 13 or later: wixl makes the .msi and
# msitools reads it back, pefile reads the program file, strip-nondeterminism normalises the zip.
# fonts-wine, a Recommends of Wine that users get, brings Wine's Tahoma: the window's default font.
windows_packages="g++-mingw-w64-x86-64-posix wine64 fonts-wine xz-utils ninja-build \
fonts-dejavu-core openbox xvfb xauth python3 python3-xlib python3-pil dbus-daemon qt6ct wixl \
msitools python3-pefile strip-nondeterminism"
# piuparts judges the package in a clean root, which mmdebstrap makes.
piuparts_packages="piuparts mmdebstrap"
# mmdebstrap makes the root; without root, newuidmap (uidmap) maps the user's subordinate ids.
debian_root_packages="mmdebstrap uidmap"

case "${1:-run}" in
    run | package) build_deps=yes packages="" ;;
    reproducible) build_deps=yes packages=$reproducible_packages ;;
    piuparts) packages=$piuparts_packages ;;
    test) build_deps=yes packages=$test_packages ;;
    screenshot) build_deps=yes packages=$screenshot_packages ;;
    windows) build_deps=yes packages=$windows_packages ;;
    reproducible-windows) build_deps=yes packages="$windows_packages $reproducible_packages" ;;
    debian-root) packages=$debian_root_packages ;;
    *)
        kinds="run|package|reproducible|piuparts|test|screenshot|windows|reproducible-windows|debian-root"
        echo "usage: $0 [$kinds]" >&2
        exit 2
        ;;
esac

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $package"
done
# dpkg-checkbuilddeps (dpkg-dev) says whether the Build-Depends are there; without it they are not.
build_deps_missing=no
if [ $build_deps = yes ] && ! { command -v dpkg-checkbuilddeps >/dev/null &&
    dpkg-checkbuilddeps "$project/debian/control" 2>/dev/null; }; then
    build_deps_missing=yes
fi
[ -z "$missing" ] && [ $build_deps_missing = no ] && exit 0

# sudo: without a question where it lets the user in so; else for a member of its group, which
# Debian's sudo lets in with the user's password. Anyone else it would ask for a password only to
# refuse: they are told what to do instead.
in_sudo_group() { id -Gn | tr ' ' '\n' | grep -qx sudo; }
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo="sudo -n"
elif command -v sudo >/dev/null && in_sudo_group; then
    sudo="sudo"
else
    if [ $build_deps_missing = yes ]; then
        missing="${missing:+$missing, and} the Build-Depends of debian/control"
    fi
    echo "$0: these Debian packages are missing:$missing" >&2
    if command -v sudo >/dev/null; then
        echo "Installing them needs root, and $(id -un) is not in sudo's group: run this command" \
            "as root, or add yourself to the group as root (adduser $(id -un) sudo, then log in" \
            "again)." >&2
    else
        echo "Installing them needs root: run this command as root, or install sudo as root" \
            "(apt-get install sudo) and add yourself to its group (adduser $(id -un) sudo, then" \
            "log in again)." >&2
    fi
    exit 1
fi
# Another apt-get may hold the lock: wait for it rather than fail.
apt="env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120"
# shellcheck disable=SC2086 # $apt is a command and its options
$sudo $apt update
if [ $build_deps_missing = yes ]; then
    echo "Installing the Build-Depends of debian/control"
    # shellcheck disable=SC2086 # $apt is a command and its options
    $sudo $apt build-dep -y --no-install-recommends "$project"
fi
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    # shellcheck disable=SC2086 # the list is meant to split into words
    $sudo $apt install -y --no-install-recommends $missing
fi
