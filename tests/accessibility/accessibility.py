#!/usr/bin/python3
"""Runs the built radix-convert on Xvfb and uses it as a screen reader does, through AT-SPI.

The test starts its own Xvfb (tests/realwindow/realwindow.py, used as a library) and its own
accessibility bus (at-spi-bus-launcher), turns accessibility on as a desktop does for a screen
reader (org.a11y.Status.IsEnabled), launches the program and reads and drives it through pyatspi
alone: what the window, its pages and its controls are called, what the "Bit Width" groups say
after a conversion, what was announced and which events told of it, which part of the history a screen reader is told
is newly selected, that edits asked for by a client keep the boxes' rules, that each press is one
command, that reading by word and sentence at any offset answers, each call within a limit, and
that the program still answers, and takes keys, after a client's edit of 67 million characters.

Run it inside its own D-Bus session (dbus-run-session), with the system python3 (pyatspi and
GObject introspection are Debian packages: at-spi2-core, python3-pyatspi).
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (found through the path set just above)
from realwindow import STEP_TIMEOUT, Failure  # noqa: E402

import gi  # noqa: E402

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PAGES = ["From Decimal", "From Binary", "From Hexadecimal"]
INPUTS = ["Decimal input", "Binary input", "Hexadecimal input"]
# Each page's two direction buttons.
DIRECTIONS = [["Binary", "Hexadecimal"], ["Decimal", "Hexadecimal"], ["Decimal", "Binary"]]
WIDTHS = ["Byte (8bit)", "Word (16bit)", "Dword (32bit)", "Qword (64bit)"]
HISTORY_TOLD = ("object:text-changed:insert", "History")
# How long any one call of the test's may wait for the program's answer: one that hangs fails.
CALL_LIMIT_MS = 5000
INT_MAX = 2**31 - 1
# Before Qt 6.8 a screen reader speaks each result as the history's told selection grows.
SELECTION_TOLD = ("object:text-selection-changed", "History")


class AccessibilityBus:
    """The accessibility bus of the test's own D-Bus session, with accessibility turned on."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.launcher = None

    def start(self):
        if not os.access(BUS_LAUNCHER, os.X_OK):
            raise Failure(f"no {BUS_LAUNCHER} (Debian package at-spi2-core)")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise Failure("no D-Bus session bus; run the test under dbus-run-session")
        # Settings in memory and files under the test's folder: the test leaves nothing behind.
        env = dict(os.environ, GSETTINGS_BACKEND="memory", XDG_CONFIG_HOME=self.work_dir,
                   XDG_RUNTIME_DIR=self.work_dir)
        log = open(os.path.join(self.work_dir, "at-spi-bus" + realwindow.LOG_SUFFIX), "wb")
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                         stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT,
                                         preexec_fn=realwindow.end_with_the_test)
        log.close()
        self.session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        wait_for("the accessibility bus launcher on the session bus", self._launcher_ready)
        # What a desktop sets for a screen reader; Qt reads it as the program starts.
        self.session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                               "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                                             GLib.Variant("b", True))),
                               None, Gio.DBusCallFlags.NONE, -1, None)

    def _launcher_ready(self):
        reply = self.session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "NameHasOwner",
                                       GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                       Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    def close(self):
        realwindow.stop_process(self.launcher)


def wait_for(what, probe, timeout=STEP_TIMEOUT):
    """As the real-window test waits, delivering pyatspi's events meanwhile."""
    return realwindow.wait_for(what, probe, timeout, pause=lambda: pump_events(0.05))


def pump_events(seconds):
    """Lets pyatspi deliver the events that have come in, for about the given time."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def settle(quiet=0.1, timeout=STEP_TIMEOUT):
    """Delivers pyatspi's events until none has come in for `quiet` seconds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    last = time.monotonic()
    while time.monotonic() - last < quiet and time.monotonic() < deadline:
        if context.pending():
            context.iteration(False)
            last = time.monotonic()
        else:
            time.sleep(0.01)


