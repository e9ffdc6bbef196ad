#!/usr/bin/python3
"""Runs the Windows radix-convert.exe under Wine in a real X window and uses it as a person would.

The checks are those of the Linux real-window test (tests/realwindow/realwindow.py, used here as a
library): the command line is ignored, the window has a fixed size and opens centred, a
conversion lands in the history (read back through the clipboard), the "Input Error" box comes
and goes, closing the window ends the program with exit code 0, and two copies keep their own
histories. Here the program is the .exe under Wine with Qt's `windows` platform, on its own Xvfb
with a window manager (openbox), and its window icon is checked too, and the error box's pixels on
the screen. Under Windows 10 and 11, look_probe measures the window on the screen at 125 %, 150 %
and in dark mode, in Wine's own fonts (fonts-wine) as users have them.

Wine keeps one server per prefix, with one desktop process (which also serves the clipboard) for
all its programs, started on the display of the first. So this test uses a prefix of its own and
ends the prefix's server before and after.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (found through the path set just above)
from realwindow import Failure, RealWindowTest, STEP_TIMEOUT  # noqa: E402
from PIL import Image  # noqa: E402
from Xlib import X, Xatom  # noqa: E402

MWM_HINTS_FUNCTIONS, MWM_FUNC_RESIZE, MWM_FUNC_MAXIMIZE = 1, 2, 16
# Wine's Windows versions, and the style Qt picks on each.
WINDOWS_STYLES = [("win10", "windowsvista"), ("win11", "windows11")]
# Display scales (Windows' LogPixels, 96 a 100 %) and colour schemes the window is measured in.
DEFAULT_LOOK = (96, "light")
LOOKS = [(120, "light"), (144, "light"), (96, "dark"), DEFAULT_LOOK]  # the last as Wine starts
# Windows' registry values for the scale, and for dark mode (apps' light theme off).
SCALE_KEY = r"HKCU\Control Panel\Desktop"
THEME_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
BLACK_BOX = 0.5  # the share of black pixels at which a box counts as not drawn
WINE_PREFIX_TIMEOUT = 120.0  # seconds to make a new Wine prefix (about 10 here)
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                        "windows", "wine-run.sh")


class WineDesktop(realwindow.Desktop):
    """The Linux test's desktop, with a window manager, and programs started under Wine."""

    # A first start under Wine loads Qt's DLLs from a cold disk: 10 s were seen to pass on a
    # loaded machine.
    window_timeout = 60.0

    def __init__(self, work_dir, artifacts_dir, exe, qt, prefix):
        super().__init__(work_dir, artifacts_dir)
        self.program = os.path.abspath(WINE_RUN)
        self.wine_arguments = (["--qt", qt] if qt else []) + [exe]
        self.prefix = prefix
        self.window_manager = None

    def wine_environment(self):
        env = dict(os.environ, WINEPREFIX=self.prefix)
        if self.display is not None:
            env["DISPLAY"] = self.display_name
        return env

    def end_wine_server(self):
        wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
        if os.path.isdir(self.prefix):
            subprocess.run([wineserver, "-k"], env=self.wine_environment(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def start(self):
        super().start()
        self.end_wine_server()
        openbox = shutil.which("openbox")
        if not openbox:
            raise Failure("openbox is not installed (Debian package openbox)")
        with open(os.path.join(self.work_dir, "openbox" + realwindow.LOG_SUFFIX), "wb") as log:
            self.window_manager = subprocess.Popen(
                [openbox, "--sm-disable"], env=self.wine_environment(), stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, preexec_fn=realwindow.end_with_the_test)
        self.wait_for("the window manager", lambda: self.root.get_full_property(
            self.atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW))
        # Makes the prefix on first use (some seconds), so that the programs start in seconds.
        subprocess.run([self.program, "wineboot", "--init"], env=self.wine_environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WINE_PREFIX_TIMEOUT, check=True)
        self.set_look(*DEFAULT_LOOK)  # whatever an earlier run left in the prefix

    def set_look(self, dpi, scheme):
        """Windows' display scale (LogPixels) and colour scheme for the programs started next."""
        for key, value, number in [(SCALE_KEY, "LogPixels", dpi),
                                   (THEME_KEY, "AppsUseLightTheme", int(scheme == "light"))]:
            subprocess.run([self.program, "reg", "add", key, "/v", value, "/t", "REG_DWORD",
                            "/d", str(number), "/f"], env=self.wine_environment(), check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT * 3)
        self.end_wine_server()  # its programs read the scale once, as they start

    def launch(self, label, arguments):
        os.environ["WINEPREFIX"] = self.prefix  # launch() passes the test's environment on
        return super().launch(label, self.wine_arguments + arguments)

    def close(self):
        if self.window_manager is not None and self.window_manager.poll() is None:
            self.window_manager.terminate()
            self.window_manager.wait(timeout=STEP_TIMEOUT)
        super().close()
        self.end_wine_server()

    def top_levels(self):
        """The managed windows, as the window manager lists them (it reparents them)."""
        clients = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        found = []
        for window_id in (clients.value if clients is not None else []):
            window = self.display.create_resource_object("window", window_id)
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                found.append((window, self.title(window), self.pid_of(window),
                              self.geometry(window)))
            except Exception:  # closed while being looked at
                continue
        return found

    # The program reaches X only through Wine's clipboard, which has no PRIMARY.
    native_x11 = False

    def clear_clipboard(self, selection="CLIPBOARD"):
        """Leaves the clipboard as it is. Wine asks a new owner of the clipboard for its
        contents, which the test's helper window never answers; once the helper had taken the
        clipboard back from Wine, the program's later copies no longer reached X. The histories
        checked here differ from each other, so an old clipboard cannot pass for a new one."""

    def black_share(self, area):
        """The share of the screen's pixels in the area (x, y, width, height) that are black."""
        x, y, w, h = area
        image = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = image.data if isinstance(image.data, bytes) else bytes(image.data)
        pixels = Image.frombuffer("RGB", (w, h), data, "raw", "BGRX", len(data) // h, 1)
        return sum(1 for pixel in pixels.getdata() if pixel == (0, 0, 0)) / (w * h)

    def icon_sizes(self, window):
        """The sizes of the images in the window's _NET_WM_ICON."""
        prop = window.get_full_property(self.atom("_NET_WM_ICON"), Xatom.CARDINAL)
        values, sizes = (list(prop.value) if prop is not None else []), []
        while len(values) >= 2:
            w, h = values[0], values[1]
            sizes.append((w, h))
            values = values[2 + w * h:]
        return sizes


class WineWindowTest(RealWindowTest):
    def __init__(self, desktop, screenshots, style_probe=None, look_probe=None):
        super().__init__(desktop)
        self.screenshots = screenshots
        self.style_probe = style_probe
        self.look_probe = look_probe

    def open_window(self, label, arguments):
        """As on Linux, and the frame Windows gives the window can neither resize nor maximise.

        Wine tells the window manager what the window's Windows style allows through
        _MOTIF_WM_HINTS: a sizing border (WS_THICKFRAME) as the resize function, a maximise box
        as the maximise function.
        """
        program = super().open_window(label, arguments)
        hints = self.d.atom("_MOTIF_WM_HINTS")
        prop = program.window.get_full_property(hints, hints)
        given = prop is not None and len(prop.value) >= 2 and prop.value[0] & MWM_HINTS_FUNCTIONS
        self.check(given, f"{label}: Wine set no window functions "
                          f"(_MOTIF_WM_HINTS {prop and list(prop.value)})")
        functions = prop.value[1]
        self.check(not functions & (MWM_FUNC_RESIZE | MWM_FUNC_MAXIMIZE),
                   f"{label}: the Windows frame allows resizing or maximising "
                   f"(window functions {functions:#x})")
        self.ok(f"{label}: its Windows frame allows neither resizing nor maximising")
        return program

    def identity(self, program):
        """Nothing to match: Windows has no desktop entry, and Wine names the X window itself."""

    def shoot(self, name, window=None):
        """The screen, or the window with the frame the window manager gives it."""
        if self.screenshots:
            os.makedirs(self.screenshots, exist_ok=True)
            path = os.path.join(self.screenshots, name)
            self.d.screenshot(path, window and self.framed_area(window))
            print(f"screenshot: {path}", flush=True)

    def click_and_wait_until_drawn(self, window, fraction):
        """Clicks in the window, and waits until it shows the click's effect, drawn and still."""
        area = self.framed_area(window)
        before = self.d.grab(area)
        self.d.click(window, fraction)
        self.d.wait_until_drawn(area, unlike=before)

    def framed_area(self, window):
        x, y, w, h = self.d.geometry(window)
        extents = window.get_full_property(self.d.atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        left, right, top, bottom = list(extents.value) if extents is not None else (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def icon(self, program):
        sizes = self.d.icon_sizes(program.window)
        self.check({(16, 16), (32, 32)} <= set(sizes),
                   f"{program.label}: window icon images {sizes}, want 16x16 and 32x32")
        self.ok(f"{program.label}: window icon with images {sizes}")

    def error_box_picture(self, program):
        """Brings up the error box for a bad digit, photographs it, and closes it with Enter."""
        self.d.activate(program.window)
        self.d.click(program.window, realwindow.DECIMAL_INPUT)
        self.d.press("Control_L", "a")
        self.d.type_text("12z")
        self.d.press("Tab")
        self.d.press("Tab")
        self.d.press("space")  # to binary
        self.d.press("Return")
        box, geometry = self.d.wait_for_window(program, "Input Error")
        self.d.activate(box)
        self.d.wait_until_drawn(geometry)
        self.shoot("windows-input-error.png")
        # What the screen shows, not what the box painted for itself.
        black = self.d.black_share(geometry)
        self.check(black < BLACK_BOX, f"{program.label}: the error box is {black:.0%} black on "
                                      f"the screen")
        self.ok(f"{program.label}: the error box is drawn on the screen ({black:.1%} black)")
        self.d.press("Return")
        self.d.wait_for("the error box to close",
                        lambda: self.d.find_window(program, "Input Error") is None)
        self.ok(f"{program.label}: a bad digit brought up the 'Input Error' box; Enter closed it")

    def run(self):
        super().run()
        third = self.open_window("pictured copy", [])
        self.icon(third)
        self.convert(third, "255", direction_tabs=0)
        self.wait_for_history(third, "255 ----> 11111111\n")
        self.click_and_wait_until_drawn(third.window, realwindow.DECIMAL_INPUT)
        self.shoot("windows-window.png")
        self.error_box_picture(third)
        self.close(third)
        # Every look is measured before the test fails on any: one fault seldom comes alone.
        failed = [failure for version, style in WINDOWS_STYLES
                  for failure in self.look(version, style)]
        self.check(not failed, "\n".join(failed))

    def look(self, version, style):
        """With Wine's Windows version set, Qt picks the style of that Windows: the window in it.
        Returns the looks whose measures failed."""
        wine = [self.d.program] + (self.d.wine_arguments[:2] if self.d.wine_arguments[0] == "--qt"
                                   else [])
        env = self.d.wine_environment()
        subprocess.run(wine[:1] + ["winecfg", "/v", version], env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT * 3)
        probe = subprocess.run(wine + [self.style_probe], env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=STEP_TIMEOUT * 3)
        line = probe.stdout.strip()
        self.check(line.startswith(f"style={style} ") and line.endswith(" apartment=sta"),
                   f"Windows {version}: style_probe printed {line!r}, want style={style} and"
                   f" apartment=sta\n{probe.stderr[-2000:]}")
        self.ok(f"Windows {version}: Qt picks the {style} style ({line})")
        program = self.open_window(f"{style} copy", [])
        self.convert(program, "255", direction_tabs=0)
        self.wait_for_history(program, "255 ----> 11111111\n")
        self.click_and_wait_until_drawn(program.window, realwindow.DECIMAL_INPUT)
        self.shoot(f"windows-{style}.png", program.window)
        self.close(program)
        return [failure for dpi, scheme in LOOKS
                for failure in [self.measure(wine, env, style, dpi, scheme)] if failure]

    def measure(self, wine, env, style, dpi, scheme):
        """look_probe's checks of the window on the screen at that scale and colour scheme; what
        failed, if any."""
        self.d.set_look(dpi, scheme)
        picture = []
        if self.screenshots:
            os.makedirs(self.screenshots, exist_ok=True)
            path = os.path.join(os.path.abspath(self.screenshots),
                                f"look-{style}-{dpi}-{scheme}.png")
            picture = ["Z:" + path]  # Wine's drive Z: is the Linux root
            print(f"screenshot: {path}", flush=True)
        probe = subprocess.run(wine + [self.look_probe] + picture, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=STEP_TIMEOUT * 3)
        print(probe.stdout, end="", flush=True)
        if probe.returncode != 0 or "ok " not in probe.stdout:
            failed = [line for line in probe.stdout.splitlines() if line.startswith("FAIL")]
            return "\n".join([f"{style} at LogPixels {dpi}, {scheme}: look_probe exited with "
                              f"{probe.returncode}"] + failed + [probe.stderr[-2000:]])
        self.ok(f"{style} at LogPixels {dpi}, {scheme}: the window looks right on the screen")
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="radix-convert.exe")
    parser.add_argument("--qt", required=True, help="the Qt for Windows whose DLLs it uses")
    parser.add_argument("--style-probe", required=True, help="style_probe.exe")
    parser.add_argument("--look-probe", required=True, help="look_probe.exe")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of this test")
    parser.add_argument("--artifacts", help="folder for a screenshot and logs when a check fails")
    parser.add_argument("--screenshots", help="folder for pictures of the window and error box")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, realwindow.stop_on_sigterm)
    exe = os.path.abspath(options.program)
    if not os.path.isfile(exe):
        print(f"FAIL: no program {exe}")
        return 1

    work_dir = tempfile.mkdtemp(prefix="radix-winewindow-")
    desktop = WineDesktop(work_dir, options.artifacts, exe, options.qt,
                          os.path.abspath(options.prefix))
    test = WineWindowTest(desktop, options.screenshots, os.path.abspath(options.style_probe),
                          os.path.abspath(options.look_probe))
    return run_on_the_desktop(desktop, test, options.artifacts)


def run_on_the_desktop(desktop, test, artifacts):
    """Starts the Wine desktop, runs the test on it and reports; returns the exit code."""
    if artifacts:
        realwindow.remove_artifacts(artifacts)

    def body():
        desktop.start()
        test.run()

    return realwindow.run_and_report(
        body, test.passed, desktop.work_dir,
        on_failure=lambda: realwindow.diagnose(desktop, artifacts), clean_up=desktop.close)


if __name__ == "__main__":
    sys.exit(main())
