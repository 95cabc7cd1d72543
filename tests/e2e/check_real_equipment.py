#!/usr/bin/env python3
"""Real equipment's forms and a quick operator: two simultaneous faults of
unit A carried by one CR-valued fault character (RST 0x01 and DL 0x04 with
the filler bit 0x08: 0x0D) show "FLT" on both indicators and give two
records in trv_lk.flt; F6 and F4 pressed together leave every key working."""

import time

import e2elib
from e2elib import expect, log

RST_ROW, DL_ROW, UNIT_A_COLUMN = 7, 9, 49


def fault_lines(rig):
    try:
        with open(rig.path("trv_lk.flt"), "rb") as f:
            return f.read().decode("latin-1").splitlines(keepends=True)
    except FileNotFoundError:
        return []


def check():
    rig = e2elib.Rig("realeq", ["--address", "1", "--baud", "9600", "--parity", "EV",
                                "--fault-bytes", "filled"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(RST_ROW, UNIT_A_COLUMN, "OK ", 20)
    tmux.wait_text(DL_ROW, UNIT_A_COLUMN, "OK ", 20)

    rig.sim.control("fault A RST on")
    rig.sim.control("fault A DL on")
    mark = len(rig.sim.frames())
    k, _line = rig.sim.wait_frame(r"<2/PACFS_", 20, after=mark)
    rig.sim.wait_frame(r"<", 20, after=k + 1)  # its reply has been handled
    screen = tmux.wait(lambda s: s.has(RST_ROW, UNIT_A_COLUMN, "FLT") and s.has(DL_ROW, UNIT_A_COLUMN, "FLT"),
                       10, "FLT on unit A's RST and DL")
    expect(screen.has(RST_ROW + 1, UNIT_A_COLUMN, "OK "), "unit A's UL should stay OK", screen)
    lines = fault_lines(rig)
    expect(len(lines) == 2 and all("\tUnit A\t" in line for line in lines)
           and any("RST:" in line for line in lines) and any("DL:" in line for line in lines),
           f"trv_lk.flt should hold unit A's RST and DL records, holds {lines!r}")
    log(f"trv_lk.flt: {lines!r}")

    # F6 (re-check) and F4 in one breath: terminal mode, and keys still work.
    mark = len(rig.sim.frames())
    tmux.keys("F6", "F4")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE", 10)
    # The re-check's last request (unit A's fault status) goes out, is
    # answered, and its last step sends nothing.
    rig.sim.wait_frame(r"<2/PACFS_", 15, after=mark)
    time.sleep(0.5)
    tmux.keys("F5")
    tmux.wait_text(1, 18, "REDUNDANT CONFIGURATION - CURRENT FAULT LOG", 10)
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")
    expect(len(fault_lines(rig)) == 2, f"after F7 trv_lk.flt should still hold two records: {fault_lines(rig)!r}")


if __name__ == "__main__":
    e2elib.main(check)
