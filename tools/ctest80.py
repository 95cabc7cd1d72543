#!/usr/bin/env python3
"""Runs ctest with the given arguments and prints a report a person reads.

ctest lists every test on a line of its own, padded to the longest name
(some 1,100 lines of some 300 columns here). This prints, once the run is
over: the count of tests passed, skipped and failed; each skipped test with
its reason; each failed test with its name whole (ready for ctest -R) and
its output. While it runs, a terminal sees one progress line. The exit
status is ctest's."""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

PROGRESS = re.compile(r"^\s*(\d+)/(\d+) Test\s+#\d+: ")
GTEST_SKIP = re.compile(r": Skipped\n(.*?)\n\[  SKIPPED \]", re.S)


def skip_reason(output):
    """GTEST_SKIP's message, or the last line a check printed before it
    ended with the skip status."""
    m = GTEST_SKIP.search(output)
    if m and m.group(1).strip():
        return " ".join(m.group(1).split())
    lines = [l.strip() for l in output.splitlines() if l.strip()]
    return lines[-1] if lines else "(no reason given)"


def skip_message(case):
    """Why ctest did not count a test as run: SKIP_RETURN_CODE=77 or
    SKIP_REGULAR_EXPRESSION_MATCHED for a skip; anything else (a missing
    program) fails, as ctest counts it."""
    skipped = case.find("skipped")
    return skipped.get("message", "") if skipped is not None else ""


def main():
    tty = sys.stdout.isatty()
    with tempfile.TemporaryDirectory(prefix="ctest80-") as scratch:
        junit = os.path.join(scratch, "results.xml")
        process = subprocess.Popen(["ctest", "--output-junit", junit, *sys.argv[1:]],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   errors="replace", bufsize=1)
        transcript = []
        for line in process.stdout:
            transcript.append(line)
            m = PROGRESS.match(line)
            if m and tty:
                print(f"\r  {m.group(1)}/{m.group(2)} tests run", end="", flush=True)
        status = process.wait()
        if tty:
            print("\r" + " " * 40 + "\r", end="")
        try:
            cases = ElementTree.parse(junit).getroot().iter("testcase")
        except (OSError, ElementTree.ParseError):
            # No report (no tests found, a bad argument): ctest's own words.
            print("".join(transcript), end="")
            return status if status != 0 else 1
        passed, skipped, failed = [], [], []
        for case in cases:
            name = case.get("name")
            output = case.findtext("system-out") or ""
            if case.get("status") == "run":
                passed.append(name)
            elif case.get("status") == "disabled" or re.match(r"SKIP_", skip_message(case)):
                skipped.append((name, skip_reason(output)))
            else:
                failed.append((name, output))
    print(f"{len(passed)} passed, {len(skipped)} skipped, {len(failed)} failed")
    for name, reason in sorted(skipped):
        print(f"  skipped {name}: {reason}")
    for name, output in failed:
        print(f"\nFAILED {name}\n{output.rstrip()}\n(end of {name})")
    if failed:
        print("\nFailed: " + " ".join(name for name, _ in failed))
    return status


if __name__ == "__main__":
    sys.exit(main())
