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
Both packages carry the licences of what they ship (LICENCES), and a notice of each library that
Qt's configure report lists as bundled, holding the licence files and copyright lines that Qt's
attribution of it names, and no notice of one it does not list.

msi-dialogs: in a fresh Wine prefix, started by hand (msiexec /i, as a double-click does) and used
with the keyboard, the installer shows a welcome with the licence, whose Install button waits for
the licence to be accepted (Enter before that installs nothing), then its progress, then its
finish; and the lower version, started so over it, shows its refusal and ends. The dialogs are
read by dialog_texts.exe and pictured.
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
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
# Seconds that nothing may happen after Enter on the welcome before the licence is accepted: an
# accepted install has made the program's folder within two.
NOTHING_INSTALLED_WAIT = 8.0
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# Where Windows Installer keeps what it knows of each product, its icon among it.
PRODUCTS_KEY = r"HKLM\Software\Classes\Installer\Products"
MINIMUM_QT = (6, 8)
SHIPPED = ["radix-convert.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
           "platforms/qwindows.dll", "styles/qmodernwindowsstyle.dll"]
# The licences of what is shipped, each with a line of its text: the program's; Qt's LGPL-3 with
# the GPL-3 it adds to, where Qt's exact source is and the toolchain file it was built with; the
# GCC runtime's exception; winpthreads'.
LICENCES = {"LICENSE.txt": "MIT License",
            "licences/Qt-LGPL-3.txt": "GNU LESSER GENERAL PUBLIC LICENSE",
            "licences/GPL-3.txt": "GNU GENERAL PUBLIC LICENSE",
            "licences/Qt-source.txt": "apt-get source qt6-base=",
            "licences/Qt-toolchain-mingw-w64-x86_64.cmake": "set(CMAKE_SYSTEM_NAME Windows)",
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


def bundled_by_qt(report):
    """The names that Qt's configure report gives the libraries Qt uses its own copies of: its
    lines "Using system NAME ... no", but not under a feature that is off ("JPEG ... no")."""
    lines = report.splitlines()
    names = []
    for number, line in enumerate(lines):
        found = re.fullmatch(r"( *)Using system (\S+) \.+ no", line.rstrip())
        if not found:
            continue
        outer = [above for above in lines[:number]
                 if above.strip() and len(above) - len(above.lstrip()) < len(found[1])]
        if not outer or not outer[-1].rstrip().endswith(" no"):
            names.append(found[2])
    return names


def attribution_texts(qt, notice):
    """What the notice of a bundled library must hold: the licence files and copyright lines of
    Qt's attribution of the src/3rdparty folder that the notice names."""
    folder = re.search(r"src/3rdparty/(\S+)\s", notice)
    if not folder:
        return None
    kept = os.path.join(qt, "qt-source", "3rdparty", folder[1])
    with open(os.path.join(kept, "qt_attribution.json"), encoding="utf-8") as f:
        entries = json.loads(f.read(), strict=False)
    texts = []
    for entry in entries if isinstance(entries, list) else [entries]:
        holders = entry.get("Copyright", [])
        texts += holders if isinstance(holders, list) else [holders]
        names = entry.get("LicenseFiles", [])
        names += [entry[key] for key in ("LicenseFile", "CopyrightFile") if key in entry]
        texts += [read_text(os.path.join(kept, name)).strip("\n") for name in names]
    return texts


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def licence_faults(folder, qt):
    """The licences of LICENCES that folder lacks, or that do not say what they should; and the
    same for the notices of the libraries Qt bundles, and notices of libraries it does not."""
    missing = []
    for name, line in LICENCES.items():
        try:
            if line not in read_text(os.path.join(folder, name)):
                missing.append(f"{name} (no {line!r} in it)")
        except OSError:
            missing.append(name)
    bundled = bundled_by_qt(read_text(os.path.join(qt, "qt-source", "config.summary")))
    for library in bundled:
        name = f"licences/Qt-{library}.txt"
        try:
            notice = read_text(os.path.join(folder, name))
        except OSError:
            missing.append(f"{name} (Qt bundles {library})")
            continue
        texts = attribution_texts(qt, notice)
        lacking = [text.splitlines()[0] for text in texts or [] if text not in notice]
        if texts is None or lacking:
            missing.append(f"{name} (without its attribution's {lacking or 'folder'})")
    shipped = {os.path.basename(name) for name in glob.glob(os.path.join(folder, "licences",
                                                                           "Qt-*.txt"))}
    strays = shipped - {f"Qt-{library}.txt" for library in bundled} - {
        os.path.basename(name) for name in LICENCES}
    missing += [f"licences/{name}, of a library Qt's configure report does not list as bundled"
                for name in sorted(strays)]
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
        super().__init__(desktop, options.screenshots)
        self.options = options
        self.work_dir = work_dir
        self.wine = WineSession(desktop)

    def qt_bundled(self):
        report = read_text(os.path.join(self.options.qt, "qt-source", "config.summary"))
        return " ".join(bundled_by_qt(report))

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
        missing = licence_faults(folder, self.options.qt)
        self.check(not missing, f"the zip's licences are amiss: {missing}")
        with open(os.path.join(folder, "licences", "Qt-source.txt"), encoding="utf-8") as f:
            note = f.read()
        self.check(note.startswith(f"Qt {qt} ") and "-DFEATURE_" in note,
                   f"licences/Qt-source.txt is not the note of Qt {qt} and its options:\n{note}")
        self.ok(f"it holds the licences {' '.join(LICENCES)}; the note of Qt {qt}'s source says: "
                f"{note.splitlines()[1]}")
        self.ok(f"and the notices of the libraries Qt's configure report lists as bundled, each "
                f"with the licence files and copyrights of Qt's attribution: {self.qt_bundled()}")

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
        missing = licence_faults(install_dir, self.options.qt)
        self.check(not missing, f"the installed licences are amiss: {missing}")
        self.ok(f"among them the licences {' '.join(LICENCES)} and the notices of "
                f"{self.qt_bundled()}")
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


def windows_in(texts):
    """[(window title, [(class, flags, text)])] of the windows that dialog_texts.exe printed."""
    windows = []
    for line in texts.splitlines():
        kind, *fields = line.split("\t")
        if kind == "window":
            windows.append((fields[0], []))
        elif kind == "control" and windows and len(fields) == 3:
            windows[-1][1].append(tuple(fields))
    return windows


def saying(windows, text):
    """The first of the windows, (title, controls), that has a control saying text, or None."""
    for title, controls in windows:
        if any(text in control_text for _, _, control_text in controls):
            return title, controls
    return None


class Dialogs:
    """The installer's dialogs as dialog_texts.exe reads them from the Wine desktop."""

    def __init__(self, test):
        self.test = test

    def read(self):
        result = self.test.wine.run([self.test.options.dialog_texts],
                                    timeout=realwindow.STEP_TIMEOUT * 3)
        return windows_in(result.stdout)

    def showing(self, text):
        return saying(self.read(), text)

    def watch(self, until):
        """Starts dialog_texts.exe recording every change of the dialogs until a control says
        until; returns a function that waits for it to end and returns the dialogs it saw."""
        path = os.path.join(self.test.work_dir, "dialog-snapshots.txt")
        with open(path, "w") as out:
            watcher = subprocess.Popen(
                [self.test.d.program, self.test.options.dialog_texts, "--until", until],
                env=self.test.d.wine_environment(), stdin=subprocess.DEVNULL, stdout=out,
                stderr=subprocess.DEVNULL)

        def started():
            with open(path) as f:
                return f.read().startswith("snapshot")
        realwindow.wait_for("dialog_texts to start", started, timeout=FIRST_START_TIMEOUT)

        def seen():
            code = watcher.wait(timeout=MSI_TIMEOUT)
            with open(path, encoding="utf-8", errors="replace") as f:
                snapshots = f.read().split("snapshot\n")
            if code != 0:
                raise Failure(f"no dialog said {until!r}; the last seen: {snapshots[-1]}")
            return [windows_in(snapshot) for snapshot in snapshots]
        return seen


class MsiDialogsTest(MsiTest):
    """The installer started by hand, as with a double-click, and used with the keyboard."""

    def run(self):
        product, version = self.options.product, self.options.version
        older_version = lower_version(version)
        older = self.make_older(older_version)
        self.dialogs = Dialogs(self)
        self.setup_title = f"{product} Setup"

        installer = self.start_msiexec(self.options.msi, "install")
        welcome = self.wait_for_dialog(installer, "the welcome",
                                       f"Please read the {product} License Agreement")
        with open(os.path.join(unpack(self.options.zip, tempfile.mkdtemp(dir=self.work_dir)),
                               "LICENSE.txt"), encoding="utf-8") as f:
            first_words = " ".join(f.read().split("\n\n")[2].split()[:8])
        licence = [text for _, _, text in welcome if first_words in text]
        self.check(licence, f"the welcome shows no licence saying {first_words!r}: {welcome}")
        accept = "I accept the terms in the License Agreement"
        self.check(self.flags(welcome, "Install") == {"disabled"},
                   f"Install is not disabled before the licence is accepted: {welcome}")
        self.shoot("msi-welcome.png")
        self.ok(f"the welcome shows the licence ({first_words}...); Install waits for {accept!r}")

        self.focus_control(accept)
        self.enter_before_accepting(installer, accept)
        self.d.press("space")
        self.wait_for_dialog(installer, "Install to be enabled", accept,
                             lambda controls: not self.flags(controls, "Install"))
        self.shoot("msi-welcome-accepted.png")
        self.focus_control("Install")
        finish = f"Completed the {product} Setup Wizard"
        seen = self.dialogs.watch(finish)  # the progress may come and go in a second
        self.d.press("Return")
        self.ok("with the keyboard: Tab to the licence's check box, Space, Tab to Install, Enter")

        progress = [saying(windows, f"Installing {product}") for windows in seen()]
        positions = [text for window in progress if window and window[0] == self.setup_title
                     for kind, _, text in window[1] if kind == "msctls_progress32"]
        self.check(positions, "no progress dialog with a progress bar was seen")
        moved = [text for text in positions if not text.startswith("0 of")]
        self.check(moved, f"the progress bar did not move: it was at {positions}")
        self.ok(f"the progress dialog: 'Installing {product}', its bar at {', '.join(positions)}")
        self.wait_for_dialog(installer, "the finish", finish)
        self.shoot("msi-finish.png")
        self.focus_control("Finish")
        self.d.press("Return")
        code = installer.wait(timeout=MSI_TIMEOUT)
        self.check(code == 0, f"the install started by hand ended with exit code {code}")
        self.check(self.entry()["DisplayVersion"] == version, f"installed: {self.entry()}")
        self.ok(f"the finish dialog; Enter on Finish ended msiexec with exit code 0, {version} "
                f"installed")

        downgrade = self.start_msiexec(older, "downgrade")
        message = f"A newer version of {product} is already installed."
        box = self.wait_for_dialog(downgrade, "the downgrade's refusal", message, title=None)
        self.shoot("msi-downgrade-refused.png")
        self.focus_control("OK")
        self.d.press("Return")
        self.wait_for_dialog(downgrade, "the end of the refused install",
                             f"{product} Setup Wizard ended prematurely")
        self.shoot("msi-downgrade-ended.png")
        self.focus_control("Finish")
        self.d.press("Return")
        code = downgrade.wait(timeout=MSI_TIMEOUT)
        self.check(code == ERROR_INSTALL_FAILURE & 0xFF,
                   f"the refused downgrade ended with exit code {code}")
        self.check(self.entry()["DisplayVersion"] == version, "the refused downgrade changed it")
        self.ok(f"{older_version} over {version}: the box {box!r} says {message!r}, then the "
                f"setup ends (exit code {ERROR_INSTALL_FAILURE}), {version} stays")
        self.msiexec("/x", self.options.msi, "uninstalling")

    def enter_before_accepting(self, installer, accept):
        """Enter on the welcome presses its default button, Install, even before the licence is
        accepted: for as long as an accepted install takes to begin, nothing may be installed."""
        install_dir = os.path.join(self.wine.drive_c, "Program Files", self.options.product)
        self.d.press("Return")
        deadline = time.monotonic() + NOTHING_INSTALLED_WAIT
        while time.monotonic() < deadline:
            self.check(installer.poll() is None,
                       f"Enter before accepting the licence ended msiexec ({installer.returncode})")
            self.check(not os.path.exists(install_dir),
                       f"Enter before accepting the licence installed the program in {install_dir}")
            showing = self.dialogs.showing(accept)
            self.check(showing and showing[0] == self.setup_title,
                       f"Enter before accepting the licence left the welcome: "
                       f"{self.dialogs.read()}")
            time.sleep(0.5)
        self.ok(f"Enter before accepting the licence: after {NOTHING_INSTALLED_WAIT:.0f} seconds "
                f"the welcome is still there and nothing is installed")

    def start_msiexec(self, msi, what):
        log = open(os.path.join(self.work_dir, f"msiexec-{what}.log"), "wb")
        return subprocess.Popen([self.d.program, "msiexec", "/i", msi],
                                env=self.d.wine_environment(), stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)

    def wait_for_dialog(self, installer, what, text, condition=lambda controls: True,
                        title=""):
        """Waits for the window titled title (by default the setup's dialog; None: any) that
        says text and meets condition, and gives it the keyboard focus. Returns its controls, or
        for title None its title."""
        title = self.setup_title if title == "" else title

        def shown():
            if installer.poll() is not None:
                raise Failure(f"msiexec ended ({installer.returncode}) before {what}; the "
                              f"windows: {self.dialogs.read()}")
            window = self.dialogs.showing(text)
            if window and title in (None, window[0]) and condition(window[1]):
                return window
            return None
        try:
            shown_title, controls = realwindow.wait_for(what, shown, timeout=FIRST_START_TIMEOUT,
                                                        pause=lambda: time.sleep(0.2))
        except Failure as failure:
            raise Failure(f"{failure}: no window {title!r} saying {text!r}; what Wine shows: "
                          f"{self.dialogs.read()}\n{self.d.describe()}")
        windows = [window for window, x_title, _, _ in self.d.top_levels()
                   if x_title == shown_title]
        self.check(windows, f"no X window {shown_title!r}:\n{self.d.describe()}")
        self.d.activate(windows[-1])
        self.d.wait_until_drawn(self.d.geometry(windows[-1]))
        return controls if title is not None else shown_title

    @staticmethod
    def flags(controls, text):
        found = [flags for _, flags, control_text in controls if control_text == text]
        return set(found[0].split(",")) - {"-"} if found else None

    def focus_control(self, text, tabs=20):
        """Presses Tab until the control that says text has the focus."""
        for _ in range(tabs):
            _, controls = self.dialogs.showing(text) or (None, [])
            if "focus" in (self.flags(controls, text) or set()):
                return
            self.d.press("Tab")
        raise Failure(f"{tabs} presses of Tab did not reach {text!r}: {self.dialogs.read()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["zip", "msi", "msi-dialogs"])
    parser.add_argument("--zip", required=True, help="the portable zip")
    parser.add_argument("--msi", help="the installer (msi)")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of this test (made anew)")
    parser.add_argument("--qt", required=True,
                        help="the Qt for Windows, with the configure report build-qt.sh kept")
    parser.add_argument("--ico", required=True, help="the program icon, resources/radix-convert.ico")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--product", required=True, help="the product name")
    parser.add_argument("--vendor", help="the publisher the installer names")
    parser.add_argument("--upgrade-code", help="the installer's upgrade code")
    parser.add_argument("--cpack-config", help="the build's CPackConfig.cmake")
    parser.add_argument("--msi-script", help="packaging/windows/msi.cmake")
    parser.add_argument("--dialog-texts", help="dialog_texts.exe, which reads the dialogs")
    parser.add_argument("--screenshots", help="folder for pictures of the installer's dialogs")
    parser.add_argument("--artifacts", help="folder for a screenshot and logs when a check fails")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, realwindow.stop_on_sigterm)

    prefix = os.path.abspath(options.prefix)
    shutil.rmtree(prefix, ignore_errors=True)  # a fresh prefix: nothing installed before
    work_dir = tempfile.mkdtemp(prefix=f"radix-{options.kind}-")
    desktop = winewindow.WineDesktop(work_dir, options.artifacts, "", None, prefix)
    kinds = {"zip": ZipTest, "msi": MsiTest, "msi-dialogs": MsiDialogsTest}
    test = kinds[options.kind](desktop, options, work_dir)
    return winewindow.run_on_the_desktop(desktop, test, options.artifacts)


if __name__ == "__main__":
    sys.exit(main())
