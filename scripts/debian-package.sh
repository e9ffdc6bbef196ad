#!/bin/sh
# Builds the Debian source and binary packages of this release with dpkg-buildpackage:
#   scripts/debian-package.sh FOLDER     FOLDER/radix-convert_<version>_<arch>.deb, the .dsc, ...
#   scripts/debian-package.sh --version  the version this release's package gets
# A package built on one Debian release depends on that release's library names (Debian 13's end
# in t64), so its version says which release it is for, in the form Debian gives a package rebuilt
# for a stable release: 1.0.0-1~deb12, 1.0.0-1~deb13. Testing and unstable have no VERSION_ID;
# there it is debian/changelog's own 1.0.0-1, which sorts above every stable release's, so
# upgrading the release upgrades the package too. Another distribution's release gets its own ID:
# 1.0.0-1~ubuntu24.04. The stable release's build adds a changelog entry saying so, as a
# backport does, to a copy of the project: the source package built is the one that was built.
set -eu
# Files made here get the modes of Debian's builds whatever the caller's umask, as
# dpkg-buildpackage gives its own.
umask 022
project=$(cd "$(dirname "$0")/.." && pwd)
changelog_field() { dpkg-parsechangelog -l "$project/debian/changelog" -S "$1"; }

# shellcheck source=/dev/null # the release's own file
. /etc/os-release
suffix=""
distribution=$(changelog_field Distribution)
if [ -n "${VERSION_ID:-}" ]; then
    if [ "$ID" = debian ]; then suffix="~deb$VERSION_ID"; else suffix="~$ID$VERSION_ID"; fi
    distribution=${VERSION_CODENAME:-$distribution}
fi
version=$(changelog_field Version)$suffix
if [ "${1:-}" = --version ]; then
    echo "$version"
    exit 0
fi
[ $# -eq 1 ] || { echo "usage: $0 FOLDER | --version" >&2; exit 2; }

upstream=${version%-*}
project_version=$(sed -n 's/^project(RadixConvert VERSION \([^ ]*\).*/\1/p' \
    "$project/CMakeLists.txt")
if [ "$upstream" != "$project_version" ]; then
    echo "$0: debian/changelog is at $upstream, the project at $project_version:" \
        "add a changelog entry for $project_version" >&2
    exit 1
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
source=$out/radix-convert-$upstream
rm -rf "$source" "$out"/radix-convert_* "$out"/radix-convert-dbgsym_*
mkdir -p "$source"

# The project's files: in a Git work tree those Git knows and does not ignore, elsewhere (the copy
# scripts/debian-root.sh makes) all but the build folder.
if git -C "$project" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # shellcheck disable=SC2016 # the inner script expands its own arguments
    (cd "$project" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar --no-same-permissions -xf - -C "$source"
else
    tar -C "$project" --exclude=./build --exclude=./.git -cf - . |
        tar --no-same-permissions -xf - -C "$source"
fi

# The packaged files' time, which dpkg-buildpackage takes from the newest changelog entry: on
# unstable the committed entry's date; a stable release's entry is dated at the build's time.
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
[ -n "$suffix" ] || epoch=$(changelog_field Timestamp)
export SOURCE_DATE_EPOCH="$epoch"

# The upstream tarball, without debian/, the same bytes from the same files wherever they lie and
# for whichever release: sorted, with the committed changelog entry's time, one owner and the
# modes of a 022 umask.
tar -C "$out" --sort=name --mtime="@$(changelog_field Timestamp)" --owner=0 --group=0 --numeric-owner \
    --mode=u+w,go-w,a+rX --exclude="radix-convert-$upstream/debian" \
    -cf - "radix-convert-$upstream" |
    xz -6 --threads=1 >"$out/radix-convert_$upstream.orig.tar.xz"

# For a stable release the build is a backport of unstable's source: the lintian overrides that
# only unstable's lintian uses go, and this release's lintian is told that the source follows a
# policy newer than it knows.
if [ -n "$suffix" ]; then
    overrides=$source/debian/source/lintian-overrides
    sed -i "/^# Unstable's lintian only/,\$d" "$overrides"
    {
        echo "# Built for $distribution from unstable's source, which follows unstable's policy."
        echo "radix-convert source: newer-standards-version"
    } >>"$overrides"
    entry=$source/debian/changelog.release
    {
        echo "radix-convert ($version) $distribution; urgency=medium"
        echo
        echo "  * Rebuilt for ${PRETTY_NAME:-$ID $VERSION_ID}."
        echo "  * Lintian overrides as this release's lintian needs them."
        echo
        echo " -- $(changelog_field Maintainer)  $(date -u -R -d "@$epoch")"
        echo
        cat "$source/debian/changelog"
    } >"$entry"
    mv "$entry" "$source/debian/changelog"
fi

echo "Building radix-convert $version for $distribution in $source"
cd "$source"
dpkg-buildpackage --no-sign -sa --jobs="${JOBS:-auto}"
ls -l "$out"/radix-convert*_"$upstream"*
