#!/usr/bin/python3
"""Key-to-screen benchmark: keys pressed through XTEST until the X server sees the answer, in the
program's window and in the floor's bare window, under Xvfb, with and without assistive clients.

    dbus-run-session -- bench/screen/run_screen_bench.py [BUILD_DIR] [--lengths 0,100000,...]
                                                         [--listeners none,events,keystrokes]
                                                         [--runs N] [--whole-runs N]

Run it with the system python3, which has pyatspi (Debian packages at-spi2-core, python3-pyatspi).

For each listener and history length, history_window shows the program's window and the floor's
side by side on one Xvfb server, each filled with the same history, and key_probe presses keys in
them by turns (its comment says what each time runs until):
- a Convert command: Enter in the decimal input, until the history's viewport is drawn;
- at 100,000 lines and more, Ctrl+A in the history and then Ctrl+C, each followed by Tab: until
  the selection (PRIMARY or CLIPBOARD) changes owner, and until the window has answered the Tab;
  and the process's VmRSS before the first Ctrl+A and at the end of each run, while the window
  owns both selections (the other window's run takes them from it, as any other program would).
The listeners: none (the accessibility bus is there, but not turned on, as on a desktop without a
screen reader); events (bench/screen/listener.py events: every event Qt tells); keystrokes (that
and a keystroke listener registered as Orca registers its own, which holds every key until the
registry has asked it). Prints medians, p10 and p90, the ratios program/floor of the medians, and
the goals with "met" or "NOT met" as the figures say. The exit status says only whether every run
worked, never whether a goal was met.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "accessibility"))
import run_startup_bench as startup  # noqa: E402 (found through the path set above)
import accessibility  # noqa: E402

from gi.repository import GLib  # noqa: E402 (accessibility has asked for its version)

READY_TIMEOUT_S = 600  # filling a million lines, two windows at once, with a listener hearing it
PROBE_TIMEOUT_S = 1800
# The whole-history actions' goal: this long at most, and memory afterwards within this factor.
WHOLE_HISTORY_MS = 100
WHOLE_HISTORY_LINES = 1_000_000
MEMORY_FACTOR = 1.2
LISTENERS = ("none", "events", "keystrokes")
LISTENER_NAMES = {"none": "no listener", "events": "event listener",
                  "keystrokes": "keystroke listener"}
# Where the two windows go: side by side on the 1280x1024 screen, neither covering the other.
PLACES = {"program": "0,0", "floor": "0,512"}


class BenchError(Exception):
    pass


def percentiles(values):
    """Median, p10 and p90 by nearest rank, as bench_history gives them."""
    ordered = sorted(values)

    def at(q):
        return ordered[int(q * (len(ordered) - 1) + 0.5)]
    return statistics.median(ordered), at(0.1), at(0.9)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise BenchError(f"no VmRSS for process {pid}")


class Window:
    """One history_window process: the program's or the floor's, filled and shown."""

    def __init__(self, harness, kind, lines, environment):
        self.kind = kind
        self.lines = lines
        self.output = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen([harness, kind, str(lines), PLACES[kind]],
                                        env=environment, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.fields = None

    def ready(self):
        if self.fields:
            return True
        if self.process.poll() is not None:
            raise BenchError(f"history_window {self.kind} {self.lines} ended: {self.text()}")
        first = self.text().partition("\n")
        if not first[1] or not first[0].startswith("window="):
            return False
        self.fields = dict(item.split("=", 1) for item in first[0].split())
        return True

    def text(self):
        self.output.seek(0)
        return self.output.read()

    def subject(self):
        return ":".join((self.kind, self.fields["window"], self.fields["viewport"],
                         self.fields["next"], str(self.process.pid)))

    def pid(self):
        return self.process.pid

    def focus_history(self):
        self.process.send_signal(signal.SIGUSR1)

    def end(self):
        """Ends it; the history's lines at the end."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for line in self.text().splitlines():
            if line.startswith("end lines="):
                return int(line.split("=", 1)[1])
        raise BenchError(f"history_window {self.kind} did not end cleanly: {self.text()}")


def wait_ready(windows, listener):
    deadline = time.monotonic() + READY_TIMEOUT_S
    while not all(window.ready() for window in windows):
        if time.monotonic() > deadline:
            raise BenchError(f"the windows were not ready in {READY_TIMEOUT_S} s")
        if listener:
            listener.check()
        time.sleep(0.1)


