#!/usr/bin/python3
"""Runs the screen reader Orca against the built radix-convert and checks what it speaks.

The test starts its own Xvfb and accessibility bus (as tests/accessibility/accessibility.py does),
then Orca with preferences of its own and no speech server, and the program. It uses the window
with the keyboard as a blind user does, Orca echoing the keys as on a desktop, and reads Orca's
transcript: the "SPEECH OUTPUT" lines of its debug output, each utterance as it is sent to speech,
and the points where Orca interrupts speech, each with its time. The test plays them as a speech
server does: utterances queue and each takes the time its text takes to say; an interruption stops
the one being said and drops those queued. After each Convert command the listener must hear its
result once, and then the new width when it changed, with nothing cutting them off; an input-error
box's message must be heard in full, once, whether Return or an assistive client's press opened
it. Moving into the history must say its newest line, and entering a "To..." group its title once.

Orca writes its debug output through a buffered file: the test hands it a pseudo-terminal, for
which Python writes each line at once. Run it inside its own D-Bus session (dbus-run-session),
with the system python3. Without Orca (Debian package orca) it is skipped.
"""

import argparse
import collections
import json
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (found through the path set just above)
from realwindow import STEP_TIMEOUT, Failure  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility import AccessibilityBus  # noqa: E402

SKIPPED = 77
ORCA_START_TIMEOUT = 30.0  # seconds; its first start compiles nothing but loads much
QUIET = 0.5  # seconds without a new utterance after which a command's speech is taken as over
# Characters a second: faster than Orca's default voice speaks (espeak-ng at 175 words a minute,
# about 15), so that any cut the test finds is one a listener hears.
SPEAKING_RATE = 20.0
# Orca's own debug lines: each starts with a time stamp; a line of a multi-line text goes on
# indented below it.
RECORD_START = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - ")
CONTINUATION = " " * 18
# "SPEECH OUTPUT: 'text'", then the voice (Orca 43 writes it right after the quote, Orca 48
# after a space, each as a dictionary) and, for a voice other than the default, its name.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?(?:\{.*\})?\s*\Z", re.DOTALL)
# Orca 43 to 51 stop speech through their presentation interrupt, which logs this; Orca 43 also
# stops it for a braille display's keys, which the test has none of.
INTERRUPT = "Interrupting presentation"


class Skip(Exception):
    pass


class Utterance(collections.namedtuple("Utterance", "kind text at")):
    """What Orca sent to speech ("speech", its text) or an interruption ("interrupt", ""), at a
    time in seconds of Orca's clock."""


def record_time(stamp):
    """The seconds since midnight of a debug line's time stamp, in local time as Orca writes it."""
    hours, minutes, seconds = stamp.groups()
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def clock_now():
    """Now on the clock of Orca's time stamps."""
    now = time.time()
    local = time.localtime(now)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + now % 1


class Transcript:
    """What Orca sends to speech, read from its debug output as it is written."""

    def __init__(self, copy_path):
        self.master, self.slave = pty.openpty()
        self.copy = open(copy_path, "w", encoding="utf-8")
        self.lock = threading.Lock()
        self.utterances = []
        self.last_change = time.monotonic()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    @property
    def terminal(self):
        return os.ttyname(self.slave)

    def _read(self):
        pending = None  # (time, text) of the record being read
        buffered = b""
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                # A record is over when the next begins or when Orca has written nothing more.
                if pending is not None:
                    self._add(*pending)
                    pending = None
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:  # the terminal was closed
                break
            if not data:
                break
            buffered += data
            *lines, buffered = buffered.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                self.copy.write(line + "\n")
                if stamp := RECORD_START.match(line):
                    if pending is not None:
                        self._add(*pending)
                    pending = (record_time(stamp), line[stamp.end():])
                elif pending is not None:
                    pending = (pending[0], pending[1] + "\n" + line.removeprefix(CONTINUATION))
            self.copy.flush()
        if pending is not None:
            self._add(*pending)

    def _add(self, at, record):
        speech = SPEECH.match(record)
        with self.lock:
            if speech:
                self.utterances.append(Utterance("speech", speech.group(1).strip(), at))
            elif INTERRUPT in record:
                self.utterances.append(Utterance("interrupt", "", at))
            else:
                return
            self.last_change = time.monotonic()

    def mark(self):
        with self.lock:
            return len(self.utterances)

    def since(self, mark):
        with self.lock:
            return list(self.utterances[mark:])

    def played(self, mark):
        """The utterances since the mark, each with whether speech cut it off."""
        with self.lock:
            said = Speaking(self.utterances)
            return list(zip(self.utterances, said.cut))[mark:]

    def wait_for(self, what, mark, probe, timeout=STEP_TIMEOUT):
        """Waits until probe(utterances since mark) is true; returns those utterances."""
        def probed():
            heard = self.since(mark)
            return heard if probe(heard) else None
        try:
            return realwindow.wait_for(what, probed, timeout)
        except Failure as e:
            raise Failure(f"{e}; Orca said: {self.since(mark)}")

    def wait_for_quiet(self, mark, timeout=STEP_TIMEOUT):
        """Waits until Orca has sent nothing new for QUIET seconds and, as a listener who hears
        it out, until all it sent has been said; returns what it sent since the mark."""
        def quiet():
            with self.lock:
                if time.monotonic() - self.last_change < QUIET:
                    return False
                said = Speaking(self.utterances)
            return said.done_at <= clock_now()
        realwindow.wait_for("Orca to fall quiet and its speech to be said", quiet, timeout)
        return self.since(mark)

    def close(self):
        os.close(self.slave)
        self.thread.join(timeout=STEP_TIMEOUT)
        os.close(self.master)
        self.copy.close()


