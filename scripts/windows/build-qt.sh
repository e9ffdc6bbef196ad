#!/bin/bash
# Builds the small Qt for Windows (MinGW-w64) of the `windows` preset from the source of the host's
# own Qt (6.8 or later: Debian 13), into a cache outside the work tree, once per Qt version.
#
#   scripts/windows/build-qt.sh              build if missing, then print the Qt folder
#   scripts/windows/build-qt.sh --prefix     print the Qt folder only
#   scripts/windows/build-qt.sh --cache-path print the cache that holds it, seen from this machine
#
# RADIX_CACHE_DIR overrides the cache (~/.cache/radix-convert); JOBS the build's parallelism.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${RADIX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/radix-convert}

# On Debian 12 this runs in the Debian 13 root of make test-windows, as root there.
if [ "${1:-}" = --cache-path ]; then
    if grep -qs '^VERSION_CODENAME=bookworm' /etc/os-release; then
        echo "$("$repo/scripts/debian-root.sh" --path --for windows trixie)/root/.cache/radix-convert"
    else
        echo "$cache"
    fi
    exit 0
fi

# The host's moc, rcc and uic generate code for the Windows Qt, so both must be the same version.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [ -z "$host_version" ]; then
    echo "build-qt.sh: qt6-base-dev is not installed (run scripts/setup-debian.sh windows)" >&2
    exit 1
fi
qt_version=${host_version%%+*}
prefix="$cache/qt-$qt_version-mingw-w64-x86_64"

# Only what the program and its tests use: Core, Gui, Widgets, Test, three platforms, ico and the
# modern Windows style. With the toolchain, prefix and host CMake folder, Qt's whole configuration.
toolchain=cmake/mingw-w64-x86_64.cmake
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DQT_HOST_PATH=/usr
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_opengl=OFF
    -DINPUT_opengl=no
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_direct2d=ON
    -DFEATURE_direct2d1_1=OFF
    -DFEATURE_directwrite=ON
    -DFEATURE_tabletevent=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_ico=ON
    -DFEATURE_style_windowsvista=ON
)
# Options of the list above, one line each:
#   QT_HOST_PATH(_CMAKE_DIR) Debian's own Qt in /usr provides moc, rcc and uic for the build
#   sql/network/xml/dbus/concurrent/printsupport off   modules the program does not use
#   opengl off, INPUT_opengl=no, dynamicgl off   no GL (dynamic GL alone breaks the windows plugin)
#   vulkan off               no Vulkan headers for MinGW here
#   direct2d on, direct2d1_1 off, directwrite on   the set Qt 6.8 compiles with DirectWrite
#                            (direct2d off fails there); no Direct2D platform plugin is built
#   tabletevent off          Debian's source lacks the wintab headers
#   gif/jpeg off             image formats the program does not read; ico stays on
#   style_windowsvista on    the native look: qmodernwindowsstyle (windowsvista, windows11)

# Where this Qt's source is and how it was configured, shipped beside Qt's licence with a copy of
# the toolchain file; written on every run, so an older build gets it too.
source_note=qt-source.txt
toolchain_copy=Qt-toolchain-${toolchain##*/}
write_source_note() {
    local source_version
    source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
    {
        echo "Qt $qt_version for Windows (x86_64-w64-mingw32), built from Debian's source package"
        echo "qt6-base, version $source_version:"
        echo
        echo "    apt-get source qt6-base=$source_version"
        echo "    https://snapshot.debian.org/package/qt6-base/$source_version/"
        echo
        echo "configured with CMake (generator Ninja), the MinGW-w64 toolchain file $toolchain"
        echo "of Radix Convert's source tree (a copy is beside this note: $toolchain_copy),"
        echo "and these options:"
        echo
        printf '    %s\n' "${qt_options[@]}"
    } >"$prefix/$source_note.new"
    mv "$prefix/$source_note.new" "$prefix/$source_note"
    cp "$repo/$toolchain" "$prefix/$toolchain_copy"
}

# What the packages take from Qt's source and build besides the DLLs: Qt's configure report, which
# lists the libraries Qt bundles, and the attribution of each library in src/3rdparty with the
# licence files it names.
kept=$prefix/qt-source
keep_source_files() {
    rm -rf "$kept.new"
    mkdir -p "$kept.new"
    cp "$work/build/config.summary" "$kept.new/config.summary"
    python3 "$repo/packaging/windows/notices.py" keep-qt-attributions "$source_dir" \
        "$kept.new/3rdparty"
    touch "$kept.new/.complete"
    rm -rf "$kept"
    mv "$kept.new" "$kept"
}

if [ "${1:-}" = --prefix ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/.complete" ] && [ -f "$kept/.complete" ]; then
    write_source_note
    echo "$prefix"
    exit 0
fi
if dpkg --compare-versions "$qt_version" lt 6.8; then
    echo "build-qt.sh: the host's Qt is $qt_version; the Windows build needs 6.8 or later" \
        "(make test-windows runs it in a Debian 13 root)" >&2
    exit 1
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# deb-src entries made from the machine's apt sources, in a private list and index folder: the
# machine's apt set-up stays as it was.
apt="$work/apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial"
: >"$apt/sources.list"
deb_to_deb_src='s/^[[:space:]]*deb[[:space:]]/deb-src /p'
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n "$deb_to_deb_src" "$list" >>"$apt/sources.list"
done
for part in /etc/apt/sources.list.d/*.sources; do
    [ -f "$part" ] && sed 's/^Types:.*/Types: deb-src/' "$part" >"$apt/sources.list.d/${part##*/}"
done
# No package cache either: one made from these lists would replace the machine's own.
apt_private="-o Dir::Etc::sourcelist=$apt/sources.list -o Dir::Etc::sourceparts=$apt/sources.list.d
    -o Dir::State::Lists=$apt/lists -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache="

if [ -f "$prefix/.complete" ]; then
    echo "Qt $qt_version is built; its configure report and attributions are taken from its source"
fi
echo "Fetching the source of Qt $host_version"
# shellcheck disable=SC2086 # the options are meant to split into words
apt-get -q $apt_private update
# shellcheck disable=SC2086
(cd "$work" && apt-get -q $apt_private source "qt6-base=$host_version")
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')

# A fresh build folder: changing direct2d in a configured one turns direct2d1_1 and directwrite3
# back on.
echo "Configuring Qt $qt_version for x86_64-w64-mingw32 in $prefix"
cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    "${qt_options[@]}"
# A Qt built before its configure report was kept is configured again for the report alone.
if [ ! -f "$prefix/.complete" ]; then
    cmake --build "$work/build" --parallel "${JOBS:-$(nproc)}"
    # Stripped: the zip and the installer ship these DLLs as they are.
    cmake --install "$work/build" --strip
fi
keep_source_files
write_source_note
touch "$prefix/.complete"
echo "$prefix"
