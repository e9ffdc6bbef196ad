#!/usr/bin/python3
"""Installs the built Debian package, runs the installed program, and purges the package again.

The package is installed with apt-get as a user would install it (as root, or through sudo when
it asks for no password), /usr/bin/radix-convert is started on a test's own Xvfb until its window
maps and is then closed from its frame, and the package is purged. Every file the package
installed must be gone afterwards, and so must every folder it created.

This changes the machine's /usr for a few seconds, so the test leaves a machine alone where it
cannot: without root or password-less sudo, or where radix-convert is already installed, it
exits with SKIP_CODE and says why. One copy runs at a time on a machine (a lock file), and the
package is purged whatever happens once it is installed.

The X server and window-manager requests are those of the real-window test
(tests/realwindow/realwindow.py), used here as a library; run it inside dbus-run-session.
"""

import argparse
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (found through the path set just above)
from realwindow import Failure, RealWindowTest  # noqa: E402

SKIP_CODE = 77  # CTest's SKIP_RETURN_CODE for this test
PACKAGE = "radix-convert"
INSTALLED_PROGRAM = "/usr/bin/radix-convert"
LOCK_FILE = "/tmp/radix-convert-package-test.lock"
LOCK_TIMEOUT = 600.0  # seconds to wait for another copy of this test to finish
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=120", "-y"]


class Skip(Exception):
    pass


def as_root_prefix():
    """The command prefix that runs apt-get as root, or Skip when there is none."""
    if os.geteuid() == 0:
        return ["env", "DEBIAN_FRONTEND=noninteractive"]
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], stdin=subprocess.DEVNULL,
                                               capture_output=True).returncode == 0:
        return ["sudo", "-n", "env", "DEBIAN_FRONTEND=noninteractive"]
    raise Skip("installing a package needs root or password-less sudo, and this user has neither")


def take_machine_lock():
    """Holds the lock file for the rest of the process; waits while another copy holds it."""
    fd = os.open(LOCK_FILE, os.O_RDONLY | os.O_CREAT, 0o644)
    deadline = time.monotonic() + LOCK_TIMEOUT
    while True:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return fd
        except BlockingIOError:
            if time.monotonic() >= deadline:
                raise Failure(f"another copy of this test held {LOCK_FILE} for "
                              f"{LOCK_TIMEOUT:g} s")
            time.sleep(0.5)


def package_status():
    """dpkg's status of the package, e.g. 'install ok installed'; '' when dpkg does not know it."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True,
                            text=True)
    return result.stdout.strip() if result.returncode == 0 else ""


def is_absent(status):
    return status == "" or status.endswith(" not-installed")


def run(command, what):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure(f"{what} failed ({result.returncode}): {' '.join(command)}\n"
                      f"{result.stdout}{result.stderr}")
    return result.stdout


def package_paths(deb):
    """The absolute paths of every file and folder in the package."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True)
    with tempfile.TemporaryFile() as f:
        f.write(tar.stdout)
        f.seek(0)
        with tarfile.open(fileobj=f) as archive:
            return {os.path.normpath("/" + name) for name in archive.getnames()} - {"/"}


def others_apt_would_install(deb):
    """Packages other than ours that installing the file would add or change (a dry run)."""
    plan = run(["apt-get", "-s", "--no-install-recommends", "install", deb], "apt-get's dry run")
    changed = [line.split()[1] for line in plan.splitlines() if line.startswith(("Inst ", "Remv "))]
    return [name for name in changed if name != PACKAGE]


class PackageTest:
    def __init__(self, deb, root, desktop):
        self.deb = deb
        self.root = root
        self.d = desktop
        self.passed = []

    def ok(self, what):
        self.passed.append(what)
        print(f"ok {len(self.passed)} - {what}", flush=True)

    def install(self):
        run(self.root + APT + ["--no-install-recommends", "install", self.deb], "apt-get install")
        status = package_status()
        if status != "install ok installed":
            raise Failure(f"after apt-get install, dpkg says {status!r}")
        self.ok(f"apt-get installed {os.path.basename(self.deb)}")

    def run_installed_program(self):
        if not os.access(INSTALLED_PROGRAM, os.X_OK):
            raise Failure(f"{INSTALLED_PROGRAM} is not installed as an executable")
        self.d.start()
        self.d.program = INSTALLED_PROGRAM
        window_test = RealWindowTest(self.d)
        window_test.ok = self.ok  # one numbering for all the test's checks
        window_test.close(window_test.open_window(INSTALLED_PROGRAM, []))

    def purge(self, installed_paths, existing_before):
        run(self.root + APT + ["purge", PACKAGE], "apt-get purge")
        status = package_status()
        if not is_absent(status):
            raise Failure(f"after apt-get purge, dpkg says {status!r}")
        # Folders such as /usr/share/man/man1 that were there before stay; all else must go.
        left = sorted(path for path in installed_paths
                      if path not in existing_before and os.path.lexists(path))
        if left:
            raise Failure("apt-get purge left files of the package behind:\n  " + "\n  ".join(left))
        self.ok(f"apt-get purge removed it, and none of its {len(installed_paths)} paths is left")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deb", required=True, help="the built package file")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, realwindow.stop_on_sigterm)  # so that the purge still runs
    deb = os.path.abspath(options.deb)
    if not os.path.isfile(deb):
        print(f"FAIL: no package file {deb}")
        return 1

    work_dir = tempfile.mkdtemp(prefix="radix-package-")
    desktop = realwindow.Desktop(work_dir, None)
    test = PackageTest(deb, None, desktop)
    installed = False
    installed_paths = existing_before = None

    def body():
        nonlocal installed, installed_paths, existing_before
        test.root = as_root_prefix()
        take_machine_lock()
        status = package_status()
        if not is_absent(status):
            raise Skip(f"{PACKAGE} is already on this machine ({status}); the test installs and "
                       "purges it, so it leaves this one alone")
        others = others_apt_would_install(deb)
        if others:
            raise Failure("installing the package would also install or remove "
                          f"{', '.join(others)}; the test leaves other packages as they are")
        paths = package_paths(deb)
        existing_before = {path for path in paths if os.path.lexists(path)}
        installed_paths = set(paths)
        installed = True  # from here on, purge whatever happens
        test.install()
        installed_paths |= {line for line in run(["dpkg", "-L", PACKAGE], "dpkg -L").splitlines()
                            if line and line != "/."}
        if installed_paths != paths:
            raise Failure(f"dpkg -L lists other paths than the package file holds: "
                          f"{sorted(installed_paths ^ paths)}")
        test.run_installed_program()

    def diagnose():
        if desktop.display is not None:
            realwindow.diagnose(desktop, None)

    def clean_up():
        desktop.close()
        if installed:
            test.purge(installed_paths, existing_before)

    return realwindow.run_and_report(body, test.passed, work_dir, on_failure=diagnose,
                                     clean_up=clean_up, skip=(Skip, SKIP_CODE))


if __name__ == "__main__":
    sys.exit(main())
