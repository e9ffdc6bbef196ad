#!/bin/sh
# Opens the built program's window.
set -eu
build_dir=${1:-build/default}
program="$build_dir/app/radix-convert"
if [ ! -x "$program" ]; then
    echo "Built the libraries and tests; the program itself ($program) is not part of the build yet."
    exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to open the window on: start it under Xvfb with: xvfb-run -a $program"
    exit 1
fi
exec "$program"
