#!/usr/bin/python3
"""Runs the sanitized radix-convert once in a real X window under LeakSanitizer.

One short session as a user has it: the window opens, a number is typed, a direction chosen and
Enter pressed; then a bad digit brings up the "Input Error" box, Enter closes it, and the window
is closed from its frame (WM_DELETE_WINDOW). When the program ends, LeakSanitizer looks for memory
that nothing points to any more. The test fails on any leak its suppression file does not name,
on any other sanitizer report, and on an exit code other than 0.

The X server, the input and the window-manager requests are those of the real-window test
(tests/realwindow/realwindow.py), used here as a library. Run it inside its own D-Bus session
(dbus-run-session), as that test is.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (found through the path set just above)
from realwindow import Failure, RealWindowTest  # noqa: E402

# The leak scan runs at exit and symbolizes every stack it finds, suppressed or not: give it
# far longer than a plain exit needs.
EXIT_TIMEOUT = 120.0
LEAK_REPORT = "ERROR: LeakSanitizer: detected memory leaks"
# Any other report of a sanitizer: a memory error, undefined behaviour, a failed leak scan.
OTHER_REPORTS = re.compile(r"ERROR: AddressSanitizer|runtime error:"
                           r"|LeakSanitizer has encountered a fatal error")
LOG_COPY = "leakcheck-program.log"
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Frames found on the stacks of the program's own allocations: its functions and files, and the
# libraries its calls and the event delivery run through (seen in a report of a leak made in
# Form1's constructor and in its Convert command). A suppression matching any of them would hide
# a leak of the program's own, so none may.
OWN_CALL_PATH_FRAMES = [
    "main", "Form1::Form1()", "Form1::btnConvert_Click()", "Form1::eventFilter(QObject*, QEvent*)",
    "platform::Run(QWidget&)", "platform::reportInputError(QString const&)",
    "QString::QString(char const*)", "operator new(unsigned long)", "__interceptor_malloc",
    "QCoreApplication::exec()", "QApplication::notify(QObject*, QEvent*)",
    "g_main_context_dispatch", "__libc_start_main_impl", "_start",
    os.path.join(SOURCE_DIR, "app", "main.cpp"), os.path.join(SOURCE_DIR, "window", "form1.cpp"),
    os.path.join(SOURCE_DIR, "platform", "inputerror.cpp"),
    os.path.join(SOURCE_DIR, "conversion", "conversion.cpp"),
    "../../../../src/libsanitizer/asan/asan_new_delete.cpp",
    "/usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h",
] + ["/lib/x86_64-linux-gnu/" + library for library in (
    "libasan.so.8", "libubsan.so.1", "libc.so.6", "libstdc++.so.6", "libgcc_s.so.1",
    "libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6XcbQpa.so.6",
    "libglib-2.0.so.0")]


def sanitizer_environment(suppressions):
    return {
        # Full unwinding on every allocation: the toolkit's libraries are built without frame
        # pointers, and a stack cut short at the first of them would show neither the library a
        # suppression names nor the program's own frames further down.
        "ASAN_OPTIONS": "detect_leaks=1:halt_on_error=1:fast_unwind_on_malloc=0"
                        ":malloc_context_size=30",
        "LSAN_OPTIONS": f"suppressions={suppressions}:print_suppressions=1",
    }


def template_regex(template):
    """A suppression pattern as LeakSanitizer matches it: a substring, '*' for any run of
    characters, '^' and '$' to anchor it at the start and the end."""
    anchored = template.startswith("^")
    body = template[1:] if anchored else template
    regex = "".join(".*" if c == "*" else "$" if c == "$" else re.escape(c) for c in body)
    return re.compile(("^" if anchored else "") + regex)


def too_broad_suppressions(path, program):
    """[(pattern, frame)] for each leak pattern that matches a frame of the program's own."""
    frames = OWN_CALL_PATH_FRAMES + [program]
    found = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("leak:"):
                continue
            pattern = line[len("leak:"):]
            hit = next((frame for frame in frames if template_regex(pattern).search(frame)), None)
            if hit:
                found.append((pattern, hit))
    return found


