#!/usr/bin/python3
"""Installs the built Debian package, runs its autopkgtest on it, and purges the package again.

autopkgtest with its null back end, this machine, installs the package with apt as a user would
(as root, or through sudo when it asks for no password) and runs the package's own test,
debian/tests: the installed /usr/bin/radix-convert converts a number in a window on an Xvfb of its
own (tests/package/installed_program.py). Then the package is purged. Every file the package
installed must be gone afterwards, and so must every folder it created; the system's folders must
hold the same files as before the install (apt's and dpkg's own records aside).

This changes the machine's /usr for a few seconds, so the test leaves a machine alone where it
cannot: without root or password-less sudo, without autopkgtest, or where radix-convert is
already installed, it exits with SKIP_CODE and says why. One copy runs at a time on a machine
(a lock file), and the package is purged whatever happens once it is installed.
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
from realwindow import Failure  # noqa: E402

SKIP_CODE = 77  # CTest's SKIP_RETURN_CODE for this test
PACKAGE = "radix-convert"
LOCK_FILE = "/tmp/radix-convert-package-test.lock"
LOCK_TIMEOUT = 600.0  # seconds to wait for another copy of this test to finish
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=120", "-y"]
# Where installing and purging a package writes: the system's folders, whose file lists are
# compared. apt's and dpkg's own records change with every install; temporary folders and homes
# are no part of the system.
SYSTEM_FOLDERS = ("/etc", "/usr", "/var", "/opt", "/srv", "/boot")
# With them go the records that apt and dpkg have others keep: AppStream's catalogue, which
# apt-get update fetches beside the package lists, and man-db's index of the manual pages, which
# dpkg's trigger renews after each package with one.
RECORDS = ("/var/lib/dpkg", "/var/lib/apt", "/var/cache/apt", "/var/cache/debconf",
           "/var/log/apt", "/var/log/dpkg.log", "/var/log/alternatives.log", "/var/tmp",
           "/var/lib/swcatalog", "/var/lib/app-info", "/var/cache/swcatalog", "/var/cache/app-info",
           "/var/cache/man")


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


def system_files():
    """Every path in the system's folders and at the top of /, apt's and dpkg's records aside."""
    paths = {os.path.join("/", name) for name in os.listdir("/")}
    for top in SYSTEM_FOLDERS:
        for folder, subfolders, files in os.walk(top):
            subfolders[:] = [name for name in subfolders
                             if os.path.join(folder, name) not in RECORDS]
            paths.update(os.path.join(folder, name) for name in subfolders + files)
    return {path for path in paths if path not in RECORDS}


def others_apt_would_install(deb):
    """Packages other than ours that installing the file would add or change (a dry run)."""
    plan = run(["apt-get", "-s", "--no-install-recommends", "install", deb], "apt-get's dry run")
    changed = [line.split()[1] for line in plan.splitlines() if line.startswith(("Inst ", "Remv "))]
    return [name for name in changed if name != PACKAGE]


class PackageTest:
    def __init__(self, deb, changes, root, work_dir):
        self.deb = deb
        self.changes = changes
        self.root = root
        self.work_dir = work_dir
        self.passed = []

    def ok(self, what):
        self.passed.append(what)
        print(f"ok {len(self.passed)} - {what}", flush=True)

    def autopkgtest(self):
        """autopkgtest installs the package on this machine and runs debian/tests on it."""
        output = os.path.join(self.work_dir, "autopkgtest")
        # autopkgtest ships no compiled Python: run as root, it would write its own.
        result = subprocess.run(self.root + ["env", "PYTHONDONTWRITEBYTECODE=1", "autopkgtest",
                                             "--output-dir", output, self.changes, "--", "null"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        summary = self.read_as_root(os.path.join(output, "summary"))
        if result.returncode != 0:
            raise Failure(f"autopkgtest failed ({result.returncode}):\n{result.stdout}"
                          f"{result.stderr[-4000:]}")
        status = package_status()
        if status != "install ok installed":
            raise Failure(f"after autopkgtest, dpkg says {status!r}")
        self.ok(f"autopkgtest installed {os.path.basename(self.deb)} and passed: "
                + "; ".join(summary.split("\n")))

    def read_as_root(self, path):
        result = subprocess.run(self.root + ["cat", path], capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else f"(no {path})"

    def remove_work_dir(self):
        # autopkgtest, run as root, left its output there.
        subprocess.run(self.root + ["rm", "-rf", os.path.join(self.work_dir, "autopkgtest")])

    def purge(self, installed_paths, existing_before):
        if not is_absent(package_status()):  # apt knows no package that was never installed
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

    def compare_system_files(self, before):
        after = system_files()
        added, removed = sorted(after - before), sorted(before - after)
        if added or removed:
            raise Failure("the system's folders hold other files than before the install:\n"
                          + "".join(f"  new: {path}\n" for path in added)
                          + "".join(f"  gone: {path}\n" for path in removed))
        self.ok(f"the system's folders hold the same {len(after)} files as before the install")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deb", required=True, help="the built package file")
    parser.add_argument("--changes", required=True,
                        help="the build's .changes file, which names the source and the packages")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, realwindow.stop_on_sigterm)  # so that the purge still runs
    deb, changes = os.path.abspath(options.deb), os.path.abspath(options.changes)
    for path in (deb, changes):
        if not os.path.isfile(path):
            print(f"FAIL: no file {path}")
            return 1

    work_dir = tempfile.mkdtemp(prefix="radix-package-")
    test = PackageTest(deb, changes, None, work_dir)
    installed = False
    installed_paths = existing_before = files_before = None

    def body():
        nonlocal installed, installed_paths, existing_before, files_before
        test.root = as_root_prefix()
        if not shutil.which("autopkgtest"):
            raise Skip("the package's test runs through autopkgtest, which is not installed "
                       "(Debian: autopkgtest)")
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
        files_before = system_files()
        installed = True  # from here on, purge whatever happens
        test.autopkgtest()
        installed_paths |= {line for line in run(["dpkg", "-L", PACKAGE], "dpkg -L").splitlines()
                            if line and line != "/."}
        if installed_paths != paths:
            raise Failure(f"dpkg -L lists other paths than the package file holds: "
                          f"{sorted(installed_paths ^ paths)}")

    def clean_up():
        try:
            if installed:
                test.purge(installed_paths, existing_before)
                test.compare_system_files(files_before)
        finally:
            test.remove_work_dir()

    return realwindow.run_and_report(body, test.passed, work_dir, on_failure=lambda: None,
                                     clean_up=clean_up, skip=(Skip, SKIP_CODE))


if __name__ == "__main__":
    sys.exit(main())
