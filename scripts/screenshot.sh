#!/bin/sh
# Takes docs/window.png: the built program on an X server of its own, after two conversions typed
# as a user types them. Installs what it uses first (scripts/setup-debian.sh screenshot).
#   scripts/screenshot.sh [build-dir] [picture]
set -eu
build_dir=${1:-build/default}
out=${2:-docs/window.png}
program="$build_dir/app/radix-convert"
"$(dirname "$0")/setup-debian.sh" screenshot
if [ ! -x "$program" ]; then
    echo "No program at $program: build it first (make build)." >&2
    exit 1
fi

# The X server and the program end with the script, however it ends.
work=$(mktemp -d)
xvfb="" pid=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# Waits until the command succeeds, for 10 s at most.
settle() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ]; then
            echo "$0: waited 10 s for: $*" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# Xvfb writes its display number to the descriptor once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
settle test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY

"$program" >"$work/program.log" 2>&1 &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Convert!$' | head -1) || true
if [ -z "$wid" ]; then
    echo "$0: no window named \"Convert!\" within 10 s. The program said:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
# Driven by keys, as a user at the keyboard drives it, so that no font or scale moves a target.
# The window opens with the focus in the decimal input; there is no window manager to give the
# window the keyboard, so it is given here.
xdotool windowfocus --sync "$wid"
xdotool type --delay 20 '255'
xdotool key Tab Tab space Return              # the history, then "Binary": checked, converted
xdotool key shift+Tab shift+Tab ctrl+a        # back to the input, its text selected
xdotool type --delay 20 -- '-5000000000'
xdotool key Tab Tab Right                     # "Binary" again, then "Hexadecimal" checked

# The window once it shows the last command: unlike before it, and alike in two pictures in a row
# (PPM, which holds no time stamps).
import -window "$wid" "ppm:$work/before"
xdotool key Return
: >"$work/last"
shown() {
    import -window "$wid" "ppm:$work/now" || return 1
    ! cmp -s "$work/now" "$work/before" && cmp -s "$work/now" "$work/last" && return 0
    mv "$work/now" "$work/last"
    return 1
}
settle shown
import -window "$wid" "$out"
echo "$out"
