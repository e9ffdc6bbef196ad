#!/bin/sh
# Runs every benchmark of a build and prints its figures.
set -eu
build_dir=${1:-build/default}
for bench in "$build_dir"/bench/bench_*; do
    # Programs only, not the build's *_autogen folders.
    if [ ! -f "$bench" ] || [ ! -x "$bench" ]; then continue; fi
    echo "== $(basename "$bench")"
    "$bench"
done
echo "== startup"
python3 "$(dirname "$0")/../bench/startup/run_startup_bench.py" "$build_dir"
