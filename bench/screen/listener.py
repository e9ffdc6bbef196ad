#!/usr/bin/python3
"""An assistive client on the accessibility bus, for the key-to-screen benchmark to run beside.

    listener.py events|keystrokes

events: listens to every event Qt tells (object:, window:, focus:), as run_history_bench.py does.
keystrokes: that, and a keystroke listener registered as Orca 43 registers its own (orca's
event_manager.py): every key, pressed and released, under each of the 256 modifier masks,
synchronous and preemptive, so that the registry asks it about every key before the program may
handle it. It consumes none. Prints "ready" once registered, then counts what it hears until
SIGTERM, and prints "heard events=N keys=N" as it ends.
"""

import signal
import sys

import pyatspi
from gi.repository import GLib

counts = {"events": 0, "keys": 0}


def on_event(_event):
    counts["events"] += 1


def on_key(_event):
    counts["keys"] += 1
    return False  # the key goes on to the program


def main():
    kind = sys.argv[1] if len(sys.argv) == 2 else ""
    if kind not in ("events", "keystrokes"):
        print(__doc__.split("\n")[2].strip(), file=sys.stderr)
        return 2
    pyatspi.Registry.registerEventListener(on_event, "object:", "window:", "focus:")
    if kind == "keystrokes":
        pyatspi.Registry.registerKeystrokeListener(
            on_key, mask=list(range(256)),
            kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
    # The main loop runs in C: GLib, not Python, must catch the signal.
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()
    print(f"heard events={counts['events']} keys={counts['keys']}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