def answered(what, call, *arguments):
    """The call's answer, as a tuple; a call that has none within CALL_LIMIT_MS fails."""
    try:
        return tuple(call(*arguments))
    except GLib.GError as error:
        raise Failure(f"{what} had no answer within {CALL_LIMIT_MS} ms: {error.message}")


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


class AccessibilityTest(realwindow.RealWindowTest):
    """The real-window test's desktop and reporting; its own steps, through AT-SPI alone."""

    def __init__(self, desktop):
        super().__init__(desktop)
        self.events = []

    # --- finding things --------------------------------------------------------------------
    def application(self, program):
        def found():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == program.pid:
                    return app
            return None
        return wait_for("the program on the accessibility bus", found)

    def find_all(self, root, role, name=None):
        return [a for a in descendants(root)
                if a.getRole() == role and (name is None or a.name == name)]

    def find(self, root, role, name):
        found = self.find_all(root, role, name)
        self.check(len(found) == 1, f"expected one {pyatspi.Role(role)} named {name!r}, "
                                    f"found {len(found)}")
        return found[0]

    def page(self, name):
        return self.find(self.frame, pyatspi.ROLE_PANEL, name)

    def history(self, page):
        return self.find(self.page(page), pyatspi.ROLE_TEXT, "History")

    @staticmethod
    def text_of(accessible):
        return accessible.queryText().getText(0, -1)

    @staticmethod
    def do(accessible, *names):
        action = accessible.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() in names:
                action.doAction(i)
                return
        raise Failure(f"{accessible.name!r} has none of the actions {names}")

    def record(self, event):
        # A showing change tells whether the object came into view or left it.
        kind = event.type if event.type != "object:state-changed:showing" or event.detail1 \
            else "object:state-changed:hidden"
        # An announcement (Qt 6.8 on) carries its message; the source is the window.
        try:
            name = event.any_data if kind == "object:announcement" else event.source.name
            self.events.append((kind, name, event.source.getRole()))
        except GLib.GError:
            pass  # told as it went away, as the error box's objects are when it closes

    def announced(self):
        """What was announced: from Qt 6.8 as announcements, before as notifications shown."""
        return [e[1] for e in self.events if e[0] == "object:announcement" or
                (e[0] == "object:state-changed:showing" and e[2] == pyatspi.ROLE_NOTIFICATION)]

    # --- the checks ------------------------------------------------------------------------
    def names(self, program):
        app = self.application(program)
        frames = [child for child in app if child is not None]
        self.check([(f.getRole(), f.name) for f in frames] == [(pyatspi.ROLE_FRAME, "Convert!")],
                   f"the program's top level should be one frame 'Convert!': "
                   f"{[(f.getRoleName(), f.name) for f in frames]}")
        self.frame = frames[0]
        tabs = self.find_all(self.frame, pyatspi.ROLE_PAGE_TAB)
        self.check([t.name for t in tabs] == PAGES, f"the tabs: {[t.name for t in tabs]}")
        for name in PAGES:
            self.find(self.page(name), pyatspi.ROLE_PANEL, "Bit Width")
        self.ok("the window is a frame named 'Convert!'; its pages are panels named after their "
                "tabs, each holding its 'Bit Width' group")

        focusable = [a for a in descendants(self.frame)
                     if a.getState().contains(pyatspi.STATE_FOCUSABLE)]
        unnamed = [f"{a.getRoleName()} in {a.parent.getRoleName()} {a.parent.name!r}"
                   for a in focusable if not a.name]
        self.check(not unnamed, f"focusable but unnamed: {unnamed}")
        # On each page its input, directions, history and width indicators; the tab strip,
        # named after the page it shows, its tabs and its scroll buttons; and the button.
        expected = [PAGES[0]] + PAGES + ["Scroll Left", "Scroll Right", "Convert!"]
        for page_input, directions in zip(INPUTS, DIRECTIONS):
            expected += [page_input, *directions, "History", *WIDTHS]
        names = sorted(a.name for a in focusable)
        self.check(names == sorted(expected),
                   f"the focusable objects are named {names}, not {sorted(expected)}")
        self.ok(f"the {len(focusable)} focusable objects have the names of the window's controls")

    def convert(self, direction, number):
        """On the first page, types the number into the input, checks a direction and presses
        Convert!, all as a client: EditableText, then the buttons' own actions."""
        page = self.page(PAGES[0])
        box = self.find(page, pyatspi.ROLE_TEXT, INPUTS[0])
        box.queryEditableText().setTextContents(number)
        wait_for(f"{number!r} in {box.name}", lambda: self.text_of(box) == number)
        self.do(self.find(page, pyatspi.ROLE_RADIO_BUTTON, direction), "toggle", "press")
        self.do(self.find(self.frame, pyatspi.ROLE_PUSH_BUTTON, "Convert!"), "press")

    def command_told(self, announced):
        """Waits until a history has told of the command's new line and the command's
        announcements have come, the last things a command tells. Then lets stragglers come in."""
        wait_for("the history's new line told",
                 lambda: any(e[:2] == HISTORY_TOLD for e in self.events))
        wait_for(f"the announcements {announced}", lambda: self.announced()[:len(announced)]
                 == announced)
        settle()

    def results_announced(self):
        """Whether each result is announced: from Qt 6.8, where Qt has an announcement event.
        Before, a screen reader speaks the history's newly selected line."""
        major, minor = (int(part) for part in self.frame.getApplication()
                        .get_toolkit_version().split(".")[:2])
        return (major, minor) >= (6, 8)

    def width(self, program):
        for kind in ("object:property-change:accessible-description",
                     "object:state-changed:showing", "object:announcement", HISTORY_TOLD[0],
                     SELECTION_TOLD[0]):
            pyatspi.Registry.registerEventListener(self.record, kind)
        history = self.history("From Decimal")
        results = self.results_announced()
        self.convert("Binary", "300")
        line = "300 ----> 100101100\n"
        wait_for("the first history line", lambda: self.text_of(history) == line)
        first = ["300 is 100101100 in binary"] * results + ["Bit Width: Word (16bit)"]
        self.command_told(first)
        groups = [self.find(self.page(p), pyatspi.ROLE_PANEL, "Bit Width") for p in PAGES]
        described = [g.description for g in groups]
        self.check(described == ["Word (16bit)"] * 3,
                   f"after 300, the 'Bit Width' groups are described as {described}")
        told = [e for e in self.events
                if e == ("object:property-change:accessible-description", "Bit Width",
                         pyatspi.ROLE_PANEL)]
        self.check(len(told) == 3, f"description changes told: {self.events}")
        self.check(self.announced() == first, f"announcements: {self.events}")
        self.check(any(e[:2] == SELECTION_TOLD for e in self.events),
                   f"the history told no selection change: {self.events}")
        self.ok("after converting 300 the three 'Bit Width' groups are described as "
                f"'Word (16bit)', with an event each, and {first} was announced")

        # The same width again is no news: described still, not announced again.
        self.events.clear()
        self.convert("Binary", "3005")
        lines = line + "3005 ----> 101110111101\n"
        wait_for("the second history line", lambda: self.text_of(history) == lines)
        second = ["3005 is 101110111101 in binary"] * results
        self.command_told(second)
        self.check(self.announced() == second,
                   f"not {second} alone, an unchanged width was announced: {self.events}")
        self.check([g.description for g in groups] == ["Word (16bit)"] * 3,
                   f"descriptions after 3005: {[g.description for g in groups]}")
        self.check(not [e for e in self.events if e[0] == told[0][0]],
                   f"an unchanged description was told as changed: {self.events}")
        self.check(any(e[:2] == SELECTION_TOLD for e in self.events),
                   f"the history told no selection change: {self.events}")
        self.ok(f"3005, again 16 bit, is described as before, told as no change, and its width "
                f"not announced (announced: {second}); each command's selection change is told")
        return history, lines

    def told_selection(self, history, lines):
        text = history.queryText()
        start, end = text.getSelection(0)
        self.check((start, end) == (0, len(lines)),
                   f"after two commands from the start, the told selection is {start}-{end}, "
                   f"not the whole {len(lines)} characters")
        # The user places the caret in the history; the next command's line alone is new.
        text.setCaretOffset(3)
        wait_for("the caret at 3", lambda: text.caretOffset == 3 and text.getNSelections() == 0)
        self.convert("Hexadecimal", "70000")
        line = "70000 ----> 11170\n"
        wait_for("the third history line", lambda: self.text_of(history) == lines + line)
        start, end = text.getSelection(0)
        selected = text.getText(start, end)
        self.check(selected == line, f"after the caret was moved, the next command's told "
                                     f"selection is {selected!r} ({start}-{end}), not {line!r}")
        self.ok("the told selection grows by each command's line; once the caret was moved, "
                "the next command's selection is its line alone")
        return lines + line

    def refused_edits(self, lines):
        for page in PAGES:
            history = self.history(page)
            editable = history.queryEditableText()
            editable.insertText(0, "X", 1)
            editable.deleteText(0, 5)
            editable.setTextContents("")
            # Each call returns once the program has taken or refused the edit.
            self.check(self.text_of(history) == lines,
                       f"{page}: a client changed the read-only history: {self.text_of(history)!r}")
            self.check(history.getState().contains(pyatspi.STATE_READ_ONLY),
                       f"{page}: the history is not told as read-only")
        self.ok("insertText, deleteText and setTextContents leave every history box unchanged")

        hexadecimal = self.find(self.page("From Hexadecimal"), pyatspi.ROLE_TEXT,
                                "Hexadecimal input")
        editable = hexadecimal.queryEditableText()
        editable.setTextContents("ff")
        wait_for("FF in the hexadecimal input", lambda: self.text_of(hexadecimal) == "FF")
        editable.insertText(0, "0x", 2)
        wait_for("0XFF in the hexadecimal input", lambda: self.text_of(hexadecimal) == "0XFF")
        editable.deleteText(0, 2)
        wait_for("FF again", lambda: self.text_of(hexadecimal) == "FF")
        self.ok("the hexadecimal input takes a client's 'ff' as 'FF' and an inserted '0x' as "
                "'0X'; deleting works there")

    def reading(self, history, lines):
        """What a screen reader's reading keys ask of the history: the line at, after and
        before an offset, and the word after one, as Qt's own text boxes answer."""
        text = history.queryText()
        first, second = lines.split("\n")[0] + "\n", lines.split("\n")[1] + "\n"
        asked = [
            ("line at 2", text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_LINE_START),
             (first, 0, len(first))),
            ("line after 2", text.getTextAfterOffset(2, pyatspi.TEXT_BOUNDARY_LINE_START),
             (second, len(first), len(first + second))),
            ("line before the second", text.getTextBeforeOffset(
                len(first) + 3, pyatspi.TEXT_BOUNDARY_LINE_START), (first, 0, len(first))),
            ("word after 0", text.getTextAfterOffset(0, pyatspi.TEXT_BOUNDARY_WORD_START),
             (" ----> ", 3, 10)),
            ("word after the arrow", text.getTextAfterOffset(5, pyatspi.TEXT_BOUNDARY_WORD_START),
             ("100101100", 10, 19)),
        ]
        wrong = [f"{what}: {tuple(got)!r}, not {expected!r}" for what, got, expected in asked
                 if tuple(got) != expected]
        self.check(not wrong, "the history reads wrongly:\n  " + "\n  ".join(wrong))
        self.ok("over AT-SPI the history's line at, after and before an offset and the word "
                "after one are the right ones")

    def reading_every_offset(self):
        """A screen reader reading by word and sentence, in every box, at every offset from -1
        (the end, by AT-SPI's rule) to past the end: each call answered within CALL_LIMIT_MS,
        within the text. One that never returns fails here, and leaves the program frozen."""
        inputs = ["12345", "-101", "FF. 1A."]
        for page, page_input, number in zip(PAGES, INPUTS, inputs):
            box = self.find(self.page(page), pyatspi.ROLE_TEXT, page_input)
            box.queryEditableText().setTextContents(number)
            wait_for(f"{number!r} in {page_input}", lambda: self.text_of(box) == number)
        decimal = self.find(self.page(PAGES[0]), pyatspi.ROLE_TEXT, INPUTS[0]).queryText()
        last_word = answered(f"{INPUTS[0]}: the word at 5", decimal.getTextAtOffset, 5,
                             pyatspi.TEXT_BOUNDARY_WORD_START)
        self.check(last_word == ("12345", 0, 5), f"the word at the end of '12345' is {last_word}")
        boundaries = [pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END,
                      pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_SENTENCE_END]
        asked = 0
        for page in PAGES:
            for name in (INPUTS[PAGES.index(page)], "History"):
                text = self.find(self.page(page), pyatspi.ROLE_TEXT, name).queryText()
                whole = text.getText(0, -1)
                for offset in range(-1, len(whole) + 2):
                    for boundary in boundaries:
                        for call in (text.getTextAtOffset, text.getTextBeforeOffset,
                                     text.getTextAfterOffset):
                            where = f"{page}, {name}: {call.__name__}({offset}, {boundary})"
                            unit, start, end = answered(where, call, offset, boundary)
                            asked += 1
                            # Qt tells nothing before the first unit as (-1, 0).
                            none = unit == "" and start == -1 and end <= 0
                            self.check(none or (0 <= start <= end <= len(whole)
                                                and unit == whole[start:end]),
                                       f"{where}: {(unit, start, end)} in {whole!r}")
        self.ok(f"{asked} word and sentence calls, at every offset of every box from -1 to past "
                f"the end, each answered within {CALL_LIMIT_MS} ms, within the text; the word at "
                f"the end of '12345' is {last_word}")

    def extreme_offsets(self):
        """Offsets at the ends of int: answered, no overflow (the sanitized build stops at one).
        A range far beyond the text, which Qt's adaptor asks for offset by offset, gives the
        text's own characters' box."""
        history = self.history(PAGES[0]).queryText()
        length = history.characterCount
        for offset in (INT_MAX, INT_MAX - 1, -INT_MAX - 1, -2):
            extents = tuple(history.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS))
            self.check(extents[2:] == (0, 0), f"character {offset} has extents {extents}")
            self.check(tuple(history.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_WORD_START))
                       == ("", -1, -1), f"a word at {offset}")
        whole = tuple(history.getRangeExtents(0, length, pyatspi.DESKTOP_COORDS))
        started = time.monotonic()
        beyond = tuple(history.getRangeExtents(-1_000_000, length + 1_000_000,
                                               pyatspi.DESKTOP_COORDS))
        took = time.monotonic() - started
        self.check(beyond == whole and whole[2] > 0,
                   f"the range beyond the text has extents {beyond}, the text {whole}")
        self.ok(f"characters at the ends of int have no extents; the range from -1,000,000 to "
                f"1,000,000 past the end has the text's {whole}, answered in {took:.3f} s")

    def rapid_presses(self):
        """Ten inputs each pressed in turn, as a client sends them at once or 50 ms apart: ten
        commands each, as ten clicks or ten Enters are."""
        self.do(self.find(self.frame, pyatspi.ROLE_PAGE_TAB, PAGES[0]), "press")
        page = self.page(PAGES[0])
        box = self.find(page, pyatspi.ROLE_TEXT, INPUTS[0]).queryEditableText()
        history = self.history(PAGES[0])
        convert = self.find(self.frame, pyatspi.ROLE_PUSH_BUTTON, "Convert!")
        for gap in (0, 0.05):
            wait_for("the first page", lambda: self.window_state()[0] == [PAGES[0]])
            self.do(self.find(page, pyatspi.ROLE_RADIO_BUTTON, "Binary"), "toggle", "press")
            before = self.text_of(history)
            lines = ""
            for number in range(10):
                box.setTextContents(str(number))
                self.do(convert, "press")
                lines += f"{number} ----> {number:b}\n"
                time.sleep(gap)
            wait_for(f"ten lines, {gap * 1000:.0f} ms apart",
                     lambda: self.text_of(history) == before + lines, timeout=2)
            pump_events(0.3)  # Qt's own press clicked 100 ms later
            self.check(self.text_of(history) == before + lines,
                       f"{self.text_of(history)[len(before):]!r}, not {lines!r}")
        self.ok("ten set-text-then-press pairs, at once or 50 ms apart, gave ten history lines "
                "each time")

    def huge_edit(self, program):
        """A client's edit of more than libdbus's 63 MiB limit on received messages: the program
        stores it, answers the next calls, and keys still reach the window."""
        box = self.find(self.page(PAGES[0]), pyatspi.ROLE_TEXT, INPUTS[0])
        size = 67_000_000
        pyatspi.setTimeout(60_000, 60_000)
        stored = box.queryEditableText().setTextContents("1" * size)
        pyatspi.setTimeout(CALL_LIMIT_MS, CALL_LIMIT_MS)
        # pyatspi tells a call without an answer as a length of 0.
        length = box.queryText().characterCount
        self.check(stored and length == size, f"after an edit of {size:,} characters, the client "
                                              f"was told {stored}, and then a length of {length:,}")
        # Cleared by the client, as laying out so long a line for the caret takes seconds.
        pyatspi.setTimeout(60_000, 60_000)
        cleared = box.queryEditableText().setTextContents("")
        pyatspi.setTimeout(CALL_LIMIT_MS, CALL_LIMIT_MS)
        self.check(cleared, "the client's clearing was refused")
        self.d.activate(program.window)
        self.d.click(program.window, realwindow.DECIMAL_INPUT)
        self.d.type_text("7")
        wait_for("the typed 7 in the input", lambda: self.text_of(box) == "7")
        self.ok(f"after a client's edit of {size:,} characters the program answered the next "
                f"calls, and keys still reached the window")

    def error_box(self):
        """While the input-error box is open, a client can neither edit the window nor run a
        command: what a keyboard or mouse user cannot do behind the box."""
        page = self.page(PAGES[0])
        box = self.find(page, pyatspi.ROLE_TEXT, INPUTS[0])
        history = self.history(PAGES[0])
        before = self.text_of(history)
        box.queryEditableText().setTextContents("12z")
        wait_for("'12z' in the input", lambda: self.text_of(box) == "12z")
        convert = self.find(self.frame, pyatspi.ROLE_PUSH_BUTTON, "Convert!")
        self.do(convert, "press")

        def opened():
            return [w for w in self.application_of_frame() if w is not None
                    and w.name == "Input Error"]
        error = wait_for("the input-error box", opened)[0]
        shown = self.window_state()
        box.queryEditableText().setTextContents("255")
        self.do(convert, "press")
        self.other_page_and_direction()
        pump_events(0.5)  # before Qt's own press clicked, 100 ms later
        self.check(self.text_of(box) == "12z",
                   f"a client changed the input behind the error box: {self.text_of(box)!r}")
        self.check(self.text_of(history) == before,
                   f"a command ran behind the error box: {self.text_of(history)!r}")
        self.check(self.window_state() == shown, "behind the error box a client changed the "
                                                 f"window from {shown} to {self.window_state()}")
        self.do(self.find(error, pyatspi.ROLE_PUSH_BUTTON, "OK"), "press")
        wait_for("the box to close", lambda: not opened())
        pump_events(0.3)
        self.check(self.text_of(history) == before, "a command ran once the box closed: "
                                                    f"{self.text_of(history)!r}")
        self.check(self.window_state() == shown,
                   f"once the box closed the window was {self.window_state()}, not {shown}")
        self.ok("behind the open error box a client's new input, press of 'Convert!', toggled "
                "direction and chosen page were refused; no command ran")
        # The same client actions, once the box is closed, are served.
        self.other_page_and_direction()
        wait_for("the client's direction and page", lambda: self.window_state() != shown)
        self.ok(f"with the box closed the same actions were served: {self.window_state()}")

    def window_state(self):
        """The page shown and each page's checked directions, as a client reads them."""
        tabs = self.find_all(self.frame, pyatspi.ROLE_PAGE_TAB)
        shown = [t.name for t in tabs if t.getState().contains(pyatspi.STATE_FOCUSED)
                 or t.getState().contains(pyatspi.STATE_SELECTED)]
        checked = [b.name for page in PAGES
                   for b in self.find_all(self.page(page), pyatspi.ROLE_RADIO_BUTTON)
                   if b.name not in WIDTHS and b.getState().contains(pyatspi.STATE_CHECKED)]
        return shown, checked

    def other_page_and_direction(self):
        """As a client: toggles the first page's unchecked direction, then chooses the second
        page by pressing its tab and, where Qt offers selection on the tab list (Qt 6.5 on),
        the third by selecting its tab."""
        first = self.page(PAGES[0])
        unchecked = [b for b in self.find_all(first, pyatspi.ROLE_RADIO_BUTTON)
                     if b.name in DIRECTIONS[0] and not b.getState().contains(pyatspi.STATE_CHECKED)]
        self.do(unchecked[0], "toggle", "press")
        self.do(self.find(self.frame, pyatspi.ROLE_PAGE_TAB, PAGES[1]), "press")
        tab_list = self.find(self.frame, pyatspi.ROLE_PAGE_TAB_LIST, None)
        try:
            selection = tab_list.querySelection()
        except NotImplementedError:
            return
        tabs = [child.name for child in tab_list]
        selection.selectChild(tabs.index(PAGES[2]))

    def application_of_frame(self):
        return self.frame.getApplication()

    def run(self):
        program = self.d.launch("program", [])
        program.window, _ = self.d.wait_for_window(program, "Convert!")
        self.names(program)
        # Before the test listens for text changes: a client's own libdbus stops reading while it
        # holds the 67 MB event the edit is told by, and waits for the edit's answer behind it.
        self.huge_edit(program)
        history, lines = self.width(program)
        lines = self.told_selection(history, lines)
        self.reading(history, lines)
        self.refused_edits(lines)
        self.error_box()
        pyatspi.setTimeout(CALL_LIMIT_MS, CALL_LIMIT_MS)
        self.rapid_presses()
        self.extreme_offsets()
        self.reading_every_offset()
        # Its accessible objects (before Qt 6.8 the announcement among them) go with the window.
        self.close(program)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built radix-convert")
    parser.add_argument("--artifacts", help="folder for a screenshot and the logs when a check "
                                            "fails")
    options = parser.parse_args()
    if not realwindow.script_start(options.program, options.artifacts):
        return 1
    desktop = realwindow.new_desktop(options.program, options.artifacts, "radix-accessibility-")
    work_dir = desktop.work_dir
    bus = AccessibilityBus(work_dir)
    test = AccessibilityTest(desktop)

    def body():
        desktop.start()
        bus.start()
        global pyatspi
        import pyatspi  # connects to the accessibility bus as it loads
        test.run()

    def clean_up():
        desktop.close()
        bus.close()

    return realwindow.run_and_report(
        body, test.passed, work_dir,
        on_failure=lambda: realwindow.diagnose(desktop, options.artifacts), clean_up=clean_up)


if __name__ == "__main__":
    sys.exit(main())
