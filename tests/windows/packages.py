#!/usr/bin/python3
"""Checks what a Windows user receives, under Wine: the portable zip and the .msi installer.

zip: unpacked into a fresh folder, it holds the program with its version resource and icon, a Qt
of 6.8 or later with the modern Windows style, and every DLL that its files import and Windows
does not provide; with nothing on its search path but its own folder, the program opens its
window and closes with exit code 0.

msi: in a fresh Wine prefix, installed silently (msiexec /i ... /qn) over an installer of a lower
version, it replaces that version, puts the zip's files into Program Files\\Radix Convert, a
Start-menu shortcut and an entry among the installed programs (name, version, publisher, icon);
the lower version is then refused with its message; the installed program opens its window; and
uninstalling it (msiexec /x ... /qn) leaves no file and no registry entry behind.
Both packages carry the licences of what they ship (LICENCES).
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "realwindow"))
import check_exe  # noqa: E402 (found through the path set just above)
import realwindow  # noqa: E402
import winewindow  # noqa: E402
from realwindow import Failure  # noqa: E402

ERROR_INSTALL_FAILURE = 1603  # msiexec's exit code; a Unix exit status keeps its low byte
MSI_TIMEOUT = 120.0  # seconds one msiexec run may take
# Seconds the program may take to show its window the first time in a fresh prefix, where Wine
# still has to fill its caches; on a busy machine that took more than 10.
FIRST_START_TIMEOUT = 60.0
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# Where Windows Installer keeps what it knows of each product, its icon among it.
PRODUCTS_KEY = r"HKLM\Software\Classes\Installer\Products"
MINIMUM_QT = (6, 8)
SHIPPED = ["radix-convert.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
           "platforms/qwindows.dll", "styles/qmodernwindowsstyle.dll"]
# The licences of what is shipped, each with a line of its text: the program's; Qt's LGPL-3 with
# the GPL-3 it adds to, and where Qt's exact source is; the GCC runtime's exception; winpthreads'.
LICENCES = {"LICENSE.txt": "MIT License",
            "licences/Qt-LGPL-3.txt": "GNU LESSER GENERAL PUBLIC LICENSE",
            "licences/GPL-3.txt": "GNU GENERAL PUBLIC LICENSE",
            "licences/Qt-source.txt": "apt-get source qt6-base=",
            "licences/GCC-runtime-library-exception.txt": "GCC RUNTIME LIBRARY EXCEPTION",
            "licences/winpthreads.txt": "Files: mingw-w64-libraries/winpthreads/"}


def unpack(zip_path, folder):
    """Unpacks the zip into folder; returns the program's folder, the zip's one top folder."""
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        archive.extractall(folder)
    top = os.path.splitext(os.path.basename(zip_path))[0]
    strays = [name for name in names if not name.startswith(top + "/")]
    if strays:
        raise Failure(f"{zip_path}: entries outside its folder {top}/: {strays}")
    return os.path.join(folder, top)


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/")
                  for parent, _, names in os.walk(folder) for name in names)


def licences_missing(folder):
    """The licences of LICENCES that folder lacks, or that do not say what they should."""
    missing = []
    for name, line in LICENCES.items():
        try:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                if line not in f.read():
                    missing.append(f"{name} (no {line!r} in it)")
        except OSError:
            missing.append(name)
    return missing


def lower_version(version):
    """The version with its last non-zero part one less: 1.0.0 gives 0.0.0, 1.2.3 gives 1.2.2."""
    parts = [int(part) for part in version.split(".")]
    last = max(i for i, part in enumerate(parts) if part)
    parts[last] -= 1
    return ".".join(map(str, parts))


def packed_guid(guid):
    """A GUID as Windows Installer writes it in the registry's Installer keys."""
    hex_digits = guid.strip("{}").replace("-", "").upper()
    parts = [hex_digits[:8], hex_digits[8:12], hex_digits[12:16]]
    pairs = [hex_digits[i:i + 2] for i in range(16, 32, 2)]
    return "".join(part[::-1] for part in parts) + "".join(pair[::-1] for pair in pairs)