def probe(key_probe, windows, environment, actions, runs, warm_up):
    """key_probe's runs: per action and subject, lists of (answer, owner, shown) in milliseconds,
    and per "memory" and subject, the VmRSS in KiB at the end of each run."""
    command = [key_probe, "--actions", ",".join(actions), "--runs", str(runs), "--warm-up",
               str(warm_up)]
    done = subprocess.run(command + [window.subject() for window in windows], env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=PROBE_TIMEOUT_S)
    if done.returncode != 0:
        raise BenchError(f"key_probe {actions}: {done.stdout.strip()} {done.stderr.strip()}")
    found = {key: {window.kind: [] for window in windows} for key in actions + ["memory"]}
    for line in done.stdout.splitlines():
        kind, _, rest = line.partition(" ")
        fields = dict(item.split("=", 1) for item in rest.split())
        if kind == "run":
            found[fields["action"]][fields["subject"]].append(
                tuple(float(fields[key]) for key in ("answer_ms", "owner_ms", "shown_ms")))
        elif kind == "memory":
            found["memory"][fields["subject"]].append(int(fields["rss_kib"]))
    if any(len(samples) != runs for per_subject in found.values()
           for samples in per_subject.values()):
        raise BenchError(f"key_probe {actions} gave too few runs:\n{done.stdout}")
    return found


class Listener:
    """bench/screen/listener.py on the accessibility bus, for as long as it is wanted."""

    def __init__(self, kind):
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "listener.py"), kind],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise BenchError(f"listener.py {kind} did not start")

    def check(self):
        if self.process.poll() is not None:
            raise BenchError("the listener ended")

    def end(self):
        self.process.terminate()
        heard = self.process.communicate(timeout=30)[0].strip()
        return heard


def set_accessibility(bus, enabled):
    """As a desktop turns accessibility on for a screen reader, or off; Qt reads it at start."""
    bus.session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                                        GLib.Variant("b", enabled))),
                          None, 0, -1, None)


