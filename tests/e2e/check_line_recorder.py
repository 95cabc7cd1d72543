#!/usr/bin/env python3
"""The line's black box, round trip: a session against the simulator with
TRV_LK70_LINELOG set, faults raised and cleared around a field change and a
terminal-mode line; the file it leaves is played with lk70sim --replay as
the equipment's side to a fresh console, which never sends the change or the
line, yet shows the same status screen and records the same faults."""

import os

import e2elib
from e2elib import expect, log

HPA_A = (12, 49)  # unit A's "HPA = " value
HPA_B = (12, 75)  # unit B's
UCF_A = (7, 35)   # unit A's "UCF = " value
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


def raise_and_clear(rig, steps):
    for controls, shown in steps:
        for control in controls:
            rig.sim.control(control)
        for where, text in shown:
            rig.tmux.wait_text(*where, text, 20)


def record(line_log):
    rig = e2elib.Rig("linelog", SIM, baud=19200)
    rig.start_with_stored_settings({"TRV_LK70_LINELOG": line_log})
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(*HPA_A, "OK ", 20)
    # Raised on unit A, then a field change and a terminal-mode line the
    # replaying console will not send, then raised on unit B and both
    # cleared: two records, "OK*" left latched.
    raise_and_clear(rig, [(["fault A HPA on"], [(HPA_A, "FLT")])])
    tmux.keys("Tab")
    e2elib.wait_until(lambda: tmux.cursor() == UCF_A, 5, "the cursor on unit A's UCF")
    before = len(rig.sim.frames())
    tmux.type("6100.500")
    tmux.keys("Enter")
    index, _ = rig.sim.wait_frame(r"<2/UCF_6100\.500\b", 15, after=before)
    tmux.wait_text(*UCF_A, "6100.500", 15)
    rig.sim.wait_frame(r"<3/PACOS_", 20, after=index + 1)  # polling again
    tmux.keys("F4")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE", 10)
    tmux.type("<1/et_")
    tmux.keys("Enter")
    tmux.wait(lambda s: any(">1/ET_" in line[1:50] for line in s.lines[2:23]), 10, "the echoed reply")
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    raise_and_clear(rig, [(["fault B HPA on"], [(HPA_B, "FLT")]),
                          (["clear A", "clear B"], [(HPA_A, "OK*"), (HPA_B, "OK*")])])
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
    said = rig.sim.transcript()
    expect("recorded command is not sent" in said and "<2/UCF_6100.500" in said,
           f"the replay did not say what it cannot replay:\n{said}")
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
    expect(" sent <2/UCF_6100.500\\r" in text and " sent <1/ET_\\r" in text,
           "the field change or the terminal-mode line is not in the log")
    replay(line_log, rows, recorded)


if __name__ == "__main__":
    e2elib.main(check)
