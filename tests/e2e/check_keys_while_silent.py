#!/usr/bin/env python3
"""With every device silent (a request always out, each ending by its
time-out), F5 and F1 are answered at once, not after the time-out: each
new screen is on the terminal within 0.2 s of its key. And the frames on
the line still never overlap: each starts after the one before has timed
out (about 2 s at 9600 baud)."""

import re
import time

import e2elib
from e2elib import expect, log

LIMIT_S = 0.2


def shown_within(rig, key, title):
    start = time.monotonic()
    rig.tmux.keys(key)
    rig.tmux.wait_contains(title, 5)
    return time.monotonic() - start


def check():
    rig = e2elib.Rig("keys-silent", ["--address", "1", "--mode", "S=silent", "--mode", "A=silent",
                                     "--mode", "B=silent"])
    rig.start_with_stored_settings()
    rig.tmux.wait_contains("STATUS SCREEN", 15)
    rig.sim.wait_frame(r"<1/ET_", 10)
    times = []
    for _ in range(3):
        time.sleep(0.6)  # well inside the outstanding request's 2 s
        times.append(shown_within(rig, "F5", "CURRENT FAULT LOG"))
        time.sleep(0.6)
        times.append(shown_within(rig, "F1", "STATUS SCREEN"))
    log("key to new screen: " + ", ".join(f"{t * 1000:.0f} ms" for t in times))
    expect(max(times) < LIMIT_S, f"a screen key took {max(times) * 1000:.0f} ms with every device silent")

    # One request at a time: consecutive frames at least the time-out apart,
    # also those around the keys.
    time.sleep(4.5)
    stamps = []
    for line in rig.sim.frames():
        m = re.match(r"\S+ (\d+):(\d+):([0-9.]+)", line)
        if m:
            stamps.append(int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3)))
    gaps = [b - a for a, b in zip(stamps, stamps[1:])]
    expect(gaps and min(gaps) > 1.5, f"frames closer than a time-out: gaps {gaps}")
    rig.tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "F7 did not end the console with status 0")


if __name__ == "__main__":
    e2elib.main(check)
