#!/bin/sh
# Started where there is no display to open the window on, the program says so in one line and
# ends with status 1: no abort, no core, none of Qt's platform-plugin paragraph. What it is
# given on its command line changes nothing.
#   no_display.sh PROGRAM
set -u
program=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
failures=0

# Each case: its name, then the environment and the arguments the program is started with.
check() {
    name=$1
    shift
    env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" "$@" \
        >"$runtime/out" 2>"$runtime/err"
    status=$?
    lines=$(wc -l <"$runtime/err")
    if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [ ! -s "$runtime/out" ] &&
        grep -q "no display" "$runtime/err"; then
        echo "ok - $name: status 1, '$(cat "$runtime/err")'"
    else
        echo "FAIL - $name: status $status, $lines lines on stderr, $(wc -c <"$runtime/out")" \
            "bytes on stdout:"
        sed 's/^/    /' "$runtime/err" "$runtime/out"
        failures=$((failures + 1))
    fi
}

check "no DISPLAY and no WAYLAND_DISPLAY" "$program"
check "DISPLAY naming a server that is not there" DISPLAY=:987 "$program"
check "a Wayland session without its compositor" XDG_SESSION_TYPE=wayland \
    WAYLAND_DISPLAY=wayland-987 "$program"
check "options that would choose another platform" "$program" -platform offscreen --help

exit $((failures > 0))
