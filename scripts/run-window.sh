#!/bin/sh
# Opens the built program's window.
set -eu
build_dir=${1:-build/default}
program="$build_dir/app/radix-convert"
if [ ! -x "$program" ]; then
    echo "Built the libraries and tests; the program itself ($program) is not part of the build yet."
    exit 0
fi
exec "$program"
