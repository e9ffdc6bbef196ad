#!/bin/sh
# Makes the zip for Windows users from a `windows` build: radix-convert.exe with the Qt and MinGW
# DLLs and the Qt plugins it needs, as windeployqt would lay them out, and then checks that the
# program from the unpacked zip, in a fresh folder, opens its window under Wine.
#
#   scripts/windows/package.sh [BUILD_DIR [PROGRAM]]   default build/windows, its radix-convert.exe
#
# The zip lands in BUILD_DIR/package/. The DLLs are found by following the imports of the
# program and the plugins through objdump; DLLs that Windows itself provides are not copied.
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-build/windows}" && pwd)
qt=$(sed -n 's/^RADIX_WINDOWS_QT:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ ! -d "$qt" ] || [ -z "$version" ]; then
    echo "package.sh: $build is not a configured windows build" >&2
    exit 1
fi
# qt_standard_project_setup() puts the programs of a Windows build in the build folder itself.
program=${2:-$build/radix-convert.exe}

mingw=x86_64-w64-mingw32
gcc_runtime=$(dirname "$($mingw-g++-posix -print-file-name=libstdc++-6.dll)")
thread_runtime=$(dirname "$($mingw-g++-posix -print-file-name=libwinpthread-1.dll)")
name="radix-convert-$version-windows-x86_64"
stage="$build/package/$name"
zip="$build/package/$name.zip"
rm -rf "$stage" "$zip"
mkdir -p "$stage/platforms" "$stage/styles"

cp "$program" "$stage/radix-convert.exe"
# The windows platform, and the native look. No image-format plugin: the window's icon is PNG,
# which Qt reads itself, and the program file's icon is read by Windows from the resource.
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# Copies every DLL that a staged file imports and that comes from Qt or MinGW, until none is new.
imports() { $mingw-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
pending=$(find "$stage" -name '*.exe' -o -name '*.dll')
while [ -n "$pending" ]; do
    next=""
    for file in $pending; do
        for dll in $(imports "$file"); do
            [ -e "$stage/$dll" ] && continue
            for dir in "$qt/bin" "$gcc_runtime" "$thread_runtime"; do
                if [ -f "$dir/$dll" ]; then
                    cp "$dir/$dll" "$stage/"
                    next="$next $stage/$dll"
                    break
                fi
            done
        done
    done
    pending=$next
done
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec $mingw-strip --strip-unneeded {} +
# Stripped, it is still a GUI program with its icon.
/usr/bin/python3 "$repo/tests/windows/check_exe.py" --program "$stage/radix-convert.exe" \
    --ico "$repo/resources/radix-convert.ico"

(cd "$build/package" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip:"
(cd "$build/package" && find "$name" -type f | sort | sed 's/^/  /')
du -k "$zip" | awk '{print "  " $1 " KiB"}'

# The check: unpacked into a fresh folder, with nothing on the search path but the program's own.
fresh=$(mktemp -d "${TMPDIR:-/tmp}/radix-package-XXXXXX")
trap 'rm -rf "$fresh"' EXIT INT TERM
(cd "$fresh" && cmake -E tar xf "$zip")
dbus-run-session -- /usr/bin/python3 "$repo/tests/windows/winewindow.py" --package-check \
    --program "$fresh/$name/radix-convert.exe" --prefix "$build/package/wine"
