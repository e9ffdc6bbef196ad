#!/bin/sh
# Takes docs/window.png: the built program under Xvfb after two conversions typed as a user types
# them. Run as: xvfb-run -a -s "-screen 0 1280x800x24" scripts/screenshot.sh [build-dir]
set -eu
build_dir=${1:-build/default}
out=${2:-docs/window.png}
"$build_dir/app/radix-convert" & pid=$!
sleep 1.5
wid=$(xdotool search --name 'Convert!' | head -1)
# The decimal input box and the two direction buttons, in window pixels at the default font.
xdotool mousemove --window $wid 575 220 click 1
xdotool type --delay 20 '255'
xdotool mousemove --window $wid 490 154 click 1
xdotool key Return
xdotool mousemove --window $wid 575 220 click 1
xdotool key ctrl+a
xdotool type --delay 20 -- '-5000000000'
xdotool mousemove --window $wid 590 154 click 1
xdotool key Return
sleep 0.5
import -window "$wid" "$out"
kill $pid
