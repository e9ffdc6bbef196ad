#!/bin/sh
# Builds the packages twice, from two copies of the project in two folders of different names and
# lengths, the second with another umask and time zone, and compares the files byte for byte;
# where they differ, diffoscope shows how.
#   scripts/check-reproducible.sh deb       the Debian packages, binary and source (make package)
#   scripts/check-reproducible.sh windows   the Windows zip (make package-windows); the installer
#                                           gets a new product code in each build
# A Git checkout is cloned, so the last commit is what is built; elsewhere (the copy that
# scripts/debian-root.sh makes) the files are copied, without the build folder.
set -eu

case "${1:-}" in
    deb) target=package packages='*.deb *.dsc *.tar.xz' ;;
    windows) target=package-windows packages='*.zip' ;;
    *) echo "usage: $0 deb|windows" >&2; exit 2 ;;
esac
project=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/radix-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Both builds are given the same time, as Debian's package builds are (from the changelog).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$project" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

copy_project() {
    if git -C "$project" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git clone --quiet --no-hardlinks "$project" "$1"
    else
        mkdir -p "$1"
        tar -C "$project" --exclude=./build -cf - . | tar -C "$1" -xf -
    fi
}

build() { # folder umask time-zone
    source=$work/$1/radix-convert
    copy_project "$source"
    echo "Building the packages in $source (umask $2, TZ=$3)"
    start=$(date +%s)
    if ! (cd "$source" && umask "$2" && TZ=$3 make $target JOBS="$jobs") >"$work/$1.log" 2>&1
    then
        tail -n 40 "$work/$1.log"
        echo "FAIL: make $target in $source failed"
        exit 1
    fi
    echo "  built in $(($(date +%s) - start)) s"
}
build a 0022 UTC
build second-build 0002 Pacific/Kiritimati

status=0
set -f # the patterns are find's
for pattern in $packages; do
    files=$(cd "$work/a/radix-convert" && find build -name "$pattern" ! -path '*/_CPack_Packages/*' | sort)
    [ -n "$files" ] || { echo "FAIL: the build made no $pattern"; status=1; }
    for file in $files; do
        one=$work/a/radix-convert/$file
        other=$work/second-build/radix-convert/$file
        if cmp -s "$one" "$other"; then
            echo "ok - $file: the same $(wc -c <"$one") bytes in both," \
                "sha256 $(sha256sum "$one" | cut -c1-16)"
            continue
        fi
        status=1
        echo "FAIL: $file differs between the two builds"
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$one" "$other" | head -n 200 || true
        else
            echo "  (install diffoscope-minimal to see where)"
        fi
    done
done
exit $status
