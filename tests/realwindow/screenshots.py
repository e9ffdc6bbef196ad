#!/usr/bin/python3
"""Pictures of the built radix-convert's window for a person to look at: at Qt scale factors 1,
1.25, 1.5 and 2, in Fusion and in each other installed style, as it opens (the focus on the
decimal input), after typing (the focus still there) and after converting 300 to binary from the
keyboard (the focus on "Binary", the width shown).

    tests/realwindow/screenshots.py --program build/default/app/radix-convert --out DIR

Each picture is the window's client area, taken from its own Xvfb (no window manager, so no
title bar); names are window-<style>-<scale>-<moment>.png. Nothing is checked: the tests measure
what the pictures show (tst_frames, tst_colours).
"""

import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
import realwindow  # noqa: E402 (beside this file)

SCALES = ["1", "1.25", "1.5", "2"]
SCREEN = (1600, 1000)  # room for the window at scale 2


def pictures(desktop, out, style, scale):
    settings = {"QT_SCALE_FACTOR": scale, "QT_STYLE_OVERRIDE": style}
    program = desktop.launch(f"{style}-{scale}", [], settings)
    try:
        window, area = desktop.wait_for_window(program, "Convert!")
        desktop.activate(window)
        names = []

        # Each picture once the window shows the step: drawn anew, and still.
        def picture(moment, before=None):
            name = os.path.join(out, f"window-{style}-{scale}-{moment}.png")
            shown = desktop.wait_until_drawn(area, unlike=before)
            shown.save(name)
            names.append(name)
            return shown
        start = picture("start")
        desktop.type_text("300")  # into the decimal input, which has the focus
        typed = picture("input", before=start)
        desktop.press("Tab")  # the history
        desktop.press("Tab")  # "Binary"
        desktop.press("space")
        desktop.press("Return")
        picture("converted", before=typed)
        return names
    finally:
        program.process.kill()
        program.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--styles", default="Fusion,Windows,Breeze,Adwaita,Adwaita-Dark")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    desktop = realwindow.Desktop(tempfile.mkdtemp(prefix="radix-shots-"), options.out, SCREEN)
    desktop.program = os.path.abspath(options.program)
    desktop.start()
    try:
        for style in options.styles.split(","):
            for scale in SCALES:
                for name in pictures(desktop, options.out, style, scale):
                    print(name)
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
