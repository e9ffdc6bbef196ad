#!/usr/bin/python3
"""Whole-history copy benchmark: Ctrl+A and Ctrl+C in the history, key to screen, under Xvfb.

    bench/copy/run_copy_bench.py [BUILD_DIR] [--lines N ...] [--runs N]

For each length, copy_window (built beside this script) shows the program's window with a history
of that many lines, about 50 characters each, its history box holding the focus. Each run then
types through XTEST, as xdotool does, and watches the X server's events:
- Ctrl+End, and waits until the window's repaint settles: a caret at the end, nothing selected;
- Ctrl+A: answered once the program owns PRIMARY (XFixes selection events) and has repainted the
  box (DAMAGE events on its window), whichever comes later;
- Ctrl+C, typed as soon as Ctrl+A was answered: answered once the program owns CLIPBOARD;
- Ctrl+End again, typed as soon as Ctrl+C was answered: answered by its repaint;
- the program's VmRSS before Ctrl+A and once that last repaint has settled.
Before each run this script takes PRIMARY and CLIPBOARD itself, so that the program's taking them
is seen. After the runs it pastes CLIPBOARD once as a client does (UTF8_STRING, in INCR chunks),
checks the text against the history's, and reads VmRSS again.

Prints one line per figure, "ctrl+a 1000000 lines: median X ms (goal 100 ms)", with p10/p90. The
exit status says only whether every run worked, never whether a goal was met.
"""

import argparse
import hashlib
import os
import select
import statistics
import subprocess
import sys
import time

from Xlib import X, Xatom, XK
from Xlib.display import Display
from Xlib.ext import damage, xfixes, xtest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
import run_startup_bench as startup  # noqa: E402 (found through the path set above)

GOAL_MS = 100
MEMORY_GOAL = 1.20
READY_TIMEOUT_S = 300  # a million lines take the window some seconds to build
ANSWER_TIMEOUT_S = 60
SETTLED_S = 0.3  # no repaint for this long: the window is idle


class BenchError(Exception):
    pass


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise BenchError(f"no VmRSS for {pid}")


