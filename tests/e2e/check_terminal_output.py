#!/usr/bin/env python3
"""What the console sends its terminal: in steady polling the cursor's
visibility is not switched with every half-second blink (the terminal
blinks its cursor itself), and on the Linux text console (TERM=linux,
whose terminfo forbids underline together with colour) the marks under the
status screen's labels still stand out by an attribute."""

import os
import re
import time

import e2elib
from e2elib import expect, log

# Cursor visibility switches of the terminals used here: ?25h/l (cnorm,
# civis), ?12h/l (xterm's blink) and tmux's 34h/l.
CURSOR_SWITCH = re.compile(rb"\x1b\[\?(?:12;)?(?:25|12)[hl]|\x1b\[34[hl]")
# Long enough for eight half-second crossings, so that a switch at each
# one cannot go unseen.
STEADY_SECONDS = 4.5
# The marks under the switch unit's labels (rows 7 to 10, column 4).
MARKED_CELLS = [(7, 4), (8, 4), (9, 4), (10, 4)]


def steady_cursor():
    rig = e2elib.Rig("terminal-output", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings()
    rig.tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    rig.sim.wait_frame(r"<3/PACFS_ .*answered", 40)  # every device polled once
    stream = rig.path("terminal.out")
    rig.tmux.pipe_output(stream)
    time.sleep(STEADY_SECONDS)
    rig.tmux.stop_pipe()
    with open(stream, "rb") as f:
        data = f.read()
    switches = CURSOR_SWITCH.findall(data)
    log(f"{len(data)} bytes in {STEADY_SECONDS} s of polling, {len(switches)} cursor switches")
    expect(len(data) > 0, "nothing was written in steady polling (the pipe saw nothing)")
    expect(len(switches) <= 1, f"the cursor's visibility was switched {len(switches)} times in "
           f"{STEADY_SECONDS} s: {switches!r}")
    rig.tmux.kill()
    rig.sim.stop()


def marks_on_linux_console():
    rig = e2elib.Rig("marks-linux", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings(env={"TERM": "linux"})
    screen = rig.tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15, styled=True)
    screen = rig.tmux.wait(lambda s: all(not s.cells[r - 1][c - 1].plain() for r, c in MARKED_CELLS),
                           10, "the marks at rows 7 to 10, column 4 shown by an attribute", styled=True)
    unmarked = screen.cells[6][10]  # row 7, column 11: a label without a mark
    expect(unmarked.plain(), "a cell without a mark is not plain text", screen)
    log("marks under TERM=linux: " + ", ".join(
        f"({r},{c}) reverse={screen.cells[r - 1][c - 1].reverse} "
        f"underline={screen.cells[r - 1][c - 1].underline}" for r, c in MARKED_CELLS))


def check():
    steady_cursor()
    marks_on_linux_console()


if __name__ == "__main__":
    e2elib.main(check)
