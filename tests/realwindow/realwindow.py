#!/usr/bin/python3
"""Runs the built radix-convert in a real X window and uses it as a person would.

The test starts its own Xvfb (no window manager), launches the program, drives it with synthetic
pointer and key events (XTEST) and reads back what a user sees: window titles, size hints,
position, the history through the clipboard, and the exit code. Run it inside its own D-Bus
session (dbus-run-session) so that nothing the program starts outlives it.

Where a window manager would act - raising and focusing the window that is clicked, giving focus
to a new dialog, asking a window to close through WM_DELETE_WINDOW - the test does exactly that
itself, through the same X requests a window manager makes.

Every wait is bounded; every process started here is ended by its id when the test finishes.
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from Xlib import X, XK, Xatom, Xutil, display as xdisplay, error as xerror, protocol
from Xlib.ext import xtest
from PIL import Image

STEP_TIMEOUT = 10.0  # seconds any one thing the test waits for may take
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
# Small screens and large fonts, set by Qt's own variables for the program only: at that font the
# window would be wider than the screen. A laptop's 1280 x 800 screen at 150 % is 853 x 533 logical
# pixels; a 15-pixel font (9 points at 120 dpi) needs some 890.
SMALL_SCREENS = [
    ((800, 600), "large font on a small screen",
     {"QT_FONT_DPI": "160", "QT_ENABLE_HIGHDPI_SCALING": "0"}),
    ((1280, 800), "1280x800 screen at 150 %, a 15-pixel font",
     {"QT_SCALE_FACTOR": "1.5", "QT_FONT_DPI": "120"}),
]
CENTRE_TOLERANCE = 3  # pixels
FAILURE_SCREENSHOT = "realwindow-failure.png"
LOG_SUFFIX = ".realwindow.log"

# Whatever is typed after the program's name must change nothing: none of these may move the
# window to another display or platform, restyle or mirror it, or print help instead.
IGNORED_ARGUMENTS = [
    "-platform", "offscreen", "--help", "-style", "windows", "-reverse",
    "-display", ":987", "-qwindowgeometry", "100x100+0+0", "--version", "255",
]


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=STEP_TIMEOUT, pause=lambda: time.sleep(0.05)):
    """Polls probe() until it returns something true, at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        pause()


def stop_process(process, timeout=STEP_TIMEOUT):
    """Ends a helper process the test started: asked first, killed if it does not end."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=timeout)


def end_with_the_test():
    """Run in each child before it starts: it is killed should the test itself die."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def stop_on_sigterm(signum, frame):
    raise Failure(f"stopped by signal {signum}")


# Where the controls lie in the window, as fractions of its client size. The window is laid out in
# units of the default font, so the proportions hold whatever the font; each point is well inside
# its control (the input box spans 0.64-0.96 of the width and 0.57-0.87 of the height, the history
# box 0.01-0.62 and 0.06-0.87).
DECIMAL_INPUT = (0.80, 0.72)
HISTORY_BOX = (0.30, 0.45)


class Program:
    def __init__(self, process, log_path, label):
        self.process = process
        self.log_path = log_path
        self.label = label
        self.window = None

    @property
    def pid(self):
        return self.process.pid

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError as e:
            return f"(no log: {e})"


