#!/usr/bin/env python3
"""A fault set in the simulator: "FLT" in the fault colour on the status
screen, one record in trv_lk.flt (not one per poll), the record on the F5
screen; after F7 the file still holds the log."""

import os
import re

import e2elib
from e2elib import expect, log

HPA_ROW, HPA_COLUMN = 12, 49  # unit A's "HPA = " indicator
RECORD = re.compile(r"^\d\d/\d\d/\d\d\t\d\d:\d\d:\d\d\tUnit A\tHPA:  High Power Amplifier fault\r\n$")


def fault_file(rig):
    try:
        with open(rig.path("trv_lk.flt"), "rb") as f:
            return f.read().decode("latin-1")
    except FileNotFoundError:
        return ""


def check():
    rig = e2elib.Rig("fault", ["--address", "1", "--baud", "9600",
                               "--parity", "EV"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(HPA_ROW, HPA_COLUMN, "OK ", 20)
    expect(fault_file(rig) == "", "the fault file is not empty before any fault")

    rig.sim.control("fault A HPA on")
    screen = tmux.wait_text(HPA_ROW, HPA_COLUMN, "FLT", 20, styled=True)
    seen = screen.colours(HPA_ROW, HPA_COLUMN, 3)
    fault = e2elib.pc_to_terminal_colour(e2elib.FAULT_COLOUR)
    expect(seen == {fault}, f"FLT drawn in colours {seen}, expected {{{fault}}}", screen)

    # The fault stays set over further polls of unit A's fault status: still
    # one record.
    mark = len(rig.sim.frames())
    for _ in range(2):
        k, _line = rig.sim.wait_frame(r"<2/PACFS_", 20, after=mark)
        mark = k + 1
    rig.sim.wait_frame(r"<", 20, after=mark)  # the request after it: its reply was handled
    lines = fault_file(rig).splitlines(keepends=True)
    expect(len(lines) == 1 and RECORD.match(lines[0]),
           f"trv_lk.flt should hold one HPA record of unit A, holds {lines!r}")
    log(f"trv_lk.flt: {lines[0]!r}")

    tmux.keys("F5")
    tmux.wait_text(1, 18, "REDUNDANT CONFIGURATION - CURRENT FAULT LOG", 10)
    # The terminal may show the screen's first rows before the rest of the
    # update has reached it: wait for the list itself.
    screen = tmux.wait_text(7, 44, "HPA:  High Power Amplifier fault", 10)
    expect(screen.has(3, 22, "Total number of stored faults = 1"), "fault count is not 1", screen)
    # The newest record on the first list row: number, equipment, text.
    expect(screen.has(7, 5, "1") and screen.has(7, 34, "Unit A")
           and screen.has(7, 44, "HPA:  High Power Amplifier fault"),
           "the record is not on the fault log screen's first row", screen)

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")
    lines = fault_file(rig).splitlines(keepends=True)
    expect(len(lines) == 1 and RECORD.match(lines[0]),
           f"after F7 trv_lk.flt should hold the one record, holds {lines!r}")
    leftovers = [n for n in os.listdir(rig.workdir) if n.startswith(".trv_lk70-tmp.")]
    expect(not leftovers, f"temporary files left next to the fault file: {leftovers}")


if __name__ == "__main__":
    e2elib.main(check)
