#!/bin/sh
# Installs the build into a fresh prefix and checks that a desktop finds everything it needs:
# the program, a valid desktop entry, the theme icons and valid AppStream metainfo whose newest
# release is the project's version.
# Arguments: the build folder, the project's version, the desktop id, and the theme's icon sizes.
set -eu
build_dir=$1
version=$2
app_id=$3
shift 3
icon_sizes=$*
prefix="$build_dir/install-check"
rm -rf "$prefix"
cmake --install "$build_dir" --prefix "$prefix" > /dev/null

failed=0
check() {
    if [ -e "$prefix/$1" ]; then echo "installed: $1"; else echo "MISSING: $1"; failed=1; fi
}
check bin/radix-convert
check "share/applications/$app_id.desktop"
for size in $icon_sizes; do
    check "share/icons/hicolor/${size}x${size}/apps/radix-convert.png"
done
check share/icons/hicolor/scalable/apps/radix-convert.svg
check "share/metainfo/$app_id.metainfo.xml"
[ "$failed" -eq 0 ] || exit 1

[ -x "$prefix/bin/radix-convert" ] || { echo "bin/radix-convert is not executable"; exit 1; }
desktop-file-validate "$prefix/share/applications/$app_id.desktop"
echo "desktop entry valid"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
# Every error fails; a warning only when resources/metainfo-accepted-issues.txt does not say why
# it stays. appstreamcli writes one issue a line: "W: component-id:line: tag details".
accepted="$(dirname "$0")/../../resources/metainfo-accepted-issues.txt"
status=0
report=$(appstreamcli validate --pedantic --no-net "$metainfo") || status=$?
echo "$report"
if [ "$status" -ne 0 ]; then
    issues=$(echo "$report" | sed -n 's/^\([EW]\): [^ ]* \([^ ]*\).*/\1 \2/p')
    [ -n "$issues" ] || { echo "appstreamcli failed without naming an error or warning"; exit 1; }
    echo "$issues" | while read -r severity tag; do
        if [ "$severity" != W ] || ! grep -qx "$tag" "$accepted"; then
            echo "$severity $tag: not accepted in resources/metainfo-accepted-issues.txt"
            exit 1
        fi
        echo "warning $tag: accepted, resources/metainfo-accepted-issues.txt says why"
    done
fi
# Releases are listed newest first.
release=$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$version" ] ||
    { echo "the metainfo's newest release is '$release', the project's version is $version"
      exit 1; }
echo "metainfo's newest release is the project's version $version"
for size in $icon_sizes; do
    file "$prefix/share/icons/hicolor/${size}x${size}/apps/radix-convert.png" |
        grep -q "PNG image data, $size x $size" ||
        { echo "icon ${size}x${size} is not a $size-pixel PNG"; exit 1; }
done
echo "icons are PNGs of the right sizes"
file "$prefix/share/icons/hicolor/scalable/apps/radix-convert.svg" |
    grep -q "SVG Scalable Vector Graphics" ||
    { echo "the scalable icon is not an SVG"; exit 1; }
echo "scalable icon is an SVG"
