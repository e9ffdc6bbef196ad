#!/usr/bin/python3
"""Runs the built radix-convert as a native Wayland client under a headless Weston.

A desktop on Wayland finds a window's desktop entry, and so its name and icon, by the app id the
window sets. The test starts its own Weston (headless back end, pixman renderer, --debug for the
screenshot protocol), runs the program with Qt's Wayland platform and WAYLAND_DEBUG=1, and reads
from the client's protocol log that its top-level window took the title "Convert!" and the app id
of the desktop entry, and that a buffer was attached to it after its first configure: the window
mapped. A screenshot by weston-screenshooter, compared with one of the desktop taken before the program
started, must then show a window of that buffer's size drawn with more than a few colours.

The screenshots are kept in the artifacts folder: wayland-window.png with the window,
wayland-desktop.png without. Every wait is
bounded, and every process started here is ended by its id.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops  # Debian: python3-pil

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (path above)
from realwindow import Failure, end_with_the_test, stop_on_sigterm  # noqa: E402

STEP_TIMEOUT = 15.0  # seconds any one thing the test waits for may take
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
SOCKET = "radix-wayland-test"
SCREENSHOT = "wayland-window.png"
DRAWN_SHARE = 0.5  # of the window's buffer that must differ from the bare desktop
MIN_COLOURS = 16  # a window with text and controls has many; a blank buffer has one or two


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def wait_for(what, probe, timeout=STEP_TIMEOUT):
    return realwindow.wait_for(what, probe, timeout)


def desktop_entry_id(path):
    """The entry's desktop-file id: its file name without .desktop."""
    name = os.path.basename(path)
    if not name.endswith(".desktop"):
        raise Failure(f"{path} is not a desktop entry")
    return name[: -len(".desktop")]


def read_screenshot(path):
    with Image.open(path) as image:
        return image.convert("RGB")


class Session:
    """A headless Weston, and the program started on it with its protocol log."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=work_dir)  # mode 0700
        self.weston = None
        self.program = None
        self.weston_log = os.path.join(work_dir, "weston.log")
        self.program_log = os.path.join(work_dir, "program.log")
        base = {k: v for k, v in os.environ.items()
                if not k.startswith(("QT_", "WAYLAND_")) and k not in ("DISPLAY", "XAUTHORITY")}
        self.env = dict(base, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET)

    def start_weston(self):
        weston = shutil.which("weston")
        if not weston:
            raise Failure("weston is not installed (Debian package weston)")
        with open(self.weston_log, "wb") as log:
            self.weston = subprocess.Popen(
                [weston, "--backend=headless-backend.so", "--use-pixman", "--debug",
                 f"--socket={SOCKET}", f"--width={SCREEN_WIDTH}", f"--height={SCREEN_HEIGHT}",
                 "--idle-time=0"],
                env=dict(self.env, WAYLAND_DISPLAY=""), cwd=self.work_dir,
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=end_with_the_test)

        def ready():
            if self.weston.poll() is not None:
                raise Failure(f"weston exited with {self.weston.returncode}\n"
                              + read(self.weston_log))
            return os.path.exists(os.path.join(self.runtime, SOCKET))
        wait_for("weston's socket", ready)

    def launch(self, program, **qt_settings):
        env = dict(self.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="1", **qt_settings)
        with open(self.program_log, "wb") as log:
            self.program = subprocess.Popen([program], env=env, cwd=self.work_dir,
                                            stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT,
                                            preexec_fn=end_with_the_test)

    @staticmethod
    def stop(process):
        realwindow.stop_process(process, STEP_TIMEOUT)

    def screenshot(self, path):
        """The compositor's whole output, saved at path (weston-screenshooter names its file)."""
        shot_dir = tempfile.mkdtemp(prefix="shot-", dir=self.work_dir)
        result = subprocess.run(["weston-screenshooter"], env=self.env, cwd=shot_dir,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=STEP_TIMEOUT)
        files = [name for name in os.listdir(shot_dir) if name.endswith(".png")]
        if result.returncode != 0 or len(files) != 1:
            raise Failure(f"weston-screenshooter failed ({result.returncode}), files {files}:\n"
                          f"{result.stdout}{result.stderr}")
        shutil.move(os.path.join(shot_dir, files[0]), path)
        return path

    def settled_screenshot(self, path):
        """A screenshot once two in a row are alike: weston fades its desktop in at start and
        animates a window as it maps."""
        previous = None
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            with open(self.screenshot(path), "rb") as f:
                current = f.read()
            if current == previous:
                return path
            if time.monotonic() >= deadline:
                raise Failure(f"the screen was still changing after {STEP_TIMEOUT:g} s")
            previous = current
            time.sleep(0.3)

    def close(self):
        self.stop(self.program)
        self.stop(self.weston)


