#!/bin/sh
# Runs every benchmark of a build and prints its figures, then the goals beside the figures that
# show them (bench/goals.py). A benchmark that fails is reported and the others still run; the exit
# status says whether all of them worked, never whether the goals were met.
set -u
build_dir=${1:-build/default}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
failed=""

# Prints "== NAME" and runs the command, its output shown as it comes and kept for the goals.
run() {
    name=$1
    shift
    echo "== $name" | tee -a "$log"
    { "$@" 2>&1; echo $? >"$work/status"; } | tee -a "$log"
    [ "$(cat "$work/status")" = 0 ] || failed="$failed $name"
}

started=$(date +%s)
for bench in "$build_dir"/bench/bench_*; do
    # Programs only, not the build's *_autogen folders; bench_history runs below.
    if [ ! -f "$bench" ] || [ ! -x "$bench" ] || [ "${bench##*/}" = bench_history ]; then continue; fi
    run "$(basename "$bench")" "$bench"
done
# The command's CPU work alone, as the goal for it counts it, in three processes: one process's
# ratios differ from the next one's by a few hundredths, and the goal takes their median. Then
# under Xvfb, without and with a listener.
# shellcheck disable=SC2016 # the inner script expands its own argument
run "bench_history offscreen" sh -c 'for run in 1 2 3; do
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$1" || exit 1
done' sh "$build_dir/bench/bench_history"
run bench_history dbus-run-session -- "$here/bench/run_history_bench.py" "$build_dir"
run startup python3 "$here/bench/startup/run_startup_bench.py" "$build_dir"
run "key to screen" dbus-run-session -- "$here/bench/screen/run_screen_bench.py" "$build_dir"

echo "== goals ($(. /etc/os-release && echo "$PRETTY_NAME"), the benchmarks took" \
    "$(($(date +%s) - started)) s)"
python3 "$here/bench/goals.py" "$log"
if [ -n "$failed" ]; then
    echo "run-benchmarks: these benchmarks failed:$failed" >&2
    exit 1
fi
