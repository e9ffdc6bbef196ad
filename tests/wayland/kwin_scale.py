#!/usr/bin/python3
"""Runs a Qt Test suite as a Wayland client of a KWin of its own, at an output scale of 125 %.

KWin's virtual back end (kwin_wayland --virtual), its output set to 1.25 by kscreen-doctor, gives
Qt its fractional scale through wp_fractional_scale_v1, as a Plasma desktop at 125 % does;
QT_SCALE_FACTOR on X11 takes another path through Qt. Without a GPU render node KWin composites with QPainter and loads no
screenshot effect, so the suite measures its windows' buffers, the pixels KWin is given. Skipped
(77) where kwin_wayland is not installed. Every process started here is ended by its id.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import realwindow  # noqa: E402 (path above)
from realwindow import Failure, end_with_the_test, stop_on_sigterm  # noqa: E402

STEP_TIMEOUT = 15.0  # seconds KWin may take to open its socket
TEST_TIMEOUT = 90.0
SOCKET = "radix-kwin-test"
SCALE = "1.25"


def set_scale(kscreen_doctor, env):
    """Sets KWin's one output to SCALE, as Plasma's display settings do, and checks it took it.

    kwin_wayland --scale sets the virtual output's size in logical pixels, and KWin's output
    settings then give it scale 1 (KWin 6.3).
    """
    def config():
        result = subprocess.run([kscreen_doctor, "--json"], env=env, capture_output=True,
                                text=True, timeout=STEP_TIMEOUT)
        if result.returncode != 0:
            raise Failure(f"kscreen-doctor --json failed ({result.returncode}):\n{result.stderr}")
        return json.loads(result.stdout)["outputs"]
    outputs = config()
    if len(outputs) != 1:
        raise Failure(f"KWin has {len(outputs)} outputs, not one")
    name = outputs[0]["name"]
    result = subprocess.run([kscreen_doctor, f"output.{name}.scale.{SCALE}"], env=env,
                            capture_output=True, text=True, timeout=STEP_TIMEOUT)
    scale = config()[0]["scale"]
    if abs(scale - float(SCALE)) > 0.001:
        raise Failure(f"{name} kept scale {scale}: {result.stdout}{result.stderr}")
    size = outputs[0]["size"]
    print(f"KWin's {name}, {size['width']}x{size['height']}, at scale {scale:g}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kwin", default="", help="kwin_wayland, or empty where not installed")
    parser.add_argument("--kscreen-doctor", default="",
                        help="kscreen-doctor, or empty where not installed")
    parser.add_argument("--test", required=True, help="the Qt Test suite to run")
    parser.add_argument("--artifacts", help="folder for KWin's log when the suite fails")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, stop_on_sigterm)
    for tool, name, package in ((options.kwin, "kwin_wayland", "kwin-wayland"),
                                (options.kscreen_doctor, "kscreen-doctor", "libkscreen-bin")):
        if not tool or tool.endswith("NOTFOUND") or not os.access(tool, os.X_OK):
            print(f"SKIP: {name} is not installed (Debian package {package})")
            return 77

    work_dir = tempfile.mkdtemp(prefix="radix-kwin-")
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=work_dir)  # mode 0700
    base = {k: v for k, v in os.environ.items()
            if not k.startswith(("QT_", "WAYLAND_")) and k not in ("DISPLAY", "XAUTHORITY")}
    env = dict(base, XDG_RUNTIME_DIR=runtime)
    kwin_log = os.path.join(work_dir, "kwin.log")
    kwin = None
    try:
        with open(kwin_log, "wb") as log:
            kwin = subprocess.Popen(
                [options.kwin, "--virtual", "--width", "1280", "--height", "800",
                 "--socket", SOCKET],
                env=env, cwd=work_dir, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, preexec_fn=end_with_the_test)

        def ready():
            if kwin.poll() is not None:
                raise Failure(f"kwin_wayland exited with {kwin.returncode}\n"
                              + realwindow.Desktop._read(kwin_log))
            return os.path.exists(os.path.join(runtime, SOCKET))
        realwindow.wait_for("KWin's socket", ready, STEP_TIMEOUT)
        set_scale(options.kscreen_doctor, dict(env, WAYLAND_DISPLAY=SOCKET))
        # The suite saves the labels it measured as pictures in the folder it runs in.
        pictures = options.artifacts or work_dir
        os.makedirs(pictures, exist_ok=True)
        suite = subprocess.run([options.test], env=dict(env, QT_QPA_PLATFORM="wayland",
                                                         WAYLAND_DISPLAY=SOCKET),
                               cwd=pictures, stdin=subprocess.DEVNULL, timeout=TEST_TIMEOUT,
                               preexec_fn=end_with_the_test)
        if suite.returncode != 0 and options.artifacts:
            os.makedirs(options.artifacts, exist_ok=True)
            shutil.copy(kwin_log, options.artifacts)
            print(f"KWin's log: {os.path.join(options.artifacts, 'kwin.log')}")
        return 1 if suite.returncode != 0 else 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        realwindow.stop_process(kwin, STEP_TIMEOUT)
        shutil.rmtree(work_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
