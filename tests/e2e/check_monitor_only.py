#!/usr/bin/env python3
"""A console that only watches (TRV_LK70_MONITOR_ONLY=1): the status screen
is polled and shows a fault as usual; a field entry, a terminal line, a
macro, Alt+B and F8 are refused on row 30 and reach neither the line nor
the fault log; F6 still has the fault status read again. "MONITOR ONLY"
stands at the top right from the start, on every screen."""

import re

import e2elib
from e2elib import expect, log

HPA_ROW, HPA_COLUMN = 12, 49  # unit A's "HPA = " indicator
NOTICE = "MONITOR ONLY"
MARK = (1, 68)  # where it stands on every screen


def check():
    rig = e2elib.Rig("watch", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings({"TRV_LK70_MONITOR_ONLY": "1"})
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(*MARK, NOTICE, 5)  # before any key: a wall display says what it is
    tmux.wait_text(HPA_ROW, HPA_COLUMN, "OK ", 20)
    rig.sim.control("fault A HPA on")
    tmux.wait_text(HPA_ROW, HPA_COLUMN, "FLT", 20)

    mark = len(rig.sim.frames())
    # A field entry on unit A's UCF value.
    tmux.keys("Tab")
    tmux.type("6200.250")
    tmux.keys("Enter")
    tmux.wait_text(30, 1, NOTICE, 5)
    # "Acquire Comm?" on the comm/util screen.
    tmux.keys("F3")
    tmux.wait_contains("COMM/UTIL SCREEN", 5)
    for _ in range(3):
        tmux.keys("Down")
    tmux.keys("Space", "Enter")
    tmux.wait_text(30, 1, NOTICE, 5)
    screen = tmux.screen()
    expect(not screen.contains("WORKING"), "an acquisition started", screen)
    # Terminal mode: a line, a macro, the baud choice.
    tmux.keys("F4")
    tmux.wait_contains("TERMINAL MODE", 5)
    tmux.type("2/RFO_0")
    tmux.keys("Enter", "M-1", "M-b")
    tmux.wait_text(30, 1, NOTICE, 5)
    # The fault log keeps its record under F8 and F9.
    tmux.keys("F5")
    tmux.wait_text(7, 44, "HPA:  High Power Amplifier fault", 10)
    tmux.keys("F8", "F9")
    screen = tmux.wait_text(30, 1, NOTICE, 5)
    expect(screen.has(3, 22, "Total number of stored faults = 1"), "F8 or F9 removed the record", screen)
    expect(screen.has(*MARK, NOTICE), "the mark is not on the fault log screen", screen)

    # F6 still works: the latched indicator is read again.
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 5)
    rig.sim.control("clear A")
    tmux.keys("F6")
    tmux.wait_text(HPA_ROW, HPA_COLUMN, "OK ", 20)

    # Polls carry no argument after their mnemonic; commands do.
    sent = [line.split()[2] for line in rig.sim.frames()[mark:]]
    log(f"{len(sent)} frames after the keys: {sorted(set(sent))}")
    expect(sent and all(re.fullmatch(r"<\d+/[A-Z]+_", f) for f in sent),
           f"a refused command reached the line: {sent}")
    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")
    with open(rig.path("trv_lk.flt"), "rb") as f:
        expect(f.read().count(b"\n") == 1, "the fault log does not hold its one record")


if __name__ == "__main__":
    e2elib.main(check)