class Watcher:
    """One X connection: types keys, and sees selection owners change and the window repainted."""

    def __init__(self, display_name, window_pid):
        self.display = Display(display_name)
        self.root = self.display.screen().root
        for extension in ("XFIXES", "DAMAGE", "XTEST"):
            if not self.display.has_extension(extension):
                raise BenchError(f"the X server lacks {extension}")
        self.display.xfixes_query_version()
        self.display.damage_query_version()
        self.helper = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                              event_mask=X.PropertyChangeMask)
        self.selections = {name: self.display.intern_atom(name) for name in ("PRIMARY",
                                                                            "CLIPBOARD")}
        for atom in self.selections.values():
            self.display.xfixes_select_selection_input(
                self.helper, atom, xfixes.XFixesSetSelectionOwnerNotifyMask)
        self.window = self.wait_for_window(window_pid)
        self.window.damage_create(damage.DamageReportNonEmpty)
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()
        self.owned = {}  # selection atom -> time its new owner was seen
        self.painted = []  # times of DAMAGE events

    def wait_for_window(self, pid):
        pid_atom = self.display.intern_atom("_NET_WM_PID")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for child in self.root.query_tree().children:
                prop = child.get_full_property(pid_atom, Xatom.CARDINAL)
                if prop and prop.value[0] == pid and child.get_attributes().map_state == X.IsViewable:
                    return child
            time.sleep(0.05)
        raise BenchError("copy_window's window did not appear")

    def take_selections(self):
        for atom in self.selections.values():
            self.helper.set_selection_owner(atom, X.CurrentTime)
        self.display.sync()
        self.pump(0.05)
        self.owned.clear()

    def key(self, *names):
        codes = [self.display.keysym_to_keycode(XK.string_to_keysym(name)) for name in names]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.flush()
        return time.monotonic()

    def pump(self, timeout):
        """Handles the events that arrive within the timeout, stamping each as it is read."""
        ready, _, _ = select.select([self.display.fileno()], [], [], timeout)
        if ready or self.display.pending_events():
            while self.display.pending_events():
                self.handle(self.display.next_event())

    def handle(self, event):
        now = time.monotonic()
        # python-xlib makes each extension's event classes anew for its connection: known by name.
        kind = type(event).__name__
        if kind == "SetSelectionOwnerNotify":
            if event.owner not in (X.NONE, self.helper.id):
                self.owned[event.selection] = now
        elif kind == "DamageNotify":
            self.painted.append(now)
            self.display.damage_subtract(event.damage)
            self.display.flush()

    def wait(self, what, answered):
        deadline = time.monotonic() + ANSWER_TIMEOUT_S
        while not answered():
            if time.monotonic() > deadline:
                raise BenchError(f"no answer within {ANSWER_TIMEOUT_S} s: {what}")
            self.pump(0.01)

    def owner_seen(self, name, since):
        seen = self.owned.get(self.selections[name])
        return seen if seen is not None and seen >= since else None

    def painted_since(self, since):
        return next((t for t in self.painted if t >= since), None)

    def settle(self):
        """Waits until the window has not been repainted for SETTLED_S."""
        deadline = time.monotonic() + ANSWER_TIMEOUT_S
        while time.monotonic() < deadline:
            last = self.painted[-1] if self.painted else 0
            self.pump(SETTLED_S)
            if (self.painted[-1] if self.painted else 0) == last:
                return
        raise BenchError("the window kept repainting")

    def paste(self):
        """CLIPBOARD's text as a client pastes it: UTF8_STRING, in INCR chunks when large."""
        clipboard = self.selections["CLIPBOARD"]
        target = self.display.intern_atom("UTF8_STRING")
        prop = self.display.intern_atom("RADIX_BENCH_PASTE")
        incr = self.display.intern_atom("INCR")
        self.helper.convert_selection(clipboard, target, prop, X.CurrentTime)
        self.display.flush()
        chunks, incremental = [], False
        deadline = time.monotonic() + ANSWER_TIMEOUT_S
        while time.monotonic() < deadline:
            select.select([self.display.fileno()], [], [], 0.05)
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.SelectionNotify and not incremental:
                    if event.property == X.NONE:
                        raise BenchError("the program refused to give CLIPBOARD's text")
                    data = self.helper.get_full_property(prop, X.AnyPropertyType, sizehint=1 << 20)
                    self.helper.delete_property(prop)
                    self.display.flush()
                    if data.property_type != incr:
                        return bytes(data.value)
                    incremental = True
                elif (incremental and event.type == X.PropertyNotify
                      and event.atom == prop and event.state == X.PropertyNewValue):
                    data = self.helper.get_full_property(prop, X.AnyPropertyType, sizehint=1 << 20)
                    self.helper.delete_property(prop)
                    self.display.flush()
                    chunk = bytes(data.value) if data else b""
                    if not chunk:
                        return b"".join(chunks)
                    chunks.append(chunk)
                else:
                    self.handle(event)
        raise BenchError("the paste did not finish in time")


def start_window(window_program, lines, environment):
    process = subprocess.Popen([window_program, str(lines)], env=environment,
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([process.stdout], [], [], READY_TIMEOUT_S)
    line = process.stdout.readline().split() if ready else []
    if len(line) != 3 or line[0] != "ready":
        startup.stop(process)
        raise BenchError(f"copy_window {lines} did not get ready: {line}")
    return process, int(line[1]), line[2]


def one_run(watcher, pid):
    watcher.take_selections()
    watcher.key("Control_L", "End")
    watcher.settle()
    before = resident_kib(pid)

    pressed = watcher.key("Control_L", "a")
    watcher.wait("Ctrl+A", lambda: watcher.owner_seen("PRIMARY", pressed)
                 and watcher.painted_since(pressed))
    primary = watcher.owner_seen("PRIMARY", pressed)
    repainted = watcher.painted_since(pressed)
    select_all = max(primary, repainted)

    pressed_copy = watcher.key("Control_L", "c")
    watcher.wait("Ctrl+C", lambda: watcher.owner_seen("CLIPBOARD", pressed_copy))
    copy = watcher.owner_seen("CLIPBOARD", pressed_copy)

    pressed_next = watcher.key("Control_L", "End")
    watcher.wait("the key after Ctrl+C", lambda: watcher.painted_since(pressed_next))
    next_key = watcher.painted_since(pressed_next)
    watcher.settle()
    after = resident_kib(pid)
    return {"ctrl+a": (select_all - pressed) * 1000, "primary": (primary - pressed) * 1000,
            "repaint": (repainted - pressed) * 1000, "ctrl+c": (copy - pressed_copy) * 1000,
            "next key": (next_key - pressed_next) * 1000, "before": before, "after": after}


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * (len(ordered) - 1) + 0.5))]


