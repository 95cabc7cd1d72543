#!/usr/bin/env python3
"""Runs ctest with the given arguments and prints its report in 80 columns.

ctest pads every result line to the longest test name (parameterised tests
carry their parameter in the name), which made lines of some 300 columns.
Here each result line becomes "  12/476 Passed    0.01s  Name", the name cut
in the middle when it is too long; the start lines of a parallel run are
left out. Everything else (a failing test's output, the summary) passes
through as it is. The exit status is ctest's."""

import re
import subprocess
import sys

WIDTH = 80
RESULT = re.compile(r"^\s*(\d+)/(\d+) Test\s+#\d+: (.*?) \.+\s*\**(\S.*?)\s+([\d.]+) sec\s*$")
START = re.compile(r"^\s*Start\s+\d+: ")
PARAM = re.compile(r"\s+# GetParam\(\) = .*$")


def shorten(name, room):
    if len(name) <= room:
        return name
    head = (room - 1) // 2
    return name[:head] + "~" + name[len(name) - (room - 1 - head):]


def main():
    process = subprocess.Popen(["ctest", *sys.argv[1:]], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace", bufsize=1)
    for line in process.stdout:
        line = line.rstrip("\n")
        if START.match(line):
            continue
        m = RESULT.match(line)
        if m:
            index, total, name, status, seconds = m.groups()
            name = PARAM.sub("", name).strip()
            left = f"{index:>{len(total)}}/{total} {status:<8}{float(seconds):7.2f}s  "
            line = left + shorten(name, WIDTH - len(left))
        print(line, flush=True)
    return process.wait()


if __name__ == "__main__":
    sys.exit(main())
