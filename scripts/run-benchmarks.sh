#!/bin/sh
# Runs every benchmark of a build and prints its figures.
set -eu
build_dir=${1:-build/default}
for bench in "$build_dir"/bench/bench_*; do
    # Programs only, not the build's *_autogen folders; bench_history runs through its script.
    if [ ! -f "$bench" ] || [ ! -x "$bench" ] || [ "${bench##*/}" = bench_history ]; then continue; fi
    echo "== $(basename "$bench")"
    "$bench"
done
echo "== bench_history"
dbus-run-session -- "$(dirname "$0")/../bench/run_history_bench.py" "$build_dir"
echo "== startup"
python3 "$(dirname "$0")/../bench/startup/run_startup_bench.py" "$build_dir"
echo "== history copy"
"$(dirname "$0")/../bench/copy/run_copy_bench.py" "$build_dir"