class ProtocolLog:
    """What the client asked of the compositor, read from its WAYLAND_DEBUG=1 output."""

    # libwayland 1.21: "[ 1234.567]  -> wl_surface@13.attach(wl_buffer@20, 0, 0)"; 1.23 names the
    # queue and writes objects as wl_surface#13; 1.26 may stamp the wall-clock time.
    REQUEST = re.compile(r"^\[[^\]]+\]\s+(?:\{[^}]*\}\s+)?-> (\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$")
    OBJECT = re.compile(r"\b([a-z_]\w*)#(\d+)\b")

    def __init__(self, text):
        self.requests = []
        for line in text.splitlines():
            match = self.REQUEST.match(line)
            if match:
                interface, number, request, arguments = match.groups()
                arguments = self.OBJECT.sub(r"\1@\2", arguments)
                self.requests.append((line, f"{interface}@{number}", request, arguments))

    def commits(self):
        """The surface commits asked for: each is a new frame or state handed to the compositor."""
        return [line for line, target, request, _ in self.requests
                if target.startswith("wl_surface@") and request == "commit"]

    def mapped_toplevel(self):
        """(title, app id, buffer size, the log lines that show them) of the first top-level that
        set a title and attached a buffer after acknowledging its first configure; or None."""
        surface_of, toplevel_of = {}, {}
        title, app_id, acked, evidence = {}, {}, set(), {}
        buffer_size = {}
        for line, target, request, arguments in self.requests:
            new = re.search(r"new id (\w+@\d+)", arguments)
            if request == "create_buffer" and new:
                size = re.findall(r"-?\d+", arguments.split(",", 1)[1])
                buffer_size[new.group(1)] = (int(size[1]), int(size[2]))
            elif request == "get_xdg_surface" and new:
                surface_of[new.group(1)] = arguments.split(",")[1].strip()
            elif request == "get_toplevel" and new:
                toplevel_of[new.group(1)] = target
            elif target in toplevel_of and request in ("set_title", "set_app_id"):
                value = re.fullmatch(r'"(.*)"', arguments.strip())
                (title if request == "set_title" else app_id)[target] = value and value.group(1)
                evidence.setdefault(target, []).append(line)
            elif request == "ack_configure":
                acked.add(target)
            elif request == "attach":
                for toplevel, xdg_surface in toplevel_of.items():
                    if surface_of.get(xdg_surface) == target and xdg_surface in acked:
                        buffer = arguments.split(",")[0].strip()
                        if toplevel in title and buffer in buffer_size:
                            return (title[toplevel], app_id.get(toplevel), buffer_size[buffer],
                                    evidence[toplevel] + [line])
        return None


