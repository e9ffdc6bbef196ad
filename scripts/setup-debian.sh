#!/bin/sh
# Installs the Debian packages that one kind of work needs, and only those missing:
#   run      building the program (with its test suites) and running it;
#   package  that, and building the Debian package;
#   reproducible  that, and comparing two builds of the package (scripts/check-reproducible.sh);
#   test     all of that, and every test and benchmark;
#   screenshot  building the program and taking docs/window.png (scripts/screenshot.sh);
#   windows  building the program and Qt for Windows, cross-compiling and running under Wine;
#   reproducible-windows  that, and comparing two builds of the zip;
#   debian-root  making a root of another Debian release (scripts/debian-root.sh), to test in
#            or, on Debian 12, to build for Windows in.
# Asks dpkg first, so a machine that has them all runs no apt-get at all.
set -eu

# dpkg-buildflags (dpkg-dev) gives the build the compile and link flags of Debian's packages.
run_packages="cmake g++ make qt6-base-dev dpkg-dev"
# dpkg-shlibdeps finds the package's Depends; CPack looks at the program with file; the package
# ships only the lintian overrides of tags that this release's lintian knows.
package_packages="file lintian"
# diffoscope shows where two builds of the package differ.
reproducible_packages="git diffoscope-minimal"
# Nothing names a compiler's version: clang and libclang-rt-dev (libFuzzer and the sanitizer
# runtimes) are each release's defaults, which depend on the numbered packages that go together.
test_packages="xvfb xauth desktop-file-utils appstream python3 python3-xlib python3-pil \
dbus-daemon clang libclang-rt-dev clang-format weston qt6-wayland qt6-svg-dev qt6ct \
adwaita-qt6 at-spi2-core python3-pyatspi orca libbenchmark-dev libxcb-damage0-dev pkgconf"
# KDE's Breeze style for the style test, where Debian builds it for Qt 6: Debian 13 and later
# (Debian 12's kde-style-breeze is built for Qt 5).
# shellcheck source=/dev/null # the release's own file
. /etc/os-release
[ "${VERSION_CODENAME:-}" = bookworm ] || test_packages="$test_packages kde-style-breeze"
# scripts/screenshot.sh types into the window with xdotool and takes its picture with
# ImageMagick's import.
screenshot_packages="xvfb xauth xdotool imagemagick"
# What the Windows cross build and its runs under Wine need, on Debian 13 or later (make runs it
# in a Debian 13 root elsewhere). The program's real window under Wine runs on Xvfb, driven as the
# Linux real-window test drives it; qt6ct is the colour test's; wixl makes the .msi, msiinfo
# (msitools) reads it back, pefile reads the program file, and Pillow the screenshots;
# strip-nondeterminism normalises the zip.
windows_packages="g++-mingw-w64-x86-64-posix wine64 xz-utils ninja-build fonts-dejavu-core \
openbox xvfb xauth python3 python3-xlib python3-pil dbus-daemon qt6ct wixl msitools python3-pefile \
strip-nondeterminism"
# mmdebstrap makes the root; without root it maps the user's subordinate ids with newuidmap.
debian_root_packages="mmdebstrap uidmap"

case "${1:-run}" in
    run) packages=$run_packages ;;
    package) packages="$run_packages $package_packages" ;;
    reproducible) packages="$run_packages $package_packages $reproducible_packages" ;;
    test) packages="$run_packages $package_packages $test_packages" ;;
    screenshot) packages="$run_packages $screenshot_packages" ;;
    windows) packages="$run_packages $windows_packages" ;;
    reproducible-windows) packages="$run_packages $windows_packages $reproducible_packages" ;;
    debian-root) packages=$debian_root_packages ;;
    *)
        kinds="run|package|reproducible|test|screenshot|windows|reproducible-windows|debian-root"
        echo "usage: $0 [$kinds]" >&2
        exit 2
        ;;
esac

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null; then
    sudo="sudo"
else
    echo "$0: these Debian packages are missing:$missing" >&2
    echo "Installing them needs root: run this command as root, or install sudo as root" \
        "(apt-get install sudo) and add yourself to its group (adduser $(id -un) sudo, then log" \
        "in again)." >&2
    exit 1
fi
echo "Installing:$missing"
# Another apt-get may hold the lock (an update, another install): wait for it rather than fail.
apt="apt-get -o DPkg::Lock::Timeout=120"
# shellcheck disable=SC2086 # $apt is a command and its options
$sudo $apt update
# shellcheck disable=SC2086 # the lists are meant to split into words
DEBIAN_FRONTEND=noninteractive $sudo $apt install -y --no-install-recommends $missing