def measure(tools, environment, lines, options, listener):
    """One history length with one listener: the figures of both windows."""
    harness, key_probe = tools
    windows = [Window(harness, kind, lines, environment) for kind in ("program", "floor")]
    results = {}
    try:
        wait_ready(windows, listener)
        results["command"] = probe(key_probe, windows, environment, ["command"], options.runs,
                                   3)["command"]
        commands = options.runs + 3
        if lines >= options.whole_from:
            for window in windows:
                window.focus_history()
            time.sleep(0.5)
            results["memory before"] = {window.kind: resident_kib(window.pid())
                                        for window in windows}
            runs = options.whole_runs if lines < WHOLE_HISTORY_LINES else options.million_runs
            results.update(probe(key_probe, windows, environment, ["select-all", "copy"], runs, 0))
    finally:
        ended = {window.kind: window.end() for window in windows}
    for kind, count in ended.items():
        if count != lines + commands:
            raise BenchError(f"{kind}: {count} history lines after {commands} commands on "
                             f"{lines}; each Enter must add one")
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build/default")
    parser.add_argument("--lengths", default="0,100000,1000000")
    parser.add_argument("--listeners", default=",".join(LISTENERS))
    parser.add_argument("--runs", type=int, default=20, help="commands timed per window")
    parser.add_argument("--whole-runs", type=int, default=5,
                        help="Ctrl+A and Ctrl+C timed per window, below a million lines")
    parser.add_argument("--million-runs", type=int, default=3,
                        help="the same at a million lines and more")
    parser.add_argument("--whole-from", type=int, default=100_000,
                        help="the shortest history that Ctrl+A and Ctrl+C are timed on")
    options = parser.parse_args()
    lengths = [int(length) for length in options.lengths.split(",")]
    listeners = options.listeners.split(",")
    if any(listener not in LISTENERS for listener in listeners):
        parser.error(f"--listeners takes some of {','.join(LISTENERS)}")

    tools = tuple(os.path.abspath(os.path.join(options.build_dir, "bench", "screen", name))
                  for name in ("history_window", "key_probe"))
    for tool in tools:
        if not os.access(tool, os.X_OK):
            raise BenchError(f"{tool} is not built (key_probe needs libxcb-xtest0-dev and "
                             "libxcb-xfixes0-dev)")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise BenchError("no D-Bus session bus; run it under dbus-run-session")

    server, display = startup.start_xvfb()
    work_dir = tempfile.mkdtemp(prefix="screen-bench-")
    bus = accessibility.AccessibilityBus(work_dir)
    figures = {}
    try:
        # The bus launcher marks the accessibility bus on this display, not on the user's own.
        os.environ["DISPLAY"] = display
        os.environ.pop("WAYLAND_DISPLAY", None)
        bus.start()
        environment = dict(startup.base_environment(display), XDG_RUNTIME_DIR=work_dir,
                           DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"])
        print(f"Key to screen under Xvfb {display}: {options.runs} commands per window, "
              f"Ctrl+A and Ctrl+C {options.whole_runs} times ({options.million_runs} at a "
              "million lines), the two windows by turns", flush=True)
        for kind in listeners:
            set_accessibility(bus, kind != "none")
            listener = Listener(kind) if kind != "none" else None
            try:
                for lines in lengths:
                    started = time.monotonic()
                    figures[kind, lines] = measure(tools, environment, lines, options, listener)
                    print(f"  {LISTENER_NAMES[kind]}, {lines} lines: "
                          f"{time.monotonic() - started:.0f} s", flush=True)
            finally:
                if listener:
                    print(f"  (the listener {listener.end()})", flush=True)
    finally:
        bus.close()
        startup.stop(server)
        shutil.rmtree(work_dir, ignore_errors=True)
    report(figures, listeners, lengths)
    return 0


def report_memory(figures, listeners, lengths):
    """Prints the memory table; gives the goals for it."""
    print()
    print("VmRSS (MiB): before the first Ctrl+A; at the end of a run of Ctrl+A and Ctrl+C, holding "
          "both selections: median and highest; ratio of the median to before")
    print(f"{'':<30}{'program':^32}{'floor':^32}")
    print(f"{'listener':<20}{'lines':>10}" + f"{'before':>8}{'after':>8}{'highest':>8}{'ratio':>8}"
          * 2)
    goals = []
    for kind in listeners:
        for lines in lengths:
            found = figures[kind, lines]
            if "memory before" not in found:
                continue
            row = f"{LISTENER_NAMES[kind]:<20}{lines:>10}"
            for subject in ("program", "floor"):
                before, after = found["memory before"][subject], found["memory"][subject]
                ratio = statistics.median(after) / before
                row += (f"{before / 1024:>8.0f}{statistics.median(after) / 1024:>8.0f}"
                        f"{max(after) / 1024:>8.0f}{ratio:>8.2f}")
                if subject == "program" and lines >= WHOLE_HISTORY_LINES:
                    goals.append((f"Ctrl+A and Ctrl+C at {lines:,} lines, {LISTENER_NAMES[kind]}: "
                                  "VmRSS after / before", ratio, "x", MEMORY_FACTOR))
            print(row)
    return goals


def cells(samples, index):
    values = [sample[index] for sample in samples]
    return percentiles(values)


def report(figures, listeners, lengths):
    print()
    print("Listeners: none (accessibility off); an AT-SPI event listener; a keystroke listener as "
          "Orca registers it, with the event listener")
    print("Convert command, Enter to the history drawn (ms):")
    print(f"{'':<30}{'program':^24}{'floor':^24}")
    print(f"{'listener':<20}{'lines':>10}" + f"{'median':>8}{'p10':>8}{'p90':>8}" * 2 +
          f"{'ratio':>8}")
    for kind in listeners:
        for lines in lengths:
            command = figures[kind, lines]["command"]
            program, floor = cells(command["program"], 0), cells(command["floor"], 0)
            print(f"{LISTENER_NAMES[kind]:<20}{lines:>10}" +
                  "".join(f"{value:>8.2f}" for value in program + floor) +
                  f"{program[0] / floor[0]:>8.2f}")

    goals = []
    for action, owner_name in (("select-all", "PRIMARY"), ("copy", "CLIPBOARD")):
        key = "Ctrl+A" if action == "select-all" else "Ctrl+C"
        print()
        print(f"{key} then Tab, in the history (ms): 'owner' until {owner_name} changes owner, "
              "'next key' until the Tab is answered")
        print(f"{'':<30}{'program':^34}{'floor':^34}")
        print(f"{'listener':<20}{'lines':>10}" + f"{'owner':>8}{'next key':>10}{'p10':>8}{'p90':>8}"
              * 2 + f"{'ratio':>8}")
        for kind in listeners:
            for lines in lengths:
                found = figures[kind, lines]
                if action not in found:
                    continue
                row = f"{LISTENER_NAMES[kind]:<20}{lines:>10}"
                medians = {}
                for subject in ("program", "floor"):
                    answer = cells(found[action][subject], 0)
                    owner = cells(found[action][subject], 1)
                    medians[subject] = answer[0]
                    row += (f"{owner[0]:>8.1f}{answer[0]:>10.1f}{answer[1]:>8.1f}"
                            f"{answer[2]:>8.1f}")
                print(row + f"{medians['program'] / medians['floor']:>8.2f}")
                if lines >= WHOLE_HISTORY_LINES:
                    goals.append((f"{key} at {lines:,} lines, {LISTENER_NAMES[kind]}: next key "
                                  "answered", medians["program"], "ms", WHOLE_HISTORY_MS))
    print("(medians unless marked; the Tab is sent right after the Ctrl+ key, so 'next key' is "
          "when the window answers again)")
    goals += report_memory(figures, listeners, lengths)
    print()
    for what, value, unit, limit in goals:
        shown = f"{value:.0f} ms" if unit == "ms" else f"{value:.2f}x"
        limit_shown = f"{limit} ms" if unit == "ms" else f"{limit}x"
        verdict = "met" if value <= limit else "NOT met"
        print(f"GOAL {what}: {shown} (goal <= {limit_shown}): {verdict}")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchError, startup.BenchError, accessibility.Failure,
            subprocess.TimeoutExpired) as error:
        print(f"run_screen_bench: {error}", file=sys.stderr)
        sys.exit(1)
