#!/usr/bin/python3
"""Runs the installed radix-convert in a real X window: opens it, converts, and closes it.

The package's autopkgtest (debian/tests/installed-program) runs this against /usr/bin/radix-convert:
on an Xvfb of its own the window must map, 255 typed into the decimal input and converted to
binary must put "255 ----> 11111111" in the history, and closing the window must end the program
with exit code 0. The X requests are those of the real-window test (tests/realwindow/realwindow.py),
used here as a library; run it inside dbus-run-session. On a failure the logs and a screenshot go to
the artifacts folder, $AUTOPKGTEST_ARTIFACTS under autopkgtest.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (found through the path set just above)
from realwindow import RealWindowTest  # noqa: E402


def convert_in_installed_window(test, program_path):
    program = test.open_window(f"installed {os.path.basename(program_path)}", [])
    test.convert(program, "255", direction_tabs=0)  # to binary
    test.wait_for_history(program, "255 ----> 11111111\n")
    test.ok(f"{program_path}: 255 to binary put '255 ----> 11111111' in its history")
    test.close(program)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the installed program, /usr/bin/radix-convert")
    parser.add_argument("--artifacts", default=os.environ.get("AUTOPKGTEST_ARTIFACTS"),
                        help="folder for a screenshot and the logs when a check fails")
    options = parser.parse_args()
    if not realwindow.script_start(options.program, options.artifacts):
        return 1
    desktop = realwindow.new_desktop(options.program, options.artifacts, "radix-installed-")
    test = RealWindowTest(desktop)

    def body():
        desktop.start()
        convert_in_installed_window(test, options.program)

    return realwindow.run_and_report(body, test.passed, desktop.work_dir,
                                     on_failure=lambda: realwindow.diagnose(desktop,
                                                                            options.artifacts),
                                     clean_up=desktop.close)


if __name__ == "__main__":
    sys.exit(main())