def measure(window_program, lines, runs, display, environment):
    process, length, digest = start_window(window_program, lines, environment)
    try:
        watcher = Watcher(display, process.pid)
        results = [one_run(watcher, process.pid) for _ in range(runs)]
        # The last run left the history selected whole on the clipboard: pasted once.
        pasted_at = time.monotonic()
        text = watcher.paste()
        paste_ms = (time.monotonic() - pasted_at) * 1000
        watcher.settle()
        after_paste = resident_kib(process.pid)
    finally:
        startup.stop(process)
    matches = (hashlib.sha256(text).hexdigest() == digest and
               len(text.decode("utf-8")) == length)
    return results, paste_ms, after_paste, matches, len(text)


def report(lines, results, paste_ms, after_paste, matches, pasted_bytes):
    for figure, meaning in (("ctrl+a", "the key to PRIMARY taken and the box repainted"),
                            ("ctrl+c", "the key, typed once Ctrl+A was answered, to CLIPBOARD "
                                       "taken"),
                            ("next key", "Ctrl+End, typed once Ctrl+C was answered, to its "
                                         "repaint")):
        values = [run[figure] for run in results]
        print(f"{figure} {lines} lines: median {statistics.median(values):.1f} ms "
              f"(goal {GOAL_MS} ms); p10 {percentile(values, 0.1):.1f}, "
              f"p90 {percentile(values, 0.9):.1f}: {meaning}")
        if figure == "ctrl+a":
            print(f"  ctrl+a {lines} lines: PRIMARY taken at median "
                  f"{statistics.median(run['primary'] for run in results):.1f} ms, the box "
                  f"repainted at {statistics.median(run['repaint'] for run in results):.1f} ms")
    before = statistics.median(run["before"] for run in results)
    after = statistics.median(run["after"] for run in results)
    print(f"memory after ctrl+a and ctrl+c {lines} lines: median {after / 1024:.0f} MB from "
          f"{before / 1024:.0f} MB, {after / before:.2f}x (goal {MEMORY_GOAL:.2f}x)")
    print(f"paste {lines} lines: {paste_ms:.0f} ms for {pasted_bytes / 1e6:.1f} MB, "
          f"{'the history exactly' if matches else 'NOT the history'}; memory then "
          f"{after_paste / 1024:.0f} MB")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build/default")
    parser.add_argument("--lines", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    window_program = os.path.abspath(os.path.join(options.build_dir, "bench", "copy",
                                                  "copy_window"))
    if not os.access(window_program, os.X_OK):
        raise BenchError(f"{window_program} is not built")

    server, display = startup.start_xvfb()
    try:
        environment = startup.base_environment(display)
        print(f"Whole-history copy under Xvfb {display}: {options.runs} runs at each length",
              flush=True)
        failed = False
        for lines in options.lines:
            results, paste_ms, after_paste, matches, pasted = measure(
                window_program, lines, options.runs, display, environment)
            report(lines, results, paste_ms, after_paste, matches, pasted)
            failed |= not matches
    finally:
        startup.stop(server)
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (BenchError, startup.BenchError) as error:
        print(f"run_copy_bench: {error}", file=sys.stderr)
        sys.exit(1)