class WineSession:
    """A Wine prefix on the test's desktop: runs Windows commands and reads what they left."""

    def __init__(self, desktop):
        self.d = desktop
        self.drive_c = os.path.join(desktop.prefix, "drive_c")

    def run(self, arguments, timeout=MSI_TIMEOUT):
        return subprocess.run([self.d.program] + arguments, env=self.d.wine_environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors="replace", timeout=timeout)

    def linux_path(self, windows_path):
        if not re.match(r"^[A-Za-z]:\\", windows_path):
            raise Failure(f"not a Windows path: {windows_path!r}")
        if windows_path[0].upper() != "C":
            raise Failure(f"{windows_path!r} is not on drive C:")
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    def windows_imports(self):
        """The names, in lower case, of the DLLs that Wine provides as Windows' own."""
        system = os.path.join(self.drive_c, "windows", "system32")
        return {name.lower() for name in os.listdir(system)}

    def keys_below(self, key):
        """{key: {value name: data}} for every key below key."""
        result = self.run(["reg", "query", key, "/s"], timeout=realwindow.STEP_TIMEOUT)
        entries, key = {}, None
        for line in result.stdout.splitlines():
            if line.upper().startswith("HKEY_"):
                key = line.strip()
                entries[key] = {}
            elif key and line.startswith("    "):
                fields = re.split(r"\s{4}", line.strip(), maxsplit=2)
                if len(fields) == 3:
                    entries[key][fields[0]] = fields[2]
        return entries

    def saved_registry(self):
        """The prefix's registry files as Wine saves them when its server ends."""
        wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
        subprocess.run([wineserver, "-w"], env=self.d.wine_environment(), timeout=MSI_TIMEOUT)
        text = ""
        for name in ("system.reg", "user.reg", "userdef.reg"):
            with open(os.path.join(self.d.prefix, name), encoding="utf-8",
                      errors="replace") as f:
                text += f.read()
        return text


class PackagesTest(winewindow.WineWindowTest):
    def __init__(self, desktop, options, work_dir):
        super().__init__(desktop, None)
        self.options = options
        self.work_dir = work_dir
        self.wine = WineSession(desktop)

    def opened_and_closed(self, label):
        program = self.d.launch(label, [])

        def shown():
            if program.process.poll() is not None:
                raise Failure(f"{label} exited with {program.process.returncode}\n"
                              f"{program.log()}")
            return self.d.find_window(program, "Convert!")

        program.window, (x, y, w, h) = realwindow.wait_for(f"{label}'s window", shown,
                                                           timeout=FIRST_START_TIMEOUT)
        self.ok(f"{label}: opened its window, {w}x{h}")
        self.icon(program)
        self.close(program)


class ZipTest(PackagesTest):
    def run(self):
        folder = unpack(self.options.zip, tempfile.mkdtemp(prefix="zip-", dir=self.work_dir))
        files = files_below(folder)
        missing = [name for name in SHIPPED if name not in files]
        self.check(not missing, f"the zip lacks {missing}; it holds {files}")
        self.ok(f"the zip holds {len(files)} files: {' '.join(files)}")

        pe = check_exe.read(os.path.join(folder, "Qt6Core.dll"))
        numbers, _ = check_exe.version_numbers(pe)
        self.check(numbers[:2] >= MINIMUM_QT, f"its Qt6Core.dll is Qt {numbers}, older than 6.8")
        qt = '.'.join(map(str, numbers[:3]))
        self.ok(f"its Qt6Core.dll is Qt {qt}")
        missing = licences_missing(folder)
        self.check(not missing, f"the zip lacks the licences {missing}")
        with open(os.path.join(folder, "licences", "Qt-source.txt"), encoding="utf-8") as f:
            note = f.read()
        self.check(note.startswith(f"Qt {qt} ") and "-DFEATURE_" in note,
                   f"licences/Qt-source.txt is not the note of Qt {qt} and its options:\n{note}")
        self.ok(f"it holds the licences {' '.join(LICENCES)}; the note of Qt {qt}'s source says: "
                f"{note.splitlines()[1]}")

        program = check_exe.read(os.path.join(folder, "radix-convert.exe"))
        check_exe.check_icon(program, self.options.ico)
        check_exe.check_version(program, self.options.version, self.options.product)
        self.ok("its stripped radix-convert.exe keeps its icon and version resource")

        self.every_import_found(folder, files)
        self.d.wine_arguments = [os.path.join(folder, "radix-convert.exe")]
        self.opened_and_closed("zipped program")

    def every_import_found(self, folder, files):
        shipped = {os.path.basename(name).lower() for name in files}
        windows = self.wine.windows_imports()
        for name in files:
            if not name.endswith((".exe", ".dll")):
                continue
            pe = check_exe.read(os.path.join(folder, name))
            imports = [entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT]
            lost = [dll for dll in imports if dll not in shipped and dll not in windows
                    and not dll.startswith(("api-ms-", "ext-ms-"))]
            self.check(not lost, f"{name} imports {lost}, which neither the zip nor Windows has")
        self.ok("every DLL its files import is in the zip or is Windows' own")


