#!/bin/sh
# Runs piuparts on the package that make package built, as Debian judges its packages: installed
# with what it depends on in a clean minimal root of this machine's release, then purged, and
# every file the install left behind reported.
#   scripts/check-piuparts.sh --check-root   only says whether piuparts can run as root here
#   scripts/check-piuparts.sh FOLDER         piuparts on FOLDER/radix-convert_<version>_<arch>.deb
# The clean root is a tarball that mmdebstrap makes once in the cache (minbase, as piuparts' own
# debootstrap root) and that piuparts brings up to date with apt-get on every run. piuparts and
# mmdebstrap need root: as root they run directly, otherwise through sudo -n, which never asks for
# a password. The upgrade test needs an older version of the package in the archive, which this
# package is not in: piuparts says so and tests the install and the purge.
set -eu
project=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo="sudo -n"
else
    if command -v sudo >/dev/null && id -Gn | tr ' ' '\n' | grep -qx sudo; then
        why="sudo asks $(id -un) for a password here, and this command asks no question: run"
        why="$why 'sudo -v' first, or run it as root"
    elif command -v sudo >/dev/null; then
        why="$(id -un) is not in sudo's group: run it as root, or add yourself to the group as root"
        why="$why (adduser $(id -un) sudo, then log in again)"
    else
        why="there is no sudo: run it as root, or install sudo as root (apt-get install sudo)"
        why="$why and add yourself to its group (adduser $(id -un) sudo, then log in again)"
    fi
    echo "$0: piuparts needs root, to make its root and chroot into it; $why." >&2
    exit 1
fi
[ "${1:-}" = --check-root ] && exit 0
[ $# -eq 1 ] || { echo "usage: $0 FOLDER | --check-root" >&2; exit 2; }

# The release the package was built for, as scripts/debian-package.sh names it: a stable release
# by its code name; testing and unstable, which have no VERSION_ID, as unstable (sid), whose
# package names its changelog gives.
# shellcheck source=/dev/null # the release's own file
. /etc/os-release
if [ -n "${VERSION_ID:-}" ] && [ "$ID" = debian ]; then
    suite=$VERSION_CODENAME
elif [ "$ID" = debian ]; then
    suite=sid
else
    echo "$0: piuparts here tests against Debian's own archive, and this is $ID" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$1/radix-convert_$("$project/scripts/debian-package.sh" --version)_$arch.deb
[ -f "$deb" ] || { echo "$0: no $deb: build it first (make package)" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

# Unstable's Release file may have expired when its archive is briefly not refreshed, as
# scripts/debian-root.sh allows for: that apt setting goes into the tarball. The FOLDER argument
# is used above: the arguments are mmdebstrap's options from here on.
set --
[ "$suite" = sid ] && set -- --aptopt='Acquire::Check-Valid-Until "false"'

# Debian 12's piuparts unpacks the tarball with tar -z, Debian 13's by its name: it is a .tar.gz.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/radix-convert/piuparts
tarball=$cache/$suite.tar.gz
mkdir -p "$cache"
exec 9>"$cache/$suite.lock"
flock 9
if [ ! -f "$tarball" ]; then
    echo "Making a minimal Debian $suite root for piuparts in $tarball"
    # mmdebstrap writes the tar to its output, which gzip, run as the caller, compresses into the
    # caller's cache. A pipe's status is its last command's: a failed mmdebstrap leaves a mark.
    rm -f "$tarball.new" "$tarball.failed"
    # shellcheck disable=SC2086 # $sudo is a command and its option
    { $sudo mmdebstrap --quiet --variant=minbase --architectures="$arch" \
        "$@" "$suite" - || touch "$tarball.failed"; } |
        gzip -1 >"$tarball.new"
    if [ -e "$tarball.failed" ]; then
        rm -f "$tarball.new" "$tarball.failed"
        echo "$0: mmdebstrap could not make the Debian $suite root" >&2
        exit 1
    fi
    mv "$tarball.new" "$tarball"
fi

log_dir=$project/build/piuparts
mkdir -p "$log_dir"
log=$log_dir/$(basename "$deb" .deb).log
echo "piuparts on $deb in a Debian $suite root ($tarball); its log: $log"
status=0
# shellcheck disable=SC2086 # $sudo is a command and its option
$sudo piuparts --basetgz="$tarball" --distribution="$suite" --arch="$arch" "$deb" \
    >"$log" 2>&1 </dev/null || status=$?
# piuparts' verdicts, and the upgrade test's reason when it cannot run.
grep -E "(PASS|FAIL|SKIP):|Can't test upgrade" "$log" | sed 's/^[0-9]*m[0-9.]*s //' || true
if [ $status -ne 0 ]; then
    tail -n 60 "$log"
    echo "FAIL: piuparts ended with status $status on $deb (the whole log: $log)"
    exit 1
fi
echo "piuparts passed on $deb"
