#!/usr/bin/env python3
"""A field change acknowledged: Tab to unit A's "UCF = ", type a frequency,
Enter. The simulator receives the command, the screen shows the value the
unit acknowledged and " RF = " "OFF", and the unit holds the new value on
later polls."""

import e2elib
from e2elib import expect, log


def check():
    rig = e2elib.Rig("field", ["--address", "1", "--baud", "9600",
                               "--parity", "EV"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(8, 35, "ON ", 20)  # unit A's RF, polled

    tmux.keys("Tab")
    wait_cursor(tmux, (7, 35), "unit A's UCF value")
    before = len(rig.sim.frames())
    tmux.type("6200.250")
    tmux.keys("Enter")
    index, line = rig.sim.wait_frame(r"<2/UCF_6200\.250\b", 15, after=before)
    log(f"simulator received: {line}")

    screen = tmux.wait(lambda s: s.has(7, 35, "6200.250") and s.has(8, 35, "OFF"), 15,
                       'the acknowledged "6200.250" and RF "OFF"')
    expect(screen.has(8, 29, " RF = "), 'the " RF = " label is missing', screen)

    # Polling resumes and reads the same state back from the unit.
    rig.sim.wait_frame(r"<2/PACOS_", 20, after=index + 1)
    rig.sim.wait_frame(r"<3/PACOS_", 20, after=index + 1)
    screen = tmux.screen()
    expect(screen.has(7, 35, "6200.250") and screen.has(8, 35, "OFF"),
           "the value did not hold on the next poll", screen)


def wait_cursor(tmux, where, what):
    e2elib.wait_until(lambda: tmux.cursor() == where, 5, f"the cursor on {what} {where}",
                      describe=lambda: f"cursor at {tmux.cursor()}\n" + tmux.screen().dump())


if __name__ == "__main__":
    e2elib.main(check)