class MsiTest(PackagesTest):
    def run(self):
        product = self.options.product
        install_dir = os.path.join(self.wine.drive_c, "Program Files", product)
        # A per-machine install's Start menu is the one of all users; Wine resolves the
        # installer's ProgramMenuFolder to the user's own even then, so either one counts.
        menu = os.path.join("Microsoft", "Windows", "Start Menu", "Programs", product + ".lnk")
        shortcuts = [os.path.join(self.wine.drive_c, "ProgramData", menu),
                     os.path.join(glob.escape(self.wine.drive_c), "users", "*", "AppData",
                                  "Roaming", menu)]
        before = set(files_below(self.wine.drive_c))
        older_version = lower_version(self.options.version)
        older = self.make_older(older_version)

        self.install(older, "the lower version")
        self.check(self.entry()["DisplayVersion"] == older_version,
                   f"the lower version's entry says {self.entry()}")
        self.install(self.options.msi, "this version")
        entry = self.entry()  # one entry only: the lower version was replaced, not joined
        want = {"DisplayName": product, "DisplayVersion": self.options.version,
                "Publisher": self.options.vendor}
        wrong = {k: entry.get(k) for k, v in want.items() if entry.get(k) != v}
        self.check(not wrong, f"the installed-programs entry has {wrong}, want {want}")
        self.ok(f"it replaced {older_version}; its entry among the installed programs: "
                f"{', '.join(f'{k} {v!r}' for k, v in sorted(entry.items()) if k in want)}")
        # The installed-programs list shows the icon that Windows Installer keeps for the product.
        products = [values for values in self.wine.keys_below(PRODUCTS_KEY).values()
                    if values.get("ProductName") == product]
        self.check(len(products) == 1, f"Windows Installer knows {products}")
        icon = products[0].get("ProductIcon", "")
        self.check(icon and os.path.isfile(self.wine.linux_path(icon)),
                   f"the product's icon {icon!r} is missing")
        with open(self.wine.linux_path(icon), "rb") as f, open(self.options.ico, "rb") as g:
            self.check(f.read() == g.read(), f"the product's icon {icon} is not the program icon")
        self.ok(f"its icon there is the program icon: {icon}")

        zipped = files_below(unpack(self.options.zip, tempfile.mkdtemp(dir=self.work_dir)))
        installed = files_below(install_dir)
        self.check(installed == zipped, f"installed {installed}, the zip holds {zipped}")
        self.ok(f"the {len(installed)} files of the zip are in C:\\Program Files\\{product}")
        missing = licences_missing(install_dir)
        self.check(not missing, f"the install lacks the licences {missing}")
        self.ok(f"among them the licences {' '.join(LICENCES)}")
        try:  # Wine writes it a moment after msiexec has ended
            found = self.d.wait_for("the Start-menu shortcut", lambda: [
                path for pattern in shortcuts for path in glob.glob(pattern)])
        except Failure:
            raise Failure(f"no Start-menu shortcut: none of {shortcuts}")
        with open(found[0], "rb") as f:
            link = f.read()
        target = "radix-convert.exe"
        self.check(target.encode() in link or target.encode("utf-16-le") in link,
                   f"the shortcut {found[0]} does not name {target}")
        self.ok(f"Start-menu shortcut to {target}: {os.path.relpath(found[0], self.wine.drive_c)}")

        self.refused(older, older_version)
        self.d.wine_arguments = [os.path.join(install_dir, "radix-convert.exe")]
        self.opened_and_closed("installed program")

        self.msiexec("/x", self.options.msi, "uninstalling")
        left = sorted(set(files_below(self.wine.drive_c)) - before)
        self.check(not left, f"uninstalling left files behind: {left}")
        self.check(not os.path.exists(install_dir), f"uninstalling left {install_dir}")
        registry = self.wine.saved_registry()
        traces = [text for text in (product, packed_guid(self.options.upgrade_code))
                  if text.lower() in registry.lower()]
        self.check(not traces, f"uninstalling left {traces} in the registry")
        self.ok("uninstalling removed every file, the licences among them, the shortcut and the "
                "registry entries")

    def make_older(self, version):
        stage = unpack(self.options.zip, tempfile.mkdtemp(prefix="older-", dir=self.work_dir))
        msi = os.path.join(self.work_dir, f"older-{version}.msi")
        subprocess.run(["cmake", f"-DRADIX_CPACK_CONFIG={self.options.cpack_config}",
                        f"-DCPACK_TEMPORARY_DIRECTORY={stage}", f"-DRADIX_VERSION={version}",
                        f"-DRADIX_MSI={msi}", "-P", self.options.msi_script],
                       check=True, stdout=subprocess.DEVNULL, timeout=MSI_TIMEOUT)
        return msi

    def msiexec(self, action, msi, what, expect_success=True):
        log = os.path.join(self.work_dir, os.path.basename(msi) + action.strip("/") + ".log")
        result = self.wine.run(["msiexec", action, msi, "/qn", "/l*v", log])
        try:
            with open(log, "rb") as f:
                raw = f.read()
        except OSError:
            raw = b""
        text = raw.decode("utf-16" if raw.startswith(b"\xff\xfe") else "utf-8", "replace")
        if expect_success:
            self.check(result.returncode == 0,
                       f"{what}: msiexec {action} exited with {result.returncode}\n"
                       f"{result.stderr}\n{text[-3000:]}")
        return result.returncode, text

    def install(self, msi, what):
        self.msiexec("/i", msi, f"installing {what}")
        self.ok(f"installed {what} silently: msiexec /i {os.path.basename(msi)} /qn")

    def entry(self):
        ours = [values for values in self.wine.keys_below(UNINSTALL_KEY).values()
                if values.get("DisplayName") == self.options.product]
        self.check(len(ours) == 1, f"{len(ours)} entries among the installed programs: {ours}")
        return ours[0]

    def refused(self, older, older_version):
        """The lower version over this one fails its launch condition, whose message Windows
        shows; Wine's msiexec logs no such message, so the message is read from the installer."""
        code, _ = self.msiexec("/i", older, "the downgrade", expect_success=False)
        self.check(code == ERROR_INSTALL_FAILURE & 0xFF,
                   f"installing {older_version} over {self.options.version}: exit code {code}, "
                   f"want {ERROR_INSTALL_FAILURE} (seen as {ERROR_INSTALL_FAILURE & 0xFF})")
        self.check(self.entry()["DisplayVersion"] == self.options.version,
                   "the refused downgrade changed the installed version")
        conditions = subprocess.run(["msiinfo", "export", older, "LaunchCondition"], check=True,
                                    capture_output=True, text=True).stdout
        message = f"A newer version of {self.options.product} is already installed."
        self.check(any(line.startswith("NOT WIX_DOWNGRADE_DETECTED\t") and message in line
                       for line in conditions.splitlines()),
                   f"no launch condition that refuses a downgrade with {message!r}:\n{conditions}")
        self.ok(f"{older_version} over {self.options.version} was refused (exit code "
                f"{ERROR_INSTALL_FAILURE}), by the launch condition that says {message!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["zip", "msi"])
    parser.add_argument("--zip", required=True, help="the portable zip")
    parser.add_argument("--msi", help="the installer (msi)")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of this test (made anew)")
    parser.add_argument("--ico", required=True, help="the program icon, resources/radix-convert.ico")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--product", required=True, help="the product name")
    parser.add_argument("--vendor", help="the publisher the installer names")
    parser.add_argument("--upgrade-code", help="the installer's upgrade code")
    parser.add_argument("--cpack-config", help="the build's CPackConfig.cmake")
    parser.add_argument("--msi-script", help="packaging/windows/msi.cmake")
    parser.add_argument("--artifacts", help="folder for a screenshot and logs when a check fails")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, realwindow.stop_on_sigterm)

    prefix = os.path.abspath(options.prefix)
    shutil.rmtree(prefix, ignore_errors=True)  # a fresh prefix: nothing installed before
    work_dir = tempfile.mkdtemp(prefix=f"radix-{options.kind}-")
    desktop = winewindow.WineDesktop(work_dir, options.artifacts, "", None, prefix)
    test = (ZipTest if options.kind == "zip" else MsiTest)(desktop, options, work_dir)
    return winewindow.run_on_the_desktop(desktop, test, options.artifacts)


if __name__ == "__main__":
    sys.exit(main())