def drawn_region(with_window, without_window):
    """(changed pixels, their bounding box, colours in the middle of that box) between two
    screenshots of the same size. The middle half of the box lies inside the window's controls,
    away from the frame and shadow that the toolkit draws whatever the window holds."""
    red, green, blue = ImageChops.difference(with_window, without_window).split()
    changed = ImageChops.lighter(red, ImageChops.lighter(green, blue)).point(
        lambda value: 255 if value else 0)
    box = changed.getbbox()
    if box is None:
        return 0, (0, 0, 0, 0), 0
    left, top, right, bottom = box
    w, h = right - left, bottom - top
    middle = with_window.crop((left + w // 4, top + h // 4, right - w // 4, bottom - h // 4))
    return changed.histogram()[255], (left, top, w, h), len(middle.getcolors(w * h) or ())


def run_test(session, options, artifacts, ok):
    entry_id = desktop_entry_id(options.desktop_entry)
    session.start_weston()
    bare = session.settled_screenshot(os.path.join(artifacts, "wayland-desktop.png"))
    session.launch(os.path.abspath(options.program))

    def mapped():
        if session.program.poll() is not None:
            raise Failure(f"the program exited with {session.program.returncode} before its "
                          f"window mapped\n{read(session.program_log)[-4000:]}")
        return ProtocolLog(read(session.program_log)).mapped_toplevel()
    title, app_id, (buffer_w, buffer_h), lines = wait_for("the window to map", mapped)
    print("client's requests:\n  " + "\n  ".join(lines))
    if title != "Convert!":
        raise Failure(f"the top-level window's title is {title!r}, not 'Convert!'")
    ok("the top-level window mapped with the title 'Convert!'")
    if app_id != entry_id:
        raise Failure(f"the window's app id is {app_id!r}; the desktop entry's id is {entry_id!r}")
    ok(f"its app id is the desktop entry's id, {entry_id}")

    shot = session.settled_screenshot(os.path.join(artifacts, SCREENSHOT))
    changed, (x, y, w, h), colours = drawn_region(read_screenshot(shot), read_screenshot(bare))
    print(f"screenshot: {shot}; {changed} pixels differ from the bare desktop, within "
          f"{w}x{h}+{x}+{y}, {colours} colours in its middle; the window's buffer is {buffer_w}x{buffer_h}")
    if changed < DRAWN_SHARE * buffer_w * buffer_h or w < buffer_w * 0.9 or h < buffer_h * 0.9:
        raise Failure("the screenshot does not show a window of the buffer's size")
    if colours < MIN_COLOURS:
        raise Failure(f"the middle of the window shows only {colours} colours: it is not drawn")
    ok(f"weston's screenshot shows the window drawn ({changed} pixels, {colours} colours)")


def window_states(session, options, ok, requests):
    """The program again, with the driver that asks its window for each state in turn (tests/
    wayland/states). It must keep its size and normal state through all of them, draw a new frame
    after each, and exit with 0."""
    session.stop(session.program)
    session.launch(os.path.abspath(options.program), QT_PLUGIN_PATH=options.states_plugins,
                   QT_QPA_GENERIC_PLUGINS="radixwindowstates:" + "+".join(requests))
    try:
        status = session.program.wait(timeout=STEP_TIMEOUT * 2)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not close after the window states were asked for\n"
                      + read(session.program_log)[-3000:])
    log = read(session.program_log)
    reports = re.findall(r"^windowstates: (start|after): (\w+) (\d+x\d+)$", log, re.M)
    asked = re.findall(r"^windowstates: asking (\w+)$", log, re.M)
    print("window states:\n  " + "\n  ".join(" ".join(r) for r in reports))
    errors = [line for line in log.splitlines() if "error" in line.lower()][:5]
    if status != 0:
        raise Failure(f"the program exited with {status} after being asked for the states "
                      f"{asked}:\n" + "\n".join(errors or log.splitlines()[-20:]))
    if asked != requests or len(reports) != len(requests) + 1:
        raise Failure(f"the driver asked for {asked} and reported {reports}: it did not run whole")
    ok(f"asked for {', '.join(asked)} in turn, the program lived and exited with 0")
    sizes = {size for _, _, size in reports}
    if len(sizes) != 1 or any(state != "normal" for _, state, _ in reports):
        raise Failure(f"the window did not stay as it was: {reports}")
    ok(f"the window kept its size, {sizes.pop()}, and its normal state after every request")
    segments = re.split(r"^windowstates: asking \w+$", log, flags=re.M)[1:]
    undrawn = [state for state, segment in zip(asked, segments)
               if not ProtocolLog(segment).commits()]
    if undrawn:
        raise Failure(f"no new frame was committed after asking for {undrawn}")
    ok("a new frame was committed after each request")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built radix-convert")
    parser.add_argument("--desktop-entry", required=True,
                        help="the desktop entry, whose id the window's app id must be")
    parser.add_argument("--artifacts", required=True, help="folder for the screenshot and logs")
    parser.add_argument("--states-plugins", required=True,
                        help="Qt plugin folder holding the window-states driver")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, stop_on_sigterm)  # so that the clean-up below still runs
    os.makedirs(options.artifacts, exist_ok=True)
    for name in (SCREENSHOT, "wayland-desktop.png", "weston.log", "program.log"):  # an earlier run's would mislead
        if os.path.exists(os.path.join(options.artifacts, name)):
            os.remove(os.path.join(options.artifacts, name))

    passed = []

    def ok(what):
        passed.append(what)
        print(f"ok {len(passed)} - {what}", flush=True)

    work_dir = tempfile.mkdtemp(prefix="radix-wayland-")
    session = Session(work_dir)
    started = time.monotonic()
    failed = False
    try:
        run_test(session, options, options.artifacts, ok)
        window_states(session, options, ok, ["maximized", "normal", "fullscreen", "normal"])
    except (Failure, subprocess.TimeoutExpired) as e:
        failed = True
        print(f"FAIL: {e}")
    finally:
        session.close()
        if failed:
            for name in ("weston.log", "program.log"):
                if os.path.exists(os.path.join(work_dir, name)):
                    shutil.copy(os.path.join(work_dir, name), options.artifacts)
            print(f"logs: {options.artifacts}")
        shutil.rmtree(work_dir, ignore_errors=True)
    print(f"{len(passed)} passed, {1 if failed else 0} failed "
          f"({time.monotonic() - started:.1f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
