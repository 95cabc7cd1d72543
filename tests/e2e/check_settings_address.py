#!/usr/bin/env python3
"""trv_lk.ini keeps the address of the device the PC talks to: unit B's
address changed to 9, then the switch unit's speed to 19200 on the comm/util
screen; after F7 the next start with the stored settings polls the switch
unit at its own address 1, at 19200, and it answers."""

import e2elib
from e2elib import expect, log

# Comm/util screen, redundant configuration: the switch unit's column and
# unit B's.
SWITCH_BAUD = (7, 18)
UNIT_B_ADDRESS = (6, 71)


def wait_cursor(tmux, where, what):
    e2elib.wait_until(lambda: tmux.cursor() == where, 5, f"the cursor on {what} {where}",
                      describe=lambda: f"cursor at {tmux.cursor()}\n" + tmux.screen().dump())


def check():
    rig = e2elib.Rig("settings-address", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.keys("F3")
    tmux.wait_text(*UNIT_B_ADDRESS, "3", 20)

    tmux.keys("Tab", "Tab")  # unit B's "Address   = "
    wait_cursor(tmux, UNIT_B_ADDRESS, "unit B's address")
    before = len(rig.sim.frames())
    tmux.type("9")
    tmux.keys("Enter")
    k, _line = rig.sim.wait_frame(r"/ASB_9\b.*answered", 15, after=before)
    rig.sim.wait_frame(r"<9/\S+.*answered", 20, after=k + 1)  # the entry is over: polling again

    tmux.keys("Tab")  # round to the switch unit
    tmux.keys("Down")
    wait_cursor(tmux, SWITCH_BAUD, "the switch unit's baud rate")
    before = len(rig.sim.frames())
    tmux.keys("Space")
    tmux.wait_text(*SWITCH_BAUD, "19200", 5)
    tmux.keys("Enter")
    rig.sim.wait_frame(r"<1/BR_19200\b.*answered", 15, after=before)
    after = len(rig.sim.frames())
    rig.sim.wait_frame(r"<1/\S+.*19200.*answered", 20, after=after)  # the PC followed
    with open(rig.path("trv_lk.ini"), "rb") as f:
        stored = f.read()
    log(f"trv_lk.ini: {stored!r}")
    expect(b"user_addr = 1\r\n" in stored and b"user_br = 6\r\n" in stored,
           f"trv_lk.ini after the changes: {stored!r}")

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")
    rig.tmux.kill()
    rig.tmux = e2elib.Tmux(rig.name + "-again")
    before = len(rig.sim.frames())
    rig.start_with_stored_settings()
    rig.tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    k, line = rig.sim.wait_frame(r"<1/\S+.*19200.*answered", 20, after=before)
    log(f"next start: {line}")
    expect(not any("<9/" in l for l in rig.sim.frames()[before:k]),
           "the next start addressed unit B's address as the switch unit's")
    rig.tmux.wait(lambda s: "QBX-316: No Communication" not in s.lines[1], 20, "the switch unit identified")


if __name__ == "__main__":
    e2elib.main(check)
