#!/usr/bin/python3
"""History benchmark: bench_history without and with an AT-SPI listener, side by side, under Xvfb.

    dbus-run-session -- bench/run_history_bench.py [BUILD_DIR]

Run it with the system python3, which has pyatspi (Debian packages at-spi2-core, python3-pyatspi).

Both runs share one Xvfb server and Qt's xcb platform. The first gets no session bus, so Qt leaves
accessibility off, as on a desktop without a screen reader. (scripts/run-benchmarks.sh runs
bench_history offscreen too, the CPU work alone, which its goal counts.) For the second, the accessibility bus
is started as the accessibility test starts it and turned on as a desktop does for a screen
reader, and this script listens to every event Qt tells (object:, window:, focus:) while the
benchmark runs, so that Qt sends each one. The exit status says only whether both runs worked.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "startup"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "accessibility"))
import run_startup_bench as startup  # noqa: E402 (found through the path set above)
import accessibility  # noqa: E402

RUN_TIMEOUT_S = 300
# A row of bench_history's table: the lines, then the wall-clock program, p10, p90, floor, p10,
# p90 and ratio, then the CPU-time program, floor and ratio, then the command's work the same.
ROW = re.compile(r"^\s*(\d+)" + r"\s+([\d.]+)" * 13 + r"\s*$")


class BenchError(Exception):
    pass


def run(bench, environment, arguments, listen):
    """Runs bench_history to its end, delivering the listener's events meanwhile."""
    with tempfile.TemporaryFile("w+") as output:
        process = subprocess.Popen([bench] + arguments, env=environment, stdout=output,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + RUN_TIMEOUT_S
        while process.poll() is None:
            if time.monotonic() > deadline:
                process.kill()
                process.wait()
                raise BenchError(f"{bench} took more than {RUN_TIMEOUT_S} s")
            if listen:
                accessibility.pump_events(0.05)
            else:
                time.sleep(0.05)
        output.seek(0)
        text = output.read()
    if process.returncode != 0:
        raise BenchError(f"{bench} {' '.join(arguments)} failed:\n{text}")
    return text


def rows(text):
    found = {}
    for line in text.splitlines():
        match = ROW.match(line)
        if match:
            figures = [float(f) for f in match.groups()[1:]]
            found[int(match.group(1))] = (figures[0], figures[3], figures[9], figures[12])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build/default")
    options = parser.parse_args()
    bench = os.path.abspath(os.path.join(options.build_dir, "bench", "bench_history"))
    if not os.access(bench, os.X_OK):
        raise BenchError(f"{bench} is not built")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise BenchError("no D-Bus session bus; run it under dbus-run-session")

    server, display = startup.start_xvfb()
    work_dir = tempfile.mkdtemp(prefix="history-bench-")
    bus = accessibility.AccessibilityBus(work_dir)
    try:
        environment = dict(startup.base_environment(display), XDG_RUNTIME_DIR=work_dir)
        without = run(bench, environment, [], listen=False)

        # The bus launcher marks the accessibility bus on this display, not on the user's own.
        os.environ["DISPLAY"] = display
        os.environ.pop("WAYLAND_DISPLAY", None)
        bus.start()
        import pyatspi  # connects to the accessibility bus as it loads
        events = []
        pyatspi.Registry.registerEventListener(lambda event: events.append(event.type),
                                               "object:", "window:", "focus:")
        environment["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        with_listener = run(bench, environment, ["--accessibility"], listen=True)
        accessibility.pump_events(0.5)
    finally:
        bus.close()
        startup.stop(server)
        shutil.rmtree(work_dir, ignore_errors=True)
    report(without, with_listener, len(events))
    return 0


def report(without, with_listener, events):
    runs = (("Without a listener", without), ("With an AT-SPI listener", with_listener))
    for label, text in runs:
        print(f"== {label}")
        print(text.rstrip())
    print(f"(the listener heard {events} events)")
    print()
    tables = [rows(text) for _, text in runs]
    print(f"{'':8} " + "".join(f"{label:^44}" for label, _ in runs))
    print(f"{'lines':>8} " + f"{'program':>9}{'floor':>9}{'ratio':>7}{'CPU':>7}{'work':>7}     " * 2)
    for lines in sorted(tables[0]):
        cells = "".join(f"{p:>9.1f}{f:>9.1f}{p / f:>7.2f}{cpu:>7.2f}{work:>7.2f}     "
                        for p, f, cpu, work in (table.get(lines, (0, 1, 0, 0))
                                                for table in tables))
        print(f"{lines:>8} {cells}")
    print("(medians in microseconds per command; ratio = program / floor of the wall-clock "
          "medians, CPU of the process's CPU-time medians, work of the command's own CPU time)")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchError, startup.BenchError, accessibility.Failure) as error:
        print(f"run_history_bench: {error}", file=sys.stderr)
        sys.exit(1)
