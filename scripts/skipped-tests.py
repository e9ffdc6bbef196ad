#!/usr/bin/python3
"""Prints why each test that CTest skipped was skipped: what it printed, which CTest itself
shows only in Testing/Temporary/LastTest.log.
   skipped-tests.py BUILD_DIR   (reads the JUnit file the test presets write there)"""

import pathlib
import sys
import xml.etree.ElementTree as ElementTree

results = pathlib.Path(sys.argv[1]) / "ctest-results.xml"
if results.exists():
    for case in ElementTree.parse(results).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            said = (case.findtext("system-out") or "").strip() or "(it printed nothing)"
            print(f"Skipped {case.get('name')}: " + said.replace("\n", "\n    "))
