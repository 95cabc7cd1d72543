#!/usr/bin/env python3
"""TRV_LK70_TERMLOG naming a FIFO that nobody reads: the console says so on
standard error (naming the path), keeps no session log, and goes on: a
line typed in terminal mode goes out, polling resumes on the status
screen, and F7 ends it with status 0."""

import os

import e2elib
from e2elib import expect, log


def check():
    rig = e2elib.Rig("termlog-fifo", ["--address", "1"])
    fifo = rig.path("session.fifo")
    os.mkfifo(fifo)
    rig.start_with_stored_settings({"TRV_LK70_TERMLOG": fifo})
    rig.tmux.wait_contains("STATUS SCREEN", 15)
    rig.tmux.keys("F4")
    rig.tmux.wait_contains("TERMINAL MODE", 5)
    before = len(rig.sim.frames())
    rig.tmux.type("<1/et_")
    rig.tmux.keys("Enter")
    rig.sim.wait_frame(r"<1/ET_", 5, after=before)
    rig.tmux.keys("F1")
    rig.tmux.wait_contains("STATUS SCREEN", 5)
    after_line = len(rig.sim.frames())
    rig.sim.wait_frame(r"<\d/PAC", 10, after=after_line)
    rig.tmux.keys("F7")
    status = rig.wait_exit(10)
    expect(status == 0, f"exit status {status} after F7, expected 0")
    err = rig.stderr()
    expect(fifo in err and "FIFO" in err, f"standard error does not name the FIFO: {err!r}")
    log("FIFO refused, terminal mode, polling and F7 went on")


if __name__ == "__main__":
    e2elib.main(check)
