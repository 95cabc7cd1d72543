#!/usr/bin/env python3
"""The line's black box, round trip: a session against the simulator with
TRV_LK70_LINELOG set, faults raised and cleared; the file it leaves is
played with lk70sim --replay as the equipment's side to a fresh console,
which shows the same status screen and records the same faults."""

import os

import e2elib
from e2elib import expect, log

HPA_A = (12, 49)  # unit A's "HPA = " value
HPA_B = (12, 75)  # unit B's
SIM = ["--address", "1", "--baud", "19200", "--parity", "EV"]


def faults(rig):
    """The recorded faults without their date and time: device and text."""
    try:
        with open(rig.path("trv_lk.flt"), "rb") as f:
            return [tuple(line.split(b"\t")[2:]) for line in f.read().splitlines()]
    except FileNotFoundError:
        return []


def status_rows(screen):
    # Row 24 holds the "*Polling*" mark, which moves with each request.
    return [line for n, line in enumerate(screen.lines[:27], 1) if n != 24]


def record(line_log):
    rig = e2elib.Rig("linelog", SIM, baud=19200)
    rig.start_with_stored_settings({"TRV_LK70_LINELOG": line_log})
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(*HPA_A, "OK ", 20)
    # Raised on both units, then cleared: two records, "OK*" left latched.
    steps = [(["fault A HPA on", "fault B HPA on"], [(HPA_A, "FLT"), (HPA_B, "FLT")]),
             (["clear A", "clear B"], [(HPA_A, "OK*"), (HPA_B, "OK*")])]
    for controls, shown in steps:
        for control in controls:
            rig.sim.control(control)
        for where, text in shown:
            tmux.wait_text(*where, text, 20)
    screen = tmux.screen()
    recorded = faults(rig)
    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "the recording console's exit status is not 0")
    expect(len(recorded) == 2, f"the session recorded {recorded}")
    return status_rows(screen), recorded


def replay(line_log, rows, recorded):
    rig = e2elib.Rig("linereplay", ["--replay", line_log, *SIM], baud=19200)
    rig.start_with_stored_settings()
    tmux = rig.tmux
    screen = tmux.wait(lambda s: status_rows(s) == rows, 60, "the replayed status screen to match the recorded one")
    expect(faults(rig) == recorded, f"the replay recorded {faults(rig)}, the session {recorded}", screen)
    log(f"replayed: {len(recorded)} faults, the same status screen")


def check():
    workdir = e2elib.make_workdir("linelog-file")
    line_log = os.path.join(workdir, "line.log")
    rows, recorded = record(line_log)
    with open(line_log, errors="replace") as f:
        text = f.read()
    log(f"line log: {len(text)} bytes, {text.count(chr(10))} lines")
    expect(text.startswith("# trv_lk70 line log opened "), "the log has no header")
    expect("@<2/PACFS_ +" in text, "no reply to unit A's fault status in the log")
    replay(line_log, rows, recorded)


if __name__ == "__main__":
    e2elib.main(check)
