#!/usr/bin/python3
"""Wayland first-frame memory: the program's resident memory once its first frame is on a
headless Weston, and which OpenGL libraries it has loaded by then.

    bench/startup/wayland_memory.py [BUILD_DIR] [--runs N]

Each run starts a fresh Weston and the program as a native Wayland client, as the Wayland window
test does (its Weston session and protocol log, tests/wayland), waits for the first buffer
attached to the top-level window after its first configure, then reads VmRSS from /proc once it
has settled and the libraries mapped from /proc/PID/maps, and stops both. Prints the median, min
and max in MiB and the OpenGL libraries the program mapped. The exit status says only whether
every run worked.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests")
sys.path.insert(0, os.path.join(TESTS, "wayland"))
sys.path.insert(0, os.path.join(TESTS, "realwindow"))
import realwindow  # noqa: E402 (path above)
import wayland_window  # noqa: E402 (path above)

# What Qt's Wayland client loads for OpenGL: EGL and GL, Mesa's drivers and their LLVM.
OPENGL = re.compile(r"/(libEGL|libGL|libGLX|libgbm|libLLVM|libgallium|libglapi|[^/]*_dri)[^/]*$")
SETTLE_S = 0.5  # VmRSS unchanged this long counts as settled
SETTLE_TIMEOUT_S = 10.0


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise realwindow.Failure(f"no VmRSS for process {pid}")


def settled_resident_kib(pid):
    last, since = resident_kib(pid), time.monotonic()
    deadline = since + SETTLE_TIMEOUT_S
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = resident_kib(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= SETTLE_S:
            return now
    return last


def opengl_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if "/" in line}
    return sorted(os.path.basename(p) for p in paths if OPENGL.search(p))


def one_run(program):
    work_dir = tempfile.mkdtemp(prefix="radix-wayland-memory-")
    session = wayland_window.Session(work_dir)
    try:
        session.start_weston()
        session.launch(program)

        def first_frame():
            if session.program.poll() is not None:
                raise realwindow.Failure(f"the program exited with {session.program.returncode}")
            return wayland_window.ProtocolLog(wayland_window.read(session.program_log)) \
                .mapped_toplevel()
        wayland_window.wait_for("the window's first frame", first_frame)
        return settled_resident_kib(session.program.pid), opengl_libraries(session.program.pid)
    finally:
        session.close()
        shutil.rmtree(work_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?", default="build/default")
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    program = os.path.abspath(os.path.join(options.build_dir, "app", "radix-convert"))
    figures, libraries = [], set()
    try:
        for _ in range(options.runs):
            kib, loaded = one_run(program)
            figures.append(kib / 1024)
            libraries.update(loaded)
    except realwindow.Failure as failure:
        print(f"wayland_memory: {failure}")
        return 1
    print(f"first-frame VmRSS on Wayland over {len(figures)} runs: median "
          f"{statistics.median(figures):.1f} MiB, min {min(figures):.1f}, max {max(figures):.1f}")
    print("OpenGL libraries mapped: " + (", ".join(sorted(libraries)) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
