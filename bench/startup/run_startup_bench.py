#!/usr/bin/env python3
"""Start-up benchmark: the program against a bare Qt window of the same controls, under Xvfb.

    bench/startup/run_startup_bench.py [BUILD_DIR] [--runs N] [--warm-up N]
                                       [--also LABEL=PROGRAM ...]

For each run, startup_probe (built beside this script) starts one program and reports the time from
exec to its window being mapped and first painted, seen through X events, and its VmRSS once that
has settled after the first paint; then it closes the window with WM_DELETE_WINDOW. The program
(BUILD_DIR/app/radix-convert) and the floor (BUILD_DIR/bench/startup/bare_window) run one at a time,
interleaved, in an order that rotates every round, on one Xvfb server and with one D-Bus session
bus, both started for the benchmark, as a desktop has them; each run with a fresh, empty
XDG_RUNTIME_DIR and otherwise the same small environment. Without a session bus, Qt's
accessibility bridge would have plain Qt start one through dbus-launch (the floor) where the
program does not, which would time that difference, not the window. The
warm-up rounds (page cache, font cache) are not counted. --also adds more programs to the same
rounds, e.g. a variant built elsewhere, so that its figures are taken under the same conditions.

Prints median, min and max of each figure, then for each program a "goal" line per figure: its
median, the floor's, their ratio and the goal the ratio is held to, e.g.
    first paint: median 31.0 ms, floor 31.4 ms, ratio 0.987 (goal 1.02)
The exit status says only whether every run worked, never whether the goals were met.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile

# The goals, as ratios of the program's median to the floor's.
TIME_GOAL = 1.02
MEMORY_GOAL = 1.01
PROBE_TIMEOUT_S = 60  # one run: start, paint, settle and close are each bounded by the probe too
XVFB_TIMEOUT_S = 10
SCREEN = "1280x1024x24"


class BenchError(Exception):
    pass


def start_xvfb():
    """Starts Xvfb on a free display, which it picks and names through -displayfd."""
    if not shutil.which("Xvfb"):
        raise BenchError("Xvfb is not installed (Debian package xvfb; scripts/setup-debian.sh)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE)
    os.close(write_end)
    number = b""
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], XVFB_TIMEOUT_S)
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                stop(server)
                raise BenchError("Xvfb did not start: " +
                                 server.stderr.read().decode(errors="replace").strip())
            number += chunk
    finally:
        os.close(read_end)
    return server, ":" + number.decode().strip()


def start_session_bus():
    """Starts a D-Bus session bus and returns it with its address."""
    if not shutil.which("dbus-daemon"):
        raise BenchError("dbus-daemon is not installed (Debian package dbus-daemon)")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([bus.stdout], [], [], XVFB_TIMEOUT_S)
    address = bus.stdout.readline().strip() if ready else ""
    if not address:
        stop(bus)
        raise BenchError("dbus-daemon did not start a session bus")
    return bus, address


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)


def base_environment(display, bus_address=None):
    """The one environment every run gets: the benchmark's display and session bus (by default
    the one this script runs in, as under dbus-run-session), no inherited desktop or Qt
    settings."""
    if bus_address is None:
        bus_address = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
    return {
        "DBUS_SESSION_BUS_ADDRESS": bus_address,
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/tmp"),
        "LANG": "C.UTF-8",
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
    }


def run_once(probe, program, environment):
    runtime_dir = tempfile.mkdtemp(prefix="startup-bench-runtime-")
    try:
        os.chmod(runtime_dir, 0o700)
        run_environment = dict(environment, XDG_RUNTIME_DIR=runtime_dir)
        try:
            done = subprocess.run([probe, "--", program], env=run_environment,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=PROBE_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            raise BenchError(f"{program}: the probe did not finish in {PROBE_TIMEOUT_S} s")
    finally:
        shutil.rmtree(runtime_dir, ignore_errors=True)
    lines = done.stdout.strip().splitlines()
    fields = dict(item.split("=", 1) for item in (lines[-1].split() if lines else [])
                  if "=" in item)
    if done.returncode != 0 or "paint_ms" not in fields:
        raise BenchError(f"{program}: {done.stdout.strip()} {done.stderr.strip()}".strip())
    if fields.get("exit") != "0" or fields.get("closed") != "delete":
        raise BenchError(f"{program} did not end cleanly on WM_DELETE_WINDOW: {lines[-1]}")
    return fields


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build/default")
    # The runs of a busy machine scatter by some milliseconds; 25 keep the median within about 1 %.
    parser.add_argument("--runs", type=int, default=25)
    parser.add_argument("--warm-up", type=int, default=2)
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=PROGRAM")
    options = parser.parse_args()

    build = options.build_dir
    probe = os.path.join(build, "bench", "startup", "startup_probe")
    subjects = [("radix-convert", os.path.join(build, "app", "radix-convert")),
                ("bare Qt window", os.path.join(build, "bench", "startup", "bare_window"))]
    for extra in options.also:
        label, _, path = extra.partition("=")
        if not path:
            parser.error(f"--also takes LABEL=PROGRAM, not {extra}")
        subjects.append((label, path))
    for path in [probe] + [path for _, path in subjects]:
        if not os.access(path, os.X_OK):
            raise BenchError(f"{path} is not built (startup_probe needs libxcb-damage0-dev)")

    server, display = start_xvfb()
    bus = None
    try:
        bus, bus_address = start_session_bus()
        print_heading(options, display)
        environment = base_environment(display, bus_address)
        results = {label: [] for label, _ in subjects}
        for round_number in range(options.warm_up + options.runs):
            # Rotate the order so that no subject always runs first, or right after another.
            shift = round_number % len(subjects)
            for label, path in subjects[shift:] + subjects[:shift]:
                fields = run_once(probe, path, environment)
                if round_number >= options.warm_up:
                    results[label].append(fields)
    finally:
        if bus:
            stop(bus)
        stop(server)

    report(subjects, results)
    return 0


def print_heading(options, display):
    print(f"Start-up under Xvfb {display} ({SCREEN}) with a session bus: {options.runs} runs of "
          f"each, interleaved, after {options.warm_up} warm-up round(s)")
    print("paint: exec to the window mapped and first painted (DamageNotify); map: exec to "
          "MapNotify;")
    print("CPU: CPU time the process had used at its first paint (steadier on a busy machine)")
    print("VmRSS: from /proc/<pid>/status once steady for 0.5 s, at least 1 s after the first "
          "paint", flush=True)


def report(subjects, results):
    def figures(label, key, kind=float):
        return [kind(run[key]) for run in results[label]]

    sizes = {label: {(run["width"], run["height"]) for run in results[label]}
             for label, _ in subjects}
    for label, _ in subjects:
        shown = ", ".join(f"{w}x{h}" for w, h in sorted(sizes[label]))
        unsettled = sum(run["settled"] != "1" for run in results[label])
        note = f"; VmRSS not steady within 5 s in {unsettled} run(s)" if unsettled else ""
        print(f"  {label}: window {shown}{note}")
    floor_sizes = sizes[subjects[1][0]]
    if sizes[subjects[0][0]] != floor_sizes:
        print("  WARNING: the program's window and the floor's differ in size")
    print()

    print(f"{'':<22}{'paint ms':^24}  {'map ms':>8}{'CPU ms':>8}  {'VmRSS KiB':^26}  "
          f"{'VmRSS parts KiB':^20}")
    print(f"{'':<22}{'median':>8}{'min':>8}{'max':>8}  {'median':>8}{'median':>8}  "
          f"{'median':>10}{'min':>8}{'max':>8}  {'anon':>6} {'file':>6} {'shmem':>6}")
    medians = {}
    for label, _ in subjects:
        paint = summary(figures(label, "paint_ms"))
        mapped = summary(figures(label, "map_ms"))
        cpu = summary(figures(label, "cpu_ms"))
        rss = summary(figures(label, "rss_kib", int))
        parts = [statistics.median(figures(label, key, int))
                 for key in ("anon_kib", "file_kib", "shmem_kib")]
        medians[label] = (paint[0], rss[0], cpu[0])
        print(f"{label:<22}{paint[0]:>8.1f}{paint[1]:>8.1f}{paint[2]:>8.1f}  {mapped[0]:>8.1f}"
              f"{cpu[0]:>8.1f}  "
              f"{rss[0]:>10.0f}{rss[1]:>8.0f}{rss[2]:>8.0f}  "
              f"{parts[0]:>6.0f} {parts[1]:>6.0f} {parts[2]:>6.0f}")
    print()

    floor_label = subjects[1][0]
    floor_time, floor_rss, floor_cpu = medians[floor_label]
    for label, _ in subjects:
        if label == floor_label:
            continue
        time, rss, cpu = medians[label]
        # The program's own lines bare, as `make bench` shows them; any other under its label.
        prefix = "" if label == subjects[0][0] else f"[{label}] "
        print(f"{prefix}first paint: median {time:.1f} ms, floor {floor_time:.1f} ms, "
              f"ratio {time / floor_time:.3f} (goal {TIME_GOAL})")
        print(f"{prefix}memory (VmRSS): median {rss:.0f} KiB, floor {floor_rss:.0f} KiB, "
              f"ratio {rss / floor_rss:.3f} (goal {MEMORY_GOAL})")
        print(f"{prefix}CPU to first paint: median {cpu:.1f} ms, floor {floor_cpu:.1f} ms, "
              f"ratio {cpu / floor_cpu:.3f}")
        # The ratios in one line, which bench/goals.py reads.
        print(f"{label} / floor: start-up {time / floor_time:.3f}, VmRSS {rss / floor_rss:.3f}, "
              f"CPU to first paint {cpu / floor_cpu:.3f}")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as error:
        print(f"run_startup_bench: {error}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
