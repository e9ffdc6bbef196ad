#!/usr/bin/env python3
"""The goals of the benchmarks, each beside the figure that `make bench` printed for it.

    bench/goals.py LOG

LOG is what scripts/run-benchmarks.sh printed: sections headed "== name". The figures come from
- the start-up benchmark: its "radix-convert / floor" ratios of time to the first paint and VmRSS;
- bench_history run offscreen: the ratio program / bare box of the command's own CPU work at 0
  and 20,000 lines, and of the CPU until the paint, each the median over the runs it made;
- bench_longline: a command after one very long history line against one on an empty history
  (the higher of median against median and slowest against slowest), in each case and length;
- any line "GOAL what: figure (goal <= limit): met|NOT met" that a benchmark prints itself, as the
  key-to-screen benchmark does for Ctrl+A and Ctrl+C, and the long-line benchmark for its cost.
A goal whose figure is missing is printed as not measured. The exit status is 0 whatever the
figures say; "met" and "NOT met" are the answer.
"""

import re
import statistics
import sys

STARTUP_TIME = 1.02
STARTUP_MEMORY = 1.01
COMMAND_CPU = 1.10
COMMAND_CPU_LINES = (0, 20_000)
# bench_history's table: the lines, then thirteen figures: the tenth the CPU ratio until the paint,
# the last the ratio of the command's own work.
HISTORY_ROW = re.compile(r"^\s*(\d+)" + r"\s+([\d.]+)" * 13 + r"\s*$")
STARTUP_RATIOS = re.compile(r"^radix-convert / floor: start-up ([\d.]+).*VmRSS ([\d.]+)")
LONG_LINE = 2.0
# bench_longline's table: the case, the line's length, four figures, the two ratios and its own
# verdict.
LONG_LINE_ROW = re.compile(r"^(.+?)\s+(\d+)" + r"\s+([\d.]+)" * 6 + r"\s+(met|missed)\s*$")
GOAL = re.compile(r"^GOAL (.+): (.+) \(goal <= (.+)\): (met|NOT met)\s*$")


def sections(text):
    found = {}
    name = ""
    for line in text.splitlines():
        if line.startswith("== "):
            name = line[3:].strip()
            found.setdefault(name, [])
        else:
            found.setdefault(name, []).append(line)
    return found


def verdict(value, limit):
    return "met" if value <= limit else "NOT met"


def startup_goals(lines):
    for line in lines:
        match = STARTUP_RATIOS.match(line)
        if match:
            time, memory = float(match.group(1)), float(match.group(2))
            return [("start-up, time to the first paint / floor", f"{time:.3f}x",
                     f"{STARTUP_TIME}x", verdict(time, STARTUP_TIME)),
                    ("start-up, VmRSS / floor", f"{memory:.3f}x", f"{STARTUP_MEMORY}x",
                     verdict(memory, STARTUP_MEMORY))]
    return [("start-up, time to the first paint / floor", None, f"{STARTUP_TIME}x", None),
            ("start-up, VmRSS / floor", None, f"{STARTUP_MEMORY}x", None)]


def command_goals(lines):
    runs = {}
    for line in lines:
        match = HISTORY_ROW.match(line)
        if match:
            runs.setdefault(int(match.group(1)), []).append(
                (float(match.group(14)), float(match.group(11))))
    ratios = {length: [statistics.median(run[figure] for run in measured) for figure in (0, 1)]
              for length, measured in runs.items()}
    goals = []
    for length in COMMAND_CPU_LINES:
        count = len(runs.get(length, []))
        over = f", median of {count} runs" if count > 1 else ""
        for what, figure in ((f"command CPU offscreen at {length:,} lines / bare box{over}", 0),
                             (f"  the same until painted at {length:,} lines{over}", 1)):
            if length in ratios:
                goals.append((what, f"{ratios[length][figure]:.2f}x", f"{COMMAND_CPU}x",
                              verdict(ratios[length][figure], COMMAND_CPU)))
            else:
                measured = ", ".join(f"{n:,}" for n in sorted(ratios)) or "none"
                goals.append((what, None, f"{COMMAND_CPU}x",
                              f"(bench_history times these lengths: {measured})"))
    return goals


def long_line_goals(lines):
    goals = []
    for line in lines:
        match = LONG_LINE_ROW.match(line)
        if match and int(match.group(2)) > 0:
            ratio = max(float(match.group(7)), float(match.group(8)))
            goals.append((f"{match.group(1).strip()}: a command after a "
                          f"{int(match.group(2)):,}-character line / empty history",
                          f"{ratio:.2f}x", f"{LONG_LINE}x", verdict(ratio, LONG_LINE)))
    return goals


def printed_goals(text):
    goals = []
    for line in text.splitlines():
        match = GOAL.match(line)
        if match:
            goals.append(match.groups())
    return goals


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1].strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], errors="replace") as log:
        text = log.read()
    parts = sections(text)
    goals = startup_goals(parts.get("startup", []))
    goals += command_goals(parts.get("bench_history offscreen", []))
    printed = printed_goals(text)
    long_line = long_line_goals(parts.get("bench_longline", []))
    goals += long_line + printed
    if not long_line and not any("long line" in what.lower() for what, *_ in printed):
        goals.append(("a command after a long history line / on an empty history", None, "2x",
                      "(no long-line benchmark in this build)"))
    goals += key_goals_missing(printed)

    width = max(len(what) for what, *_ in goals)
    print(f"{'goal':<{width}}  {'figure':>9}  {'limit':>8}  verdict")
    for what, figure, limit, said in goals:
        figure_shown = figure if figure is not None else "-"
        said_shown = said if figure is not None else f"not measured {said or ''}".strip()
        print(f"{what:<{width}}  {figure_shown:>9}  {limit:>8}  {said_shown}")
    return 0


def key_goals_missing(printed):
    """The whole-history goals, when the key-to-screen benchmark printed none of them."""
    if any(what.startswith(("Ctrl+A", "Ctrl+C")) for what, *_ in printed):
        return []
    return [(f"{key} at 1,000,000 lines", None, "100 ms", "(no key-to-screen figures)")
            for key in ("Ctrl+A", "Ctrl+C")]


if __name__ == "__main__":
    sys.exit(main())
