#!/usr/bin/python3
"""Runs the built radix-convert under KWin on X11, on a screen too small for it at the user's font.

A 1280 x 800 laptop screen at 150 % is 853 x 533 logical pixels; at a 15-pixel font (9 points at
120 dpi) the window would need some 890. The test starts its own Xvfb of that size and a KWin on
it (with Breeze's title bars), runs the program with QT_SCALE_FACTOR=1.5 and QT_FONT_DPI=120, and
checks that the whole frame KWin puts around the window, title bar and its buttons included, is on
the screen. A screenshot is kept in the artifacts folder: kwin-x11-window.png. Skipped (77) where
kwin_x11 is not installed. Every process started here is ended by its id.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile

from Xlib import X, Xatom

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
import realwindow  # noqa: E402 (beside this file)
from realwindow import Desktop, Failure, end_with_the_test, stop_on_sigterm  # noqa: E402

SCREEN = (1280, 800)
# Breeze where installed, as on Plasma; Qt takes another style where it is not.
SETTINGS = {"QT_SCALE_FACTOR": "1.5", "QT_FONT_DPI": "120", "QT_STYLE_OVERRIDE": "Breeze"}
SCREENSHOT = "kwin-x11-window.png"


def find_client(desktop, program, title):
    """The program's window of that title anywhere in the tree, as KWin reparents it."""
    pending = [desktop.root]
    while pending:
        window = pending.pop()
        try:
            if desktop.pid_of(window) == program.pid and desktop.title(window) == title:
                return window
            pending.extend(window.query_tree().children)
        except Exception:  # gone while looked at
            continue
    return None


def frame_extents(desktop, window):
    """KWin's frame around the window: left, right, top, bottom."""
    prop = window.get_full_property(desktop.atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
    return tuple(prop.value) if prop is not None and len(prop.value) == 4 else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built radix-convert")
    parser.add_argument("--kwin", default="", help="kwin_x11, or empty where not installed")
    parser.add_argument("--artifacts", help="folder for the screenshot and logs")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, stop_on_sigterm)
    if not options.kwin or options.kwin.endswith("NOTFOUND") or not os.access(options.kwin,
                                                                                os.X_OK):
        print("SKIP: kwin_x11 is not installed (Debian package kwin-x11)")
        return 77

    work_dir = tempfile.mkdtemp(prefix="radix-kwin-x11-")
    desktop = Desktop(work_dir, options.artifacts, size=SCREEN)
    desktop.program = os.path.abspath(options.program)
    test = realwindow.RealWindowTest(desktop)
    kwin = None

    def body():
        nonlocal kwin
        desktop.start()
        runtime = tempfile.mkdtemp(prefix="runtime-", dir=work_dir)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "WAYLAND_")) and k != "XAUTHORITY"}
        env.update(DISPLAY=desktop.display_name, XDG_RUNTIME_DIR=runtime)
        with open(os.path.join(work_dir, "kwin" + realwindow.LOG_SUFFIX), "wb") as log:
            kwin = subprocess.Popen([options.kwin], env=env, cwd=work_dir,
                                    stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, preexec_fn=end_with_the_test)
        supporting = desktop.atom("_NET_SUPPORTING_WM_CHECK")
        desktop.wait_for("KWin to manage the screen", lambda: kwin.poll() is not None or
                         desktop.root.get_full_property(supporting, X.AnyPropertyType))
        if kwin.poll() is not None:
            raise Failure(f"kwin_x11 exited with {kwin.returncode}")

        label = "1280x800 screen at 150 %, a 15-pixel font, under KWin"
        program = desktop.launch(label, [], qt_settings=SETTINGS)
        window = desktop.wait_for(f"{label}: the window", lambda: find_client(desktop, program,
                                                                               "Convert!"))
        program.window = window
        extents = desktop.wait_for(f"{label}: KWin's frame", lambda: frame_extents(desktop, window)
                                   if any(frame_extents(desktop, window) or ()) else None)
        # KWin may place and size the frame after it maps it: measured once it is drawn.
        desktop.wait_for(f"{label}: the window mapped", lambda: window.get_attributes().map_state
                         == X.IsViewable)
        x, y, w, h = desktop.geometry(window)
        left, right, top, bottom = extents
        frame = (x - left, y - top, w + left + right, h + top + bottom)
        if options.artifacts:
            os.makedirs(options.artifacts, exist_ok=True)
            desktop.screenshot(os.path.join(options.artifacts, SCREENSHOT))
        fx, fy, fw, fh = frame
        where = (f"{label}: the {w}x{h} window's {fw}x{fh} frame at +{fx}+{fy} on the "
                 f"{SCREEN[0]}x{SCREEN[1]} screen")
        test.check(fx >= 0 and fy >= 0 and fx + fw <= SCREEN[0] and fy + fh <= SCREEN[1],
                   f"{where} is not all on it")
        test.ok(f"{where}: all on it, title bar {top} pixels high")
        test.close(program)

    def clean_up():
        realwindow.stop_process(kwin)
        desktop.close()

    return realwindow.run_and_report(body, test.passed, work_dir,
                                     on_failure=lambda: realwindow.diagnose(desktop,
                                                                            options.artifacts),
                                     clean_up=clean_up)


if __name__ == "__main__":
    sys.exit(main())
