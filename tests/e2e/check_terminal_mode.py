#!/usr/bin/env python3
"""Terminal mode: a typed raw command goes out, the simulator answers and
the reply is echoed; Alt+B to another speed moves the simulator and the
console together, and polling works again at the new speed after F1.
The new speed is in trv_lk.ini after F7, and the next start with the stored
settings polls at it."""

import os

import e2elib
from e2elib import expect, log

# Panel rows and columns on the screen (the panel window starts at row 3,
# column 2).
MARK_COLUMN_BAUD = 68 + 1
ROW_9600, ROW_4800 = 5 + 2, 6 + 2


def check():
    rig = e2elib.Rig("terminal", ["--address", "1", "--baud", "9600",
                                  "--parity", "EV"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait(lambda s: "UNIT B: No Communication" not in s.lines[1], 20, "unit B identified")

    tmux.keys("F4")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE", 10)
    before = len(rig.sim.frames())
    tmux.type("<1/et_")
    tmux.wait_contains("<1/ET_", 5)  # typed letters appear as capitals
    tmux.keys("Enter")
    rig.sim.wait_frame(r"<1/ET_", 10, after=before)
    # The reply, echoed in the terminal window (columns 2 to 50).
    screen = tmux.wait(lambda s: any(">1/ET_" in line[1:50] and "316 SW_1.10" in line[1:50]
                                     for line in s.lines[2:23]), 10, "the echoed identification reply")
    log("reply echoed")

    # Alt+B, Down (9600 to 4800), Enter.
    expect(screen.has(ROW_9600, MARK_COLUMN_BAUD, "X"), "9600 is not marked", screen)
    tmux.keys("M-b")
    tmux.keys("Down")
    tmux.wait(lambda s: s.has(ROW_4800, MARK_COLUMN_BAUD, "X") and s.has(ROW_9600, MARK_COLUMN_BAUD, " "),
              5, "the mark moved to 4800")
    before = len(rig.sim.frames())
    tmux.keys("Enter")
    index, line = rig.sim.wait_frame(r"<1/BR_4800", 10, after=before)
    log(f"simulator received: {line}")
    # The acknowledgement echoed: the console retunes its port on it.
    tmux.wait(lambda s: any(">1/BR_" in line[1:50] for line in s.lines[2:23]), 10,
              "the echoed baud-rate acknowledgement")

    # Back to the status screen: the next polls reach the switch unit and
    # the units at 4800 baud and are answered.
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    for address in (1, 2, 3):
        k, line = rig.sim.wait_frame(rf"<{address}/\S+.*4800.*answered", 30, after=index + 1)
        log(f"polled at 4800: {line}")
    rig.sim.control("set A ucf 6222.125")
    tmux.wait_text(7, 35, "6222.125", 30)
    screen = tmux.screen()
    expect("No Communication" not in screen.lines[1], "a device is shown without communication", screen)

    # F7; the stored settings now hold 4800 baud (index 1).
    tmux.keys("F7")
    status = rig.wait_exit(10)
    expect(status == 0, f"exit status {status} after F7")
    with open(rig.path("trv_lk.ini"), "rb") as f:
        stored = f.read().decode()
    expect("user_br = 1\r\n" in stored, f"trv_lk.ini does not hold 4800 baud:\n{stored}")
    log("trv_lk.ini holds the new speed")

    # The next start with the stored settings talks at 4800 at once.
    tmux.kill()
    os.remove(rig.status_file)
    rig.tmux = e2elib.Tmux("terminal-restart")
    after = len(rig.sim.frames())
    rig.start_with_stored_settings()
    rig.tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    k, line = rig.sim.wait_frame(r"<1/\S+.*4800.*answered", 30, after=after)
    log(f"after the restart, polled at 4800: {line}")
    rig.tmux.wait(lambda s: "No Communication" not in s.lines[1], 20, "every device answering")
    rig.tmux.keys("F7")
    rig.wait_exit(10)


if __name__ == "__main__":
    e2elib.main(check)
