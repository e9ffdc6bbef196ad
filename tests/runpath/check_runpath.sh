#!/bin/sh
# Each program and library the build makes looks for libraries only in absolute folders. The
# loader reads an empty entry of a RUNPATH or RPATH as the current folder, and a relative one from
# the current folder, so a library planted in the folder the program is started from would run.
#   check_runpath.sh READELF FILE...
set -u
readelf=$1
shift
failures=0
for file; do
    if ! dynamic=$("$readelf" --wide --dynamic "$file" 2>&1); then
        echo "FAIL - $file: readelf cannot read it: $dynamic"
        failures=$((failures + 1))
        continue
    fi
    paths=$(printf '%s\n' "$dynamic" | sed -n 's/.*(R[UN]*PATH) *Library r[a-z]*: \[\(.*\)\]$/\1/p')
    if [ -z "$(printf '%s\n' "$dynamic" | grep -E '\((RUNPATH|RPATH)\)')" ]; then
        echo "ok - $file: no library search path"
        continue
    fi
    empty=$(printf '%s\n' "$paths" | tr ':' '\n' | grep -c '^$')
    relative=$(printf '%s\n' "$paths" | tr ':' '\n' | grep -v '^/' | grep -v '^$' | tr '\n' ' ')
    if [ "$empty" -gt 0 ] || [ -n "$relative" ]; then
        echo "FAIL - $file: search path [$paths]: $empty empty entries, relative ones: ${relative:-none}"
        failures=$((failures + 1))
    else
        echo "ok - $file: searches only absolute folders: $paths"
    fi
done
echo "$# files checked, $failures with a search path that is not absolute folders"
exit $((failures > 0))
