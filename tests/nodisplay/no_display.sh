#!/bin/sh
# Started where there is no display to open the window on, the program says so in one line and
# ends with status 1: no abort, no core, none of Qt's platform-plugin paragraph. What it is
# given on its command line changes nothing. Where a display is there but Qt's platform plugin
# fails, the line gives Qt's reason instead, and says nothing of a display.
#   no_display.sh PROGRAM
set -u
program=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
failures=0

# Each case: its name, the text its one line must hold, then the environment and the arguments
# the program is started with.
check() {
    name=$1
    expected=$2
    shift 2
    env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" "$@" \
        >"$runtime/out" 2>"$runtime/err"
    status=$?
    lines=$(wc -l <"$runtime/err")
    if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [ ! -s "$runtime/out" ] &&
        grep -qF "$expected" "$runtime/err" &&
        { [ "$expected" = "no display" ] || ! grep -q "display" "$runtime/err"; }; then
        echo "ok - $name: status 1, '$(cat "$runtime/err")'"
    else
        echo "FAIL - $name: status $status, $lines lines on stderr, $(wc -c <"$runtime/out")" \
            "bytes on stdout:"
        sed 's/^/    /' "$runtime/err" "$runtime/out"
        failures=$((failures + 1))
    fi
}

check "no DISPLAY and no WAYLAND_DISPLAY" "no display" "$program"
check "DISPLAY naming a server that is not there" "no display" DISPLAY=:987 "$program"
check "a Wayland session without its compositor" "no display" XDG_SESSION_TYPE=wayland \
    WAYLAND_DISPLAY=wayland-987 "$program"
check "options that would choose another platform" "no display" "$program" -platform offscreen \
    --help
# A display is named, but the platform plugin asked for does not exist.
check "a platform plugin that is not there" 'platform plugin "bogus"' DISPLAY=:987 \
    QT_QPA_PLATFORM=bogus "$program"

exit $((failures > 0))
