#!/usr/bin/python3
"""The program started on X11 without a session bus to find: nothing it starts outlives it.

With no DBUS_SESSION_BUS_ADDRESS and no bus at $XDG_RUNTIME_DIR/bus, libdbus would have
dbus-launch start a bus that keeps running after the program and writes ~/.dbus/session-bus/.
Here the program runs on an Xvfb of its own with a new, empty home folder and runtime folder,
shows its window and is asked to close it. Afterwards no process may run with that home folder
in its environment, and the home folder must still be empty. Then with a bus listening at
$XDG_RUNTIME_DIR/bus, and again no address in the environment, the program must be connected to
that bus while its window is open: where a bus can be found, it is used. Last, with no session
bus but an accessibility bus named in the root window's AT_SPI_BUS property, as at-spi names it
for programs run as another user, the program must be connected to that bus.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
from realwindow import (STEP_TIMEOUT, Desktop, Failure, Program, end_with_the_test,  # noqa: E402
                        stop_process, wait_for)
from Xlib import Xatom  # noqa: E402

TITLE = "Convert!"


def launch(desktop, program, home, runtime, label):
    """The program with only what a session would give it, and no session bus address."""
    env = {"PATH": "/usr/bin:/bin", "DISPLAY": desktop.display_name, "HOME": home,
           "XDG_RUNTIME_DIR": runtime, "FONTCONFIG_FILE": desktop.fontconfig_file(),
           "LANG": "C.UTF-8"}
    # The sanitizer build's settings, as the test run gives them.
    env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
    log_path = os.path.join(desktop.work_dir, label + ".log")
    with open(log_path, "wb") as log:
        process = subprocess.Popen([program], env=env, cwd=desktop.work_dir,
                                   stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=end_with_the_test)
    started = Program(process, log_path, label)
    desktop.programs.append(started)
    return started


def close_and_wait(desktop, started):
    window, _ = desktop.wait_for_window(started, TITLE)
    # Long enough for the accessibility bridge, which looks for the bus as the window shows.
    time.sleep(1.0)
    desktop.request_close(window)
    try:
        status = started.process.wait(timeout=STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"still running {STEP_TIMEOUT:g} s after WM_DELETE_WINDOW")
    if status != 0:
        raise Failure(f"exited with status {status}\n{started.log()}")


def processes_with_home(home):
    """(pid, command line) of every process whose environment gives home as HOME."""
    marker = b"HOME=" + os.fsencode(home) + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours to read
        if marker in environ or environ.startswith(marker[:-1] + b"\0"):
            found.append((int(entry), command))
    return found


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(where, name), folder)
                  for where, folders, files in os.walk(folder) for name in files + folders)


def without_a_bus(desktop, program, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=work)
    os.chmod(runtime, 0o700)
    started = launch(desktop, program, home, runtime, "no-bus")
    close_and_wait(desktop, started)
    for line in started.log().splitlines():
        print(f"# it said: {line}")
    time.sleep(0.5)  # a daemon that forked off would be running by now
    left = processes_with_home(home)
    written = files_under(home)
    for pid, _ in left:  # the test leaves nothing behind either
        try:
            os.kill(pid, 9)
        except OSError:
            pass
    faults = []
    if left:
        faults.append("processes outlive it: " + "; ".join(f"{pid} {cmd}" for pid, cmd in left))
    if written:
        faults.append(f"its home folder is no longer empty: {written}")
    return faults


class TestBus:
    """A dbus-daemon of the test's own, listening at a socket in folder."""

    def __init__(self, folder):
        self.socket = os.path.join(folder, "bus")
        self.address = "unix:path=" + self.socket
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + self.address],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_the_test)
        wait_for(f"the test's bus at {self.socket}", lambda: os.path.exists(self.socket))

    def connection_of(self, pid):
        """The unique name of the process's connection to the bus, or None."""
        for name in (n for n in bus_call(self.address, "ListNames").split() if n.startswith(":")):
            reply = bus_call(self.address, "GetConnectionUnixProcessID", f"string:{name}")
            if reply.split()[-1:] == [str(pid)]:
                return name
        return None

    def stop(self):
        stop_process(self.daemon)


def with_a_bus_at_the_runtime_folder(desktop, program, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=work)
    os.chmod(runtime, 0o700)
    bus = TestBus(runtime)
    try:
        started = launch(desktop, program, home, runtime, "bus-in-runtime-folder")
        desktop.wait_for_window(started, TITLE)
        name = wait_for("the program on the bus at $XDG_RUNTIME_DIR/bus",
                        lambda: bus.connection_of(started.pid))
        print(f"# the program is {name} on the bus at $XDG_RUNTIME_DIR/bus")
        close_and_wait(desktop, started)
    finally:
        bus.stop()
    return []


def with_the_accessibility_bus_on_the_display(desktop, program, work):
    """No session bus, but at-spi names its bus on the root window, as for a program run as
    another user: the program's accessibility bridge connects to it."""
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=work)
    os.chmod(runtime, 0o700)
    bus = TestBus(tempfile.mkdtemp(prefix="a11y-", dir=work))
    property_name = desktop.atom("AT_SPI_BUS")
    desktop.root.change_property(property_name, Xatom.STRING, 8, bus.address.encode())
    desktop.display.sync()
    try:
        started = launch(desktop, program, home, runtime, "accessibility-bus-on-display")
        desktop.wait_for_window(started, TITLE)
        name = wait_for("the program on the accessibility bus the root window names",
                        lambda: bus.connection_of(started.pid))
        print(f"# the program is {name} on the accessibility bus the root window names")
        close_and_wait(desktop, started)
    finally:
        desktop.root.delete_property(property_name)
        desktop.display.sync()
        bus.stop()
    left = processes_with_home(home)
    return [f"processes outlive it: {left}"] if left else []


def bus_call(address, method, *arguments):
    result = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply=literal",
                             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus." + method, *arguments],
                            capture_output=True, text=True, timeout=STEP_TIMEOUT)
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "dbus-daemon", "dbus-send", "dbus-launch")
               if not shutil.which(tool)]
    if missing:
        print(f"SKIP: needs {', '.join(missing)} (Debian: xvfb, dbus-daemon, dbus-bin, dbus-x11)")
        return 77
    failures = 0
    with tempfile.TemporaryDirectory(prefix="radix-session-bus-") as work:
        desktop = Desktop(work, work)
        try:
            desktop.start()
            for name, case in (("no session bus", without_a_bus),
                               ("a bus at $XDG_RUNTIME_DIR/bus", with_a_bus_at_the_runtime_folder),
                               ("no session bus, the accessibility bus named on the display",
                                with_the_accessibility_bus_on_the_display)):
                desktop.program = options.program
                try:
                    faults = case(desktop, options.program, work)
                except Failure as e:
                    faults = [str(e)]
                for fault in faults:
                    print(f"not ok - {name}: {fault}")
                if not faults:
                    print(f"ok - {name}")
                failures += bool(faults)
        except Failure as e:
            print(f"FAIL: {e}")
            failures += 1
        finally:
            desktop.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