class Speaking:
    """The utterances played as a speech server plays them: each waits for the one before it and
    takes its text's time at SPEAKING_RATE; an interruption stops the one being said and drops
    those queued. cut[i] tells whether utterance i was not said in full."""

    def __init__(self, heard):
        self.done_at = 0.0  # when the last utterance not dropped is said
        self.cut = []
        ends = []
        for utterance in heard:
            if utterance.kind == "interrupt":
                for i, end in enumerate(ends):
                    if end > utterance.at:
                        self.cut[i] = True
                self.done_at = min(self.done_at, utterance.at)
            else:
                begins = max(utterance.at, self.done_at)
                self.done_at = begins + len(utterance.text) / SPEAKING_RATE
            ends.append(self.done_at if utterance.kind == "speech" else 0.0)
            self.cut.append(False)


def spoken(heard):
    return [utterance.text for utterance in heard if utterance.kind == "speech"]


def described(played):
    """The played utterances as a failure tells them."""
    return ["(interrupted)" if utterance.kind == "interrupt"
            else utterance.text + (" (cut off)" if cut else "") for utterance, cut in played]


def other_orcas():
    """Orca runs once a user: the ids of the user's Orca processes, as Orca itself finds them."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            owner = os.stat(f"/proc/{pid}").st_uid
        except OSError:
            continue  # ended meanwhile
        if name == "orca" and owner == os.getuid():
            found.append(int(pid))
    return found


class Orca:
    """Orca with preferences of its own in the test's folder: no speech server (it then only
    writes what it would say) and the messages in English."""

    def __init__(self, program, work_dir):
        self.program = program
        self.work_dir = work_dir
        self.process = None
        self.transcript = None

    def start(self, display_name):
        others = other_orcas()
        if others:
            raise Skip(f"Orca already runs for this user (pid {', '.join(map(str, others))}), "
                       f"and Orca allows one a user")
        prefs = os.path.join(self.work_dir, "orca")
        os.makedirs(prefs)
        no_speech_server = {"speechServerFactory": ""}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump({"general": no_speech_server,
                       "profiles": {"default": dict(no_speech_server,
                                                    profile=["Default", "default"])},
                       "keybindings": {}, "pronunciations": {}}, f)
        self.transcript = Transcript(os.path.join(self.work_dir, "orca" + realwindow.LOG_SUFFIX))
        # Orca 51 keeps its settings in GSettings, here in memory and so at their defaults: its
        # speech-dispatcher client, finding no daemon, is kept from starting one.
        env = dict(os.environ, DISPLAY=display_name, LC_ALL="C.UTF-8", LANGUAGE="",
                   GSETTINGS_BACKEND="memory", HOME=self.work_dir,
                   XDG_CONFIG_HOME=self.work_dir, XDG_DATA_HOME=self.work_dir,
                   XDG_RUNTIME_DIR=self.work_dir, SPEECHD_CMD=shutil.which("false") or "false")
        self.output = os.path.join(self.work_dir, "orca-output" + realwindow.LOG_SUFFIX)
        with open(self.output, "wb") as log:
            self.process = subprocess.Popen(
                [self.program, "--user-prefs", prefs, "--debug-file", self.transcript.terminal],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=realwindow.end_with_the_test)

        def started():
            if self.process.poll() is not None:
                raise Failure(f"Orca ended with {self.process.returncode}:\n"
                              + realwindow.Desktop._read(self.output))
            return spoken(self.transcript.since(0))
        # Orca greets the user once it listens.
        realwindow.wait_for("Orca to start speaking", started, ORCA_START_TIMEOUT)

    def close(self):
        # Orca has nothing to save; asked to end, it may take long to shut its parts down.
        realwindow.stop_process(self.process, timeout=2)
        if self.transcript is not None:
            self.transcript.close()


class ScreenReaderTest(realwindow.RealWindowTest):
    def __init__(self, desktop, orca):
        super().__init__(desktop)
        self.orca = orca

    @property
    def transcript(self):
        return self.orca.transcript

    def said(self, what, mark, pattern):
        """Waits until Orca has said something matching the pattern since the mark."""
        found = re.compile(pattern)
        return self.transcript.wait_for(what, mark, lambda heard: any(
            found.search(text) for text in spoken(heard)))

    def open_window(self):
        mark = self.transcript.mark()
        program = self.d.launch("program", [])
        program.window, _ = self.d.wait_for_window(program, "Convert!")
        self.d.activate(program.window)
        # The window opens with the focus in its decimal input, and Orca says both as it comes up.
        # Both are waited for from before it came: a click on the input, already focused, says
        # nothing, so whatever came between the two would be missed.
        self.said("Orca to speak the window", mark, r"Convert!")
        self.said("Orca to speak the decimal input", mark, r"Decimal input")
        self.d.click(program.window, realwindow.DECIMAL_INPUT)
        self.ok("Orca speaks the window 'Convert!' and its decimal input, which has the focus")
        return program

    def choose(self, direction, *keys, newest=None):
        """From the input, Tab goes to the history, then into the "To..." group onto its checked
        button or else its first, Binary; the keys move on and space checks the button. The
        history is said with its newest line, when it has one, and the group's title once. Orca
        has spoken the button and fallen quiet before anything else is pressed."""
        mark = self.transcript.mark()
        self.d.press("Tab")
        self.said("Orca to speak the history", mark, r"History")
        self.transcript.wait_for_quiet(mark)
        heard = " ".join(spoken(self.transcript.since(mark)))
        if newest is not None:
            self.check(newest in heard, f"the history was said without its newest line "
                                        f"{newest!r}: {heard!r}")
            self.ok(f"the history is said with its newest line: {heard!r}")
        mark = self.transcript.mark()
        self.d.press("Tab")
        self.said("Orca to speak the group", mark, r"To\.\.\.")
        self.transcript.wait_for_quiet(mark)
        heard = " ".join(spoken(self.transcript.since(mark)))
        titles = heard.count("To...")
        self.check(titles == 1, f"the group's title was said {titles} times: {heard!r}")
        self.ok(f"the group is said with its title once: {heard!r}")
        for key in keys + ("space",):
            self.d.press(key)
        self.said(f"Orca to speak the button {direction}", mark, rf"\b{direction}\b")
        self.transcript.wait_for_quiet(mark)

    def command(self, number, output, width):
        """Presses Return, which runs Convert!, and checks what the listener hears of it: the
        result once, then the width if it changed, and nothing cut off."""
        result = re.compile(rf"(?<!\w){re.escape(number)}(?!\w).*(?<!\w){re.escape(output)}(?!\w)",
                            re.DOTALL | re.IGNORECASE)
        mark = self.transcript.mark()
        self.d.press("Return")

        def told(heard):
            texts = spoken(heard)
            return (any(result.search(t) for t in texts)
                    and (width is None or any(width in t for t in texts)))
        self.transcript.wait_for(f"Orca to speak {number} -> {output}", mark, told)
        self.transcript.wait_for_quiet(mark)
        played = self.transcript.played(mark)
        texts = described(played)
        results = [i for i, (utterance, _) in enumerate(played)
                   if utterance.kind == "speech" and result.search(utterance.text)]
        self.check(len(results) == 1, f"the result {number} -> {output} was spoken "
                                      f"{len(results)} times, not once: {texts}")
        self.check(not played[results[0]][1], f"the result was cut off: {texts}")
        widths = [i for i, (utterance, _) in enumerate(played) if "Bit Width" in utterance.text]
        if width is None:
            self.check(not widths, f"an unchanged width was spoken: {texts}")
            self.ok(f"{number}: Orca speaks {texts[results[0]]!r} once, and no width, since "
                    f"it did not change")
            return
        self.check(len(widths) == 1 and width in texts[widths[0]] and widths[0] > results[0]
                   and not played[widths[0]][1],
                   f"after the result, {width!r} should be spoken once: {texts}")
        self.ok(f"{number}: Orca speaks {texts[results[0]]!r} once, then {width!r}")

    def error_box(self, program, how, open_box):
        """An input error: Orca reads the box's title and then its whole message, once, and
        nothing cuts the message off before it is said in full."""
        mark = self.transcript.mark()
        open_box()
        self.d.wait_for_window(program, "Input Error")
        message = self.message_of_error_box(program)
        words = re.findall(r"\w+", message)
        # The title first; Orca 48 reads the OK button between it and the message.
        in_order = re.compile(r"\bInput\W+Error\b.*" + r"\W+".join(map(re.escape, words)),
                              re.IGNORECASE | re.DOTALL)
        self.transcript.wait_for("Orca to read the error box in full", mark,
                                 lambda heard: in_order.search(" ".join(spoken(heard))))
        self.transcript.wait_for_quiet(mark)
        played = [(utterance, cut) for utterance, cut in self.transcript.played(mark)
                  if utterance.kind == "speech"]
        heard = " ".join(utterance.text for utterance, _ in played)
        readings = list(re.finditer(r"\W+".join(map(re.escape, words)), heard, re.IGNORECASE))
        texts = described(self.transcript.played(mark))
        self.check(len(readings) == 1, f"Orca read the message {len(readings)} times: {texts}")
        # The utterances that carry the message, by where each stands in the text heard.
        start = 0
        for utterance, cut in played:
            end = start + len(utterance.text)
            if start < readings[0].end() and end > readings[0].start():
                self.check(not cut, f"the message was cut off: {texts}")
            start = end + 1
        self.ok(f"{how}: Orca reads the error box in full, once, and nothing cuts off its "
                f"message: {texts}")
        mark = self.transcript.mark()
        self.d.press("Return")
        self.d.wait_for("the error box to close",
                        lambda: self.d.find_window(program, "Input Error") is None)
        self.transcript.wait_for_quiet(mark)

    def press_convert(self, program):
        """Presses Convert! as an assistive client does, by its AT-SPI action."""
        import pyatspi  # connects to the accessibility bus as it loads

        def convert():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == program.pid:
                    return pyatspi.findDescendant(app, lambda a: a is not None and a.getRole()
                                                  == pyatspi.ROLE_PUSH_BUTTON
                                                  and a.name == "Convert!")
            return None
        action = realwindow.wait_for("Convert! over AT-SPI", convert).queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.check("Press" in names, f"Convert! has no Press action: {names}")
        action.doAction(names.index("Press"))

    def message_of_error_box(self, program):
        """The box's message as assistive clients read it."""
        import pyatspi  # connects to the accessibility bus as it loads

        def message():
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.get_process_id() != program.pid:
                    continue
                for window in app:
                    if window is not None and window.name == "Input Error":
                        labels = [a.name for a in pyatspi.findAllDescendants(
                            window, lambda a: a.getRole() == pyatspi.ROLE_LABEL) if a.name]
                        return max(labels, key=len) if labels else None
            return None
        return realwindow.wait_for("the error box's message over AT-SPI", message)

    def run(self):
        program = self.open_window()
        # Typed into the decimal input; the first direction button, Binary, checked; Convert!.
        self.d.type_text("300")
        self.choose("Binary")
        self.command("300", "100101100", "Bit Width: Word (16bit)")
        # Back into the input, a new number, the direction changed to Hexadecimal.
        self.d.press("Shift_L", "Tab")
        self.d.press("Shift_L", "Tab")
        self.d.press("Control_L", "a")
        self.d.type_text("70000")
        self.choose("Hexadecimal", "Right", newest="300 is 100101100 in binary")
        self.command("70000", "11170", "Bit Width: Dword (32bit)")
        # The same width again, Return pressed in the input itself.
        self.d.press("Shift_L", "Tab")
        self.d.press("Shift_L", "Tab")
        self.d.press("Control_L", "a")
        self.d.type_text("70001")
        self.command("70001", "11171", None)
        self.d.press("Control_L", "a")
        self.d.type_text("12z")
        self.error_box(program, "Return", lambda: self.d.press("Return"))
        self.error_box(program, "a client's press", lambda: self.press_convert(program))
        self.close(program)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built radix-convert")
    parser.add_argument("--orca", required=True, help="Orca's command, as CMake found it")
    parser.add_argument("--artifacts", help="folder for a screenshot and the logs, Orca's "
                                            "transcript among them, when a check fails")
    options = parser.parse_args()
    if not realwindow.script_start(options.program, options.artifacts):
        return 1
    if not os.access(options.orca, os.X_OK):
        print("SKIP: the screen reader Orca is not installed (Debian package orca)")
        return SKIPPED
    desktop = realwindow.new_desktop(options.program, options.artifacts, "radix-screenreader-")
    work_dir = desktop.work_dir
    bus = AccessibilityBus(work_dir)
    orca = Orca(options.orca, work_dir)
    test = ScreenReaderTest(desktop, orca)

    def body():
        desktop.start()
        bus.start()
        orca.start(desktop.display_name)
        test.run()

    def clean_up():
        orca.close()
        desktop.close()
        bus.close()

    return realwindow.run_and_report(
        body, test.passed, work_dir,
        on_failure=lambda: realwindow.diagnose(desktop, options.artifacts), clean_up=clean_up,
        skip=(Skip, SKIPPED))


if __name__ == "__main__":
    sys.exit(main())