class Desktop:
    """An Xvfb server, a connection to it and the programs started on it."""

    window_timeout = STEP_TIMEOUT  # seconds a program may take to show its window
    # The program is an X client itself: it has PRIMARY and speaks to clipboard managers.
    native_x11 = True

    def __init__(self, work_dir, artifacts_dir, size=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        self.work_dir = work_dir
        self.artifacts_dir = artifacts_dir
        self.size = size
        self.xvfb = None
        self.display = None
        self.programs = []
        self.async_errors = []

    # --- processes -------------------------------------------------------------------------
    def start(self):
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            raise Failure("Xvfb is not installed (Debian package xvfb)")
        read_end, write_end = os.pipe()
        self.xvfb_log = os.path.join(self.work_dir, "xvfb" + LOG_SUFFIX)
        with open(self.xvfb_log, "wb") as log:
            self.xvfb = subprocess.Popen(
                [xvfb, "-displayfd", str(write_end), "-screen", "0",
                 f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, preexec_fn=end_with_the_test)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + STEP_TIMEOUT
        try:
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.xvfb.poll() is not None:
                    raise Failure("Xvfb did not report a display number\n"
                                  + self._read(self.xvfb_log))
                ready, _, _ = select.select([read_end], [], [], remaining)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        raise Failure("Xvfb closed its display pipe\n" + self._read(self.xvfb_log))
                    number += chunk
        finally:
            os.close(read_end)
        self.display_name = ":" + number.decode().strip()
        self.display = xdisplay.Display(self.display_name)
        self.display.set_error_handler(lambda err, request: self.async_errors.append(str(err)))
        if not self.display.has_extension("XTEST"):
            raise Failure("the X server has no XTEST extension")
        self.screen = self.display.screen()
        self.root = self.screen.root
        self.atoms = {}
        # An unmapped window of the test's own, for reading the clipboard.
        self.helper = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                              event_mask=X.PropertyChangeMask)
        self.display.sync()

    def launch(self, label, arguments, qt_settings=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("QT_") and k not in ("WAYLAND_DISPLAY", "XAUTHORITY")}
        env.update(qt_settings or {})
        env["DISPLAY"] = self.display_name
        env["FONTCONFIG_FILE"] = self.fontconfig_file()
        runtime = tempfile.mkdtemp(prefix="runtime-", dir=self.work_dir)
        env["XDG_RUNTIME_DIR"] = runtime
        # A label is free text, such as a program's path: its log's name keeps only the safe
        # characters, so that the log stays in the work folder.
        log_name = re.sub(r"[^A-Za-z0-9_.]+", "-", label).strip("-.") + LOG_SUFFIX
        log_path = os.path.join(self.work_dir, log_name)
        with open(log_path, "wb") as log:
            process = subprocess.Popen([self.program] + arguments, env=env, cwd=self.work_dir,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, preexec_fn=end_with_the_test)
        program = Program(process, log_path, label)
        self.programs.append(program)
        return program

    def fontconfig_file(self):
        """The system's font configuration, with a font cache in the work folder first.

        Run as root, fontconfig writes the caches of font folders that have none into the
        system's /var/cache/fontconfig, its first writable cache folder; with the work folder's
        listed first they go there, and the test writes nothing outside its own folders.
        """
        path = os.path.join(self.work_dir, "fonts.conf")
        cache = os.path.join(self.work_dir, "fontconfig")
        if not os.path.exists(path):
            with open(path, "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0"?>\n'
                        '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                        f'<fontconfig>\n  <cachedir>{cache}</cachedir>\n'
                        '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                        '</fontconfig>\n')
        return path

    def close(self):
        for program in self.programs:
            if program.process.poll() is None:
                program.process.kill()
                try:
                    program.process.wait(timeout=STEP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    print(f"{program.label} (pid {program.pid}) did not end after SIGKILL")
        if self.display is not None:
            try:
                self.display.close()
            except Exception:  # the server may already be gone
                pass
        stop_process(self.xvfb)

    @staticmethod
    def _read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # --- X helpers -------------------------------------------------------------------------
    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.display.intern_atom(name)
        return self.atoms[name]

    def title(self, window):
        prop = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        if prop is not None:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        name = window.get_wm_name()
        if isinstance(name, bytes):
            name = name.decode("latin-1")
        return name

    def pid_of(self, window):
        prop = window.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
        return prop.value[0] if prop is not None and len(prop.value) else None

    def top_levels(self):
        """The mapped top-level windows: (window, title, pid, geometry on the screen)."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = window.get_geometry()
                origin = window.translate_coords(self.root, 0, 0)
                found.append((window, self.title(window), self.pid_of(window),
                              (-origin.x, -origin.y, geometry.width, geometry.height)))
            except (xerror.BadWindow, xerror.BadDrawable):
                continue  # closed while being looked at
        return found

    def describe(self):
        lines = []
        for window, title, pid, (x, y, w, h) in self.top_levels():
            lines.append(f"  0x{window.id:x} {title!r} pid={pid} {w}x{h}+{x}+{y}")
        return "\n".join(lines) or "  (no mapped top-level window)"

    def wait_for(self, what, probe, timeout=STEP_TIMEOUT):
        return wait_for(what, probe, timeout)

    def find_window(self, program, title):
        for window, window_title, pid, geometry in self.top_levels():
            if pid == program.pid and window_title == title:
                return window, geometry
        return None

    def wait_for_window(self, program, title):
        def probe():
            if program.process.poll() is not None:
                raise Failure(f"{program.label} exited with {program.process.returncode} before "
                              f"showing {title!r}\n{program.log()}")
            return self.find_window(program, title)
        return self.wait_for(f"{program.label}'s window {title!r}", probe, self.window_timeout)

    def geometry(self, window):
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    # --- what a clipboard manager does ------------------------------------------------------
    def take_clipboard_manager(self):
        """Owns CLIPBOARD_MANAGER: a program that ends while it owns the clipboard asks its owner
        to save the clipboard's contents (freedesktop.org's clipboard manager protocol)."""
        manager = self.atom("CLIPBOARD_MANAGER")
        self.helper.set_selection_owner(manager, X.CurrentTime)
        self.display.sync()
        if self.display.get_selection_owner(manager) != self.helper:
            raise Failure("could not take CLIPBOARD_MANAGER")

    def release_clipboard_manager(self):
        self.helper.set_selection_owner(self.atom("CLIPBOARD_MANAGER"), X.NONE, X.CurrentTime)
        self.display.sync()

    def save_clipboard(self):
        """Waits for an ending program's SAVE_TARGETS request, reads the clipboard's text from it
        as a manager saves it, and answers. Returns the text, or None if no request came."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            while self.display.pending_events():
                request = self.display.next_event()
                if (request.type == X.SelectionRequest
                        and request.selection == self.atom("CLIPBOARD_MANAGER")
                        and request.target == self.atom("SAVE_TARGETS")):
                    text = self.read_clipboard()
                    answer = protocol.event.SelectionNotify(
                        time=request.time, requestor=request.requestor,
                        selection=request.selection, target=request.target,
                        property=request.property)
                    request.requestor.send_event(answer)
                    self.display.sync()
                    return text
            time.sleep(0.02)
        return None

    # --- what a window manager does ---------------------------------------------------------
    def activate(self, window):
        """Raises the window and gives it the keyboard focus, as a click-to-focus manager does."""
        window.configure(stack_mode=X.Above)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()
        self.wait_for("the keyboard focus to move to the window",
                      lambda: self.display.get_input_focus().focus == window)

    def request_close(self, window):
        """Asks the window to close, as its title bar's close button does."""
        message = protocol.event.ClientMessage(
            window=window, client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.sync()

    # --- what a user does -------------------------------------------------------------------
    def click(self, window, fraction):
        x, y, w, h = self.geometry(window)
        px, py = x + round(fraction[0] * w), y + round(fraction[1] * h)
        xtest.fake_input(self.display, X.MotionNotify, x=px, y=py)
        self.display.sync()
        time.sleep(0.05)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        self.display.sync()
        time.sleep(0.05)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()
        time.sleep(0.1)

    def keycode(self, name):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise Failure(f"no key for {name!r} in the X server's keymap")
        return code

    def press(self, *names):
        """Presses the keys together (a chord such as Control_L + a) and releases them."""
        codes = [self.keycode(n) for n in names]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
            self.display.sync()
            time.sleep(0.02)
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
            self.display.sync()
            time.sleep(0.02)
        time.sleep(0.05)

    def type_text(self, text):
        for character in text:
            self.press(character)

    # --- the clipboard ----------------------------------------------------------------------
    def clear_clipboard(self, selection="CLIPBOARD"):
        """Takes the clipboard (or PRIMARY, the middle-click selection), so that whatever is read
        later was copied after this."""
        clipboard = self.atom(selection)
        self.helper.set_selection_owner(clipboard, X.CurrentTime)
        self.display.sync()
        if self.display.get_selection_owner(clipboard) != self.helper:
            raise Failure(f"could not take {selection}")

    def read_clipboard(self, selection="CLIPBOARD"):
        """The clipboard's (or PRIMARY's) text, or None while it holds nothing copied since
        clear_clipboard()."""
        clipboard = self.atom(selection)
        owner = self.display.get_selection_owner(clipboard)
        if owner == X.NONE or owner == self.helper:
            return None
        target, prop = self.atom("UTF8_STRING"), self.atom("RADIX_TEST_CLIPBOARD")
        self.helper.convert_selection(clipboard, target, prop, X.CurrentTime)
        self.display.flush()
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.SelectionNotify and event.selection == clipboard:
                    if event.property == X.NONE:
                        return None
                    data = self.helper.get_full_property(prop, X.AnyPropertyType)
                    self.helper.delete_property(prop)
                    if data is None:
                        return None
                    value = data.value
                    if isinstance(value, bytes):
                        return value.decode("utf-8", "replace")
                    return str(value)
            time.sleep(0.02)
        raise Failure("the clipboard's owner did not answer within the time allowed")

    # --- what the screen shows -------------------------------------------------------------
    def grab(self, area=None):
        """The screen, or the area (x, y, width, height) of it, as an RGB image."""
        x, y, w, h = area or (0, 0, self.screen.width_in_pixels, self.screen.height_in_pixels)
        image = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = image.data if isinstance(image.data, bytes) else bytes(image.data)
        # Xvfb's 24-bit screen: 32 bits a pixel, blue first; rows may be padded.
        return Image.frombuffer("RGB", (w, h), data, "raw", "BGRX", len(data) // h, 1)

    def wait_until_drawn(self, area=None, unlike=None):
        """Waits until the area shows a finished picture, and returns it: more than one colour,
        unlike the earlier picture given (taken before the step that changes it), and the same in
        two grabs in a row, so that no painting is under way."""
        earlier = unlike.tobytes() if unlike is not None else None
        last = None

        def settled():
            nonlocal last
            now = self.grab(area)
            pixels = now.tobytes()
            same = pixels == last
            last = pixels
            drawn = now.getcolors(1) is None and pixels != earlier
            return now if same and drawn else None
        return self.wait_for("the picture on the screen to settle", settled)

    def screenshot(self, path, area=None):
        """The screen, or the area (x, y, width, height) of it, as an RGB PNG file."""
        self.grab(area).save(path)


class RealWindowTest:
    def __init__(self, desktop):
        self.d = desktop
        self.passed = []

    def ok(self, what):
        self.passed.append(what)
        print(f"ok {len(self.passed)} - {what}", flush=True)

    def check(self, condition, message):
        if not condition:
            raise Failure(message)

    # 1. The window: shown whatever the command line says, fixed in size, centred.
    def open_window(self, label, arguments):
        program = self.d.launch(label, arguments)
        window, (x, y, w, h) = self.d.wait_for_window(program, "Convert!")
        program.window = window
        hints = window.get_wm_normal_hints()
        self.check(hints is not None, f"{label}: the window has no WM_NORMAL_HINTS")
        fixed = (hints.flags & Xutil.PMinSize and hints.flags & Xutil.PMaxSize
                 and (hints.min_width, hints.min_height) == (hints.max_width, hints.max_height)
                 == (w, h))
        self.check(fixed, f"{label}: the window can be resized: {w}x{h}, hints flags="
                          f"{hints.flags:#x} min={hints.min_width}x{hints.min_height} "
                          f"max={hints.max_width}x{hints.max_height}")
        centre = ((SCREEN_WIDTH - w) / 2, (SCREEN_HEIGHT - h) / 2)
        centred = (abs(x - centre[0]) <= CENTRE_TOLERANCE
                   and abs(y - centre[1]) <= CENTRE_TOLERANCE)
        self.check(centred,
                   f"{label}: the {w}x{h} window is at +{x}+{y}, not centred on the "
                   f"{SCREEN_WIDTH}x{SCREEN_HEIGHT} screen (+{centre[0]:g}+{centre[1]:g})")
        self.ok(f"{label}: 'Convert!' window {w}x{h}+{x}+{y}, fixed size, centred "
                f"(arguments: {' '.join(arguments) or 'none'})")
        return program

    # 1a. A desktop finds the window's entry, name and icon through the class half of WM_CLASS.
    def identity(self, program):
        wm_class = program.window.get_wm_class()
        self.check(wm_class is not None and wm_class[1] == self.d.startup_wm_class,
                   f"{program.label}: WM_CLASS is {wm_class!r}; the desktop entry's "
                   f"StartupWMClass is {self.d.startup_wm_class!r}")
        self.ok(f"{program.label}: WM_CLASS {wm_class!r} matches the desktop entry's "
                f"StartupWMClass")

    # 2. A conversion by mouse and keyboard.
    def convert(self, program, number, direction_tabs, click=True):
        """Types the number into the decimal input, picks a direction and presses Enter.

        Without a click the keys go wherever the focus is, in a new window the decimal input.
        From the decimal input, Tab goes to the history box, then into the "To..." group, whose
        first button is Binary; Right moves to Hexadecimal. Space checks the focused button.
        """
        self.d.activate(program.window)
        if click:
            self.d.click(program.window, DECIMAL_INPUT)
            self.d.press("Control_L", "a")  # typing replaces whatever the box held
        self.d.type_text(number)
        self.d.press("Tab")
        self.d.press("Tab")
        for _ in range(direction_tabs):
            self.d.press("Right")
        self.d.press("space")
        self.d.press("Return")

    # 2a. After Ctrl+Tab from inside a page, what is typed goes into the new page's input: copied
    # back from where the focus is, it is the typed text, not the read-only history.
    def typing_after_page_change(self, program):
        self.d.activate(program.window)
        self.d.press("Control_L", "Tab")
        self.d.type_text("101")
        # Copied again until it arrives: under Wine the clipboard may still show an earlier copy,
        # or none yet in a new prefix.
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            self.d.clear_clipboard()
            self.d.press("Control_L", "a")
            self.d.press("Control_L", "c")
            time.sleep(0.2)
            copied = self.d.read_clipboard()
            if copied == "101" or time.monotonic() >= deadline:
                break
        self.check(copied == "101",
                   f"{program.label}: after Ctrl+Tab, '101' was typed; the focused box holds "
                   f"{copied!r}")
        self.ok(f"{program.label}: after Ctrl+Tab from the decimal page, typing went into the "
                f"binary input")
        self.d.press("Control_L", "Shift_L", "Tab")

    def history(self, program):
        """The history as a user copies it: click into it, select all, copy."""
        self.d.activate(program.window)
        self.d.click(program.window, HISTORY_BOX)
        self.d.clear_clipboard()
        if self.d.native_x11:
            self.d.clear_clipboard("PRIMARY")
        self.d.press("Control_L", "a")
        self.d.press("Control_L", "c")
        return self.d.wait_for(f"{program.label}'s history on the clipboard", self.d.read_clipboard)

    def wait_for_history(self, program, expected):
        """Copies the history until it is the expected text (the command may still be running)."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            text = self.history(program)
            if text == expected:
                return
            if time.monotonic() >= deadline:
                raise Failure(f"{program.label}: its history should be {expected!r}; "
                              f"copied from it: {text!r}")
            time.sleep(0.2)

    # 2b. Ctrl+A in the history put it on PRIMARY too, for a middle-click paste, and a line added
    # after the copy leaves what was copied as it was.
    def copy_stays(self, program, copied):
        primary = self.d.wait_for("the history on PRIMARY",
                                  lambda: self.d.read_clipboard("PRIMARY"))
        self.check(primary == copied,
                   f"{program.label}: Ctrl+A in the history put {primary!r} on PRIMARY, "
                   f"not {copied!r}")
        self.convert(program, "7", direction_tabs=0)
        time.sleep(0.5)
        after = self.d.read_clipboard()
        self.check(after == copied, f"{program.label}: the clipboard held {copied!r}; after one "
                                    f"more command it holds {after!r}")
        self.wait_for_history(program, copied + "7 ----> 111\n")
        self.ok(f"{program.label}: Ctrl+A put the history on PRIMARY too, and the copy stayed as it "
                f"was after one more command")

    def bring_up_error_box(self, program, typed):
        """Types into the decimal input, replacing what it held, and presses Enter for a command
        that fails: its "Input Error" box comes up and gets the focus. Returns the box's geometry."""
        self.d.activate(program.window)
        self.d.click(program.window, DECIMAL_INPUT)
        self.d.press("Control_L", "a")
        self.d.type_text(typed)
        self.check(self.d.find_window(program, "Input Error") is None,
                   f"{program.label}: an 'Input Error' box is up before the command")
        self.d.press("Return")
        box, geometry = self.d.wait_for_window(program, "Input Error")
        self.check(self.d.find_window(program, "Convert!") is not None,
                   f"{program.label}: the main window went away when the error box appeared")
        # A manager gives a new dialog the focus.
        self.d.activate(box)
        return geometry

    def close_error_box(self, program):
        """Enter closes the error box, and the program runs on."""
        self.d.press("Return")
        self.d.wait_for("the error box to close",
                        lambda: self.d.find_window(program, "Input Error") is None)
        self.check(program.process.poll() is None,
                   f"{program.label} exited when its error box closed "
                   f"({program.process.returncode})")

    # 3. An input error: its box appears, and Enter closes it.
    def input_error(self, program):
        geometry = self.bring_up_error_box(program, "7")  # no direction chosen
        self.ok(f"{program.label}: Enter with no direction chosen brought up an 'Input Error' box "
                f"({geometry[2]}x{geometry[3]})")
        self.close_error_box(program)
        self.ok(f"{program.label}: Enter closed the error box, the program runs on")

    # 4a. The history copied outlives the program, for the clipboard manager that asks for it as
    # the program ends, when the window and its history have gone.
    def copy_outlives_the_program(self, program, copied):
        self.wait_for_history(program, copied)
        # Copied again and not read before the program ends: the program has nothing to answer
        # but what it kept.
        self.d.clear_clipboard()
        self.d.press("Control_L", "c")
        clipboard = self.d.atom("CLIPBOARD")
        self.d.wait_for("the program to own the clipboard", lambda: self.d.display.get_selection_owner(
            clipboard) not in (X.NONE, self.d.helper))
        self.d.take_clipboard_manager()
        try:
            self.d.request_close(program.window)
            saved = self.d.save_clipboard()
        finally:
            self.d.release_clipboard_manager()
        try:
            code = program.process.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{program.label} still runs {STEP_TIMEOUT:g} s after WM_DELETE_WINDOW")
        self.check(code == 0, f"{program.label} exited with {code} after its window was closed\n"
                              f"{program.log()}")
        self.check(saved == copied, f"{program.label}: as it ended, the clipboard manager was "
                                    f"given {saved!r}, not the history copied, {copied!r}")
        self.ok(f"{program.label}: as it ended, it gave the clipboard manager the history copied, "
                f"and exited with code 0")

    # 4. Closing the window ends the program with success.
    def close(self, program):
        self.d.request_close(program.window)
        try:
            code = program.process.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{program.label} still runs {STEP_TIMEOUT:g} s after WM_DELETE_WINDOW")
        self.check(code == 0, f"{program.label} exited with {code} after its window was closed\n"
                              f"{program.log()}")
        self.d.wait_for(f"{program.label}'s window to go",
                        lambda: self.d.find_window(program, "Convert!") is None)
        self.ok(f"{program.label}: closing the window ended the program with exit code 0")

    # 5. On a screen too small for the window at the user's font, the window takes a smaller font:
    # it is all on the screen, centred, and fills most of the screen's width or height. Without a
    # window manager the frame is the client area, so the window's corner is the frame's.
    def on_a_small_screen(self, label, qt_settings):
        program = self.d.launch(label, [], qt_settings=qt_settings)
        window, (x, y, w, h) = self.d.wait_for_window(program, "Convert!")
        program.window = window
        screen_width, screen_height = self.d.size
        where = f"{label}: the {w}x{h} window at +{x}+{y} on the {screen_width}x{screen_height} screen"
        self.check(x >= 0 and y >= 0 and x + w <= screen_width and y + h <= screen_height,
                   f"{where} is not all on it")
        self.check(abs(x - (screen_width - w) / 2) <= CENTRE_TOLERANCE
                   and abs(y - (screen_height - h) / 2) <= CENTRE_TOLERANCE, f"{where} is not centred")
        self.check(w >= 0.85 * screen_width or h >= 0.85 * screen_height,
                   f"{where} fills less of it than the largest font that fits would")
        self.ok(f"{where}: all on it, centred")
        self.close(program)

    def run(self):
        first = self.open_window("first copy", IGNORED_ARGUMENTS)
        self.identity(first)
        self.input_error(first)

        second = self.open_window("second copy", [])
        # Typed at once into the new window, without a click.
        self.convert(second, "10", direction_tabs=1, click=False)  # to hexadecimal
        self.typing_after_page_change(second)
        self.convert(first, "255", direction_tabs=0)  # to binary

        # Each history holds its own line, once, and nothing of the other copy nor of the error.
        self.wait_for_history(first, "255 ----> 11111111\n")
        self.ok("first copy: typing 255, choosing Binary and pressing Enter put "
                "'255 ----> 11111111' in its history, and nothing else")
        if self.d.native_x11:
            self.copy_stays(first, "255 ----> 11111111\n")
        self.wait_for_history(second, "10 ----> A\n")
        self.ok("second copy: 10 typed as soon as it opened, to Hexadecimal, put '10 ----> A' in "
                "its own history, and nothing else")

        if self.d.native_x11:  # after an input error
            self.copy_outlives_the_program(first, "255 ----> 11111111\n7 ----> 111\n")
        else:
            self.close(first)
        self.close(second)
        if self.d.async_errors:
            print("X errors seen (the test's own requests):\n  " + "\n  ".join(self.d.async_errors))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built radix-convert")
    parser.add_argument("--desktop-entry", required=True,
                        help="the desktop entry, whose StartupWMClass the window must carry")
    parser.add_argument("--artifacts",
                        help="folder for a screenshot and the logs when a check fails")
    options = parser.parse_args()
    if not script_start(options.program, options.artifacts):
        return 1
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("note: no D-Bus session bus; run under dbus-run-session so nothing outlives the test")

    desktop = new_desktop(options.program, options.artifacts, "radix-realwindow-")
    work_dir = desktop.work_dir
    desktop.startup_wm_class = desktop_entry_key(options.desktop_entry, "StartupWMClass")
    test = RealWindowTest(desktop)
    small = []
    for size, _, _ in SMALL_SCREENS:
        small.append(Desktop(work_dir, options.artifacts, size=size))
        small[-1].program = desktop.program

    def body():
        desktop.start()
        test.run()
        desktop.close()
        for screen, (_, label, settings) in zip(small, SMALL_SCREENS):
            screen.start()
            test.d = screen
            test.on_a_small_screen(label, settings)
            screen.close()

    def clean_up():
        desktop.close()
        for screen in small:
            screen.close()

    return run_and_report(body, test.passed, work_dir,
                          on_failure=lambda: diagnose(test.d, options.artifacts),
                          clean_up=clean_up)


def script_start(program, artifacts):
    """The first steps of each real-window script: SIGTERM ends it through its clean-up, the
    program must be an executable, and what an earlier failed run left among the artifacts is
    removed, as it would only mislead. Returns whether the script can go on (if not, says why)."""
    signal.signal(signal.SIGTERM, stop_on_sigterm)
    if not os.access(program, os.X_OK):
        print(f"FAIL: {program} is not an executable")
        return False
    if artifacts:
        remove_artifacts(artifacts)
    return True


def new_desktop(program, artifacts, prefix):
    """A desktop, not yet started, for the program, in a new work folder named with the prefix."""
    desktop = Desktop(tempfile.mkdtemp(prefix=prefix), artifacts)
    desktop.program = os.path.abspath(program)
    return desktop


def run_and_report(body, passed, work_dir, *, on_failure, clean_up, skip=None):
    """Runs a test's body and ends with the "N passed, N failed (T s)" line; returns the exit code.

    Any exception from body fails the test, and then on_failure tells what was going on. clean_up
    always runs, after it, and an exception of its own fails the test too; work_dir goes last.
    skip, a pair (exception class, exit code), is how a test that cannot run here says so.
    """
    skipped, skip_code = skip or ((), None)
    started = time.monotonic()
    failed = False
    try:
        body()
    except skipped as e:
        print(f"SKIP: {e}")
        return skip_code
    except Failure as e:
        failed = True
        print(f"FAIL: {e}")
    except Exception:  # an X or D-Bus error or a bug of the test's own: a failure, with its trace
        failed = True
        print("FAIL: unexpected error")
        traceback.print_exc(file=sys.stdout)
    finally:
        if failed:
            on_failure()
        try:
            clean_up()
        except Exception as e:  # what is left behind, such as an installed package, is a failure
            failed = True
            print(f"FAIL: {e}")
        shutil.rmtree(work_dir, ignore_errors=True)
    print(f"{len(passed)} passed, {1 if failed else 0} failed "
          f"({time.monotonic() - started:.1f} s)")
    return 1 if failed else 0


def desktop_entry_key(path, key):
    """The value of a key of the entry's [Desktop Entry] group, or None when it has none."""
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.partition("=")[0].strip() == key:
                return line.partition("=")[2].strip()
    return None


def remove_artifacts(artifacts):
    if not os.path.isdir(artifacts):
        return
    for name in os.listdir(artifacts):
        if name == FAILURE_SCREENSHOT or name.endswith(LOG_SUFFIX):
            os.remove(os.path.join(artifacts, name))


def diagnose(desktop, artifacts):
    if desktop.display is not None:
        try:
            print("top-level windows:\n" + desktop.describe())
        except Exception as e:
            print(f"(could not list windows: {e})")
    for program in desktop.programs:
        state = program.process.poll()
        print(f"{program.label} (pid {program.pid}): "
              f"{'running' if state is None else f'exited with {state}'}; its output:\n"
              f"{program.log() or '  (none)'}")
    if not artifacts:
        return
    os.makedirs(artifacts, exist_ok=True)
    for name in os.listdir(desktop.work_dir):
        if name.endswith(LOG_SUFFIX):
            shutil.copy(os.path.join(desktop.work_dir, name), artifacts)
    if desktop.display is not None:
        try:
            path = os.path.join(artifacts, FAILURE_SCREENSHOT)
            desktop.screenshot(path)
            print(f"screenshot: {path}")
        except Exception as e:
            print(f"(no screenshot: {e})")


if __name__ == "__main__":
    sys.exit(main())
