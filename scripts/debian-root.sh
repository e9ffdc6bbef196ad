#!/bin/bash
# Runs a command in a minimal root of another Debian release, with the project copied into it:
#   scripts/debian-root.sh [--fresh] [--for WORK] SUITE COMMAND [ARG...]
#                          SUITE: bookworm|trixie|sid (or 12|13|unstable)
#   scripts/debian-root.sh --path [--for WORK] SUITE   prints the root's folder
# The root is made once with mmdebstrap in the cache; what later runs install in it stays there.
# --for gives a kind of work a root of its own (SUITE-WORK), so that the packages one command
# installs cannot hide those another command's set-up lacks. --fresh makes the root anew for this
# one command and removes it afterwards, to see that a command installs all it needs.
# The command runs as root in the root, in /src/radix-convert, with CI and SOURCE_DATE_EPOCH
# passed through. The copy has no Git history, so where SOURCE_DATE_EPOCH is not set, the last
# commit's time goes in as it, as the Makefile takes it for reproducible builds. It runs in a
# private mount and PID namespace, so every mount made for it goes away when it ends, however it
# ends. As root that is chroot; otherwise an unprivileged user namespace, which needs subordinate
# ids for the user in /etc/subuid and /etc/subgid (and newuidmap, from Debian's uidmap).
set -euo pipefail

usage() {
    echo "usage: $0 [--fresh] [--for WORK] SUITE COMMAND [ARG...] | --path [--for WORK] SUITE" \
        "(SUITE: bookworm, trixie or sid)" >&2
    exit 2
}

suite_name() {
    case "$1" in
        bookworm | 12) echo bookworm ;;
        trixie | 13) echo trixie ;;
        sid | unstable) echo sid ;;
        *) usage ;;
    esac
}

print_path=false
if [ "${1:-}" = "--path" ]; then
    print_path=true
    shift
fi
fresh=false
if [ "${1:-}" = "--fresh" ]; then
    fresh=true
    shift
fi
work=""
if [ "${1:-}" = "--for" ] && [ $# -ge 2 ]; then
    work=-$2
    shift 2
fi
[ $# -ge 1 ] || usage
suite=$(suite_name "$1")
shift
cache=${XDG_CACHE_HOME:-$HOME/.cache}/radix-convert/debian
root=$cache/$suite$work
if $print_path; then
    echo "$root"
    exit 0
fi
[ $# -ge 1 ] || usage
project=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -eq 0 ]; then
    mode=root
elif unshare --user --map-auto --map-root-user true 2>/dev/null; then
    mode=unshare
else
    echo "$0: needs root, or unprivileged user namespaces with subordinate ids for $(id -un)" \
        "(/etc/subuid, /etc/subgid and newuidmap from Debian's uidmap)" >&2
    exit 1
fi

# Unstable's Release file may have expired when its archive is briefly not refreshed; that must not
# stop a run. Stable releases keep the check.
apt_options=()
if [ "$suite" = sid ]; then
    apt_options=(--aptopt='Acquire::Check-Valid-Until "false"')
fi

make_root() {
    echo "Making a Debian $suite root in $root"
    rm -rf "$root.new"
    # Like a minimal image: apt without package lists, and neither make nor git.
    mmdebstrap --mode="$mode" --variant=apt --include=ca-certificates \
        "${apt_options[@]}" "$suite" "$root.new"
    touch "$root.new/.complete"
    mv "$root.new" "$root"
}
# One run at a time in a root: each copies the project to the same place. The lock is held
# until the command ends, by the descriptor the command inherits.
mkdir -p "$cache"
exec 9>"$root.lock"
if ! flock -n 9; then
    echo "Waiting for another run in $root to end"
    flock 9
fi
if $fresh; then
    rm -rf "$root"
    trap 'rm -rf "$root"' EXIT
fi
[ -f "$root/.complete" ] || make_root

# The project as it stands in the work tree (tracked files and new ones not ignored), over the
# copy of the last run; its build folders are kept so that a warm run rebuilds only what changed.
copy_project() {
    local target=$root/src/radix-convert staging=$root/src/radix-convert.new file
    rm -rf "$staging"
    mkdir -p "$staging" "$target"
    # shellcheck disable=SC2016 # the inner script expands its own arguments
    (cd "$project" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$staging"
    # Only a file that differs from the last copy is replaced, and takes the time of this copy:
    # the build rebuilds what changed even where the work tree's file is older than the root's
    # last build (another checkout or branch was copied in since).
    while IFS= read -r -d '' file; do
        cmp -s "$staging/$file" "$target/$file" && continue
        mkdir -p "$(dirname "$target/$file")"
        cp --preserve=mode "$staging/$file" "$target/$file"
    done < <(cd "$staging" && find . -type f -print0)
    while IFS= read -r -d '' file; do
        [ -e "$staging/$file" ] || rm -f "$target/$file"
    done < <(cd "$target" && find . -path ./build -prune -o -type f -print0)
    rm -rf "$staging"
}
copy_project
if [ -z "${SOURCE_DATE_EPOCH:-}" ] &&
    epoch=$(git -C "$project" log -1 --format=%ct 2>/dev/null); then
    export SOURCE_DATE_EPOCH=$epoch
fi

# Inside the new namespaces: the root bound to itself, the kernel's file systems and fresh
# temporary ones, then the command.
# In a new root, as on a minimal image, the first command run is scripts/bootstrap.sh, which
# installs make and git (README's first step shows its line).
inside=$(
    cat <<'INSIDE'
set -eu
root=$1
shift
# The root's top a mount point of its own, as a system's / is: mmdebstrap, run in the root (make
# check-piuparts), makes / private, which fails with a message where it is a plain folder.
mount --bind "$root" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf"
exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    TERM="${TERM:-dumb}" LANG=C.UTF-8 ${CI+CI="$CI"} \
    ${SOURCE_DATE_EPOCH+SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH"} \
    sh -c 'cd /src/radix-convert &&
        { command -v make >/dev/null || sh -x scripts/bootstrap.sh; } &&
        exec "$@"' sh "$@"
INSIDE
)
namespaces=(--mount --pid --fork --kill-child --propagation private)
if [ "$mode" = unshare ]; then
    namespaces=(--user --map-auto --map-root-user "${namespaces[@]}")
fi
if $fresh; then
    unshare "${namespaces[@]}" bash -c "$inside" sh "$root" "$@"
else
    exec unshare "${namespaces[@]}" bash -c "$inside" sh "$root" "$@"
fi