def is_address_sanitized(program):
    """Whether the program links the AddressSanitizer run-time (otherwise no leak is ever found)."""
    with open(program, "rb") as f:
        return b"libasan.so" in f.read()


def suppressions_used(log):
    """The "Suppressions used" table LeakSanitizer prints: [(count, bytes, pattern)]."""
    rows = []
    lines = log.splitlines()
    for index, line in enumerate(lines):
        if line.strip() == "Suppressions used:":
            for row in lines[index + 2:]:  # after the column heads
                fields = row.split(None, 2)
                if len(fields) != 3 or not fields[0].isdigit():
                    break
                rows.append((int(fields[0]), int(fields[1]), fields[2]))
    return rows


class LeakCheck(RealWindowTest):
    def bad_digit(self, program):
        """A letter in the decimal input: Enter brings up the error box, Enter closes it."""
        self.bring_up_error_box(program, "12z")
        self.close_error_box(program)
        self.ok(f"{program.label}: '12z' brought up an 'Input Error' box and Enter closed it")

    def close_and_wait(self, program):
        self.d.request_close(program.window)
        try:
            code = program.process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{program.label} still runs {EXIT_TIMEOUT:g} s after WM_DELETE_WINDOW")
        return code

    def run(self):
        program = self.open_window("leak check", [])
        self.convert(program, "255", direction_tabs=0)  # to binary
        self.wait_for_history(program, "255 ----> 11111111\n")
        self.ok("leak check: 255 to Binary put '255 ----> 11111111' in the history")
        self.bad_digit(program)
        code = self.close_and_wait(program)
        log = program.log()
        used = suppressions_used(log)
        for count, size, pattern in used:
            print(f"  suppressed {count:4} allocation(s) {size:8} bytes: {pattern}")
        print(f"suppressed in all: {sum(c for c, _, _ in used)} allocation(s), "
              f"{sum(s for _, s, _ in used)} bytes")
        self.check(LEAK_REPORT not in log,
                   "LeakSanitizer found memory no suppression accounts for (stacks below)")
        self.check(not OTHER_REPORTS.search(log), "a sanitizer reported an error (below)")
        self.check(code == 0, f"{program.label} exited with {code} after its window was closed")
        self.ok("leak check: the window closed, exit code 0, no leak beyond the suppressed ones")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the radix-convert built with ASan")
    parser.add_argument("--suppressions", required=True, help="LeakSanitizer's suppression file")
    parser.add_argument("--artifacts", help="folder for the program's output (always) and, "
                                            "when a check fails, a screenshot")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    suppressions = os.path.abspath(options.suppressions)
    if not realwindow.script_start(program, options.artifacts):
        return 1
    if not os.path.isfile(suppressions):
        print(f"FAIL: no suppression file {suppressions}")
        return 1
    too_broad = too_broad_suppressions(suppressions, program)
    for pattern, frame in too_broad:
        print(f"FAIL: the suppression 'leak:{pattern}' matches {frame!r}, a frame of the "
              "program's own allocations; it would hide the program's own leaks")
    if too_broad:
        return 1
    if not is_address_sanitized(program):
        print(f"FAIL: {program} is not built with -fsanitize=address; nothing would be found")
        return 1

    if options.artifacts and os.path.exists(os.path.join(options.artifacts, LOG_COPY)):
        os.remove(os.path.join(options.artifacts, LOG_COPY))
    desktop = realwindow.new_desktop(program, options.artifacts, "radix-leakcheck-")
    test = LeakCheck(desktop)

    def body():
        desktop.start()
        # The program inherits the test's environment; the X server is already running.
        os.environ.update(sanitizer_environment(suppressions))
        test.run()

    def clean_up():
        if options.artifacts and desktop.programs:
            os.makedirs(options.artifacts, exist_ok=True)
            shutil.copy(desktop.programs[0].log_path, os.path.join(options.artifacts, LOG_COPY))
        desktop.close()

    return realwindow.run_and_report(
        body, test.passed, desktop.work_dir,
        on_failure=lambda: realwindow.diagnose(desktop, options.artifacts), clean_up=clean_up)


if __name__ == "__main__":
    sys.exit(main())
