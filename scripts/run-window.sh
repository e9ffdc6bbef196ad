#!/bin/sh
# Opens the built program's window; with --check-display, only says whether there is a display to
# open it on, so that `make run` can stop before building anything.
set -eu
if [ "${1:-}" = "--check-display" ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display to open the window on, so nothing was built: the window needs a desktop" \
            "session, X11 or Wayland. Run 'make run' from a terminal in one; 'make build' builds" \
            "${2:-build/default}/app/radix-convert without running it."
        exit 1
    fi
    exit 0
fi
build_dir=${1:-build/default}
program="$build_dir/app/radix-convert"
if [ ! -x "$program" ]; then
    echo "No program at $program: build it first (make build)." >&2
    exit 1
fi
exec "$program"
