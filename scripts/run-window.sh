#!/bin/sh
# Opens the built program's window.
set -eu
build_dir=${1:-build/default}
program="$build_dir/app/radix-convert"
if [ ! -x "$program" ]; then
    echo "No program at $program: build it first (make build)." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to open the window on: start it under Xvfb with: xvfb-run -a $program"
    exit 1
fi
exec "$program"
