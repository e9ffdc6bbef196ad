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

"$program" &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Convert!$' | head -1)
# The decimal input box and the two direction buttons, in window pixels at the default font.
xdotool mousemove --window "$wid" 575 220 click 1
xdotool type --delay 20 '255'
xdotool mousemove --window "$wid" 490 154 click 1
xdotool key Return
xdotool mousemove --window "$wid" 575 220 click 1
xdotool key ctrl+a
xdotool type --delay 20 -- '-5000000000'
xdotool mousemove --window "$wid" 590 154 click 1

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
