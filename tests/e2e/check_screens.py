#!/usr/bin/env python3
"""Every screen is reached by its key, with live values where the screen
shows the equipment: F2 pre-select, F3 comm/util, F4 terminal mode, Alt+K
key definitions (and Alt+X back), F5 fault log, F1 status again."""

import e2elib
from e2elib import expect, log

# (keys, row, column, text that identifies the screen)
STEPS = [
    (["F2"], 1, 18, "REDUNDANT CONFIGURATION - PRE-SELECT SCREEN"),
    (["F3"], 1, 19, "REDUNDANT CONFIGURATION - COMM/UTIL SCREEN"),
    (["F4"], 1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE"),
    (["M-k"], 2, 24, "KEY DEFINITION / MACROS SCREEN"),
    (["M-x"], 1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE"),
    (["F5"], 1, 18, "REDUNDANT CONFIGURATION - CURRENT FAULT LOG"),
    (["F1"], 1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN"),
]


def check():
    rig = e2elib.Rig("screens", ["--address", "1", "--baud", "9600",
                                 "--parity", "EV"])
    rig.sim.control("set B ucf 6111.25")
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(7, 61, "6111.250", 20)

    for keys, row, column, title in STEPS:
        tmux.keys(*keys)
        screen = tmux.wait_text(row, column, title, 10)
        log(f"{' '.join(keys)}: {title}")
        if keys == ["F2"]:
            # Unit A's second pre-select, read from the unit.
            # (Waited for: the terminal may show the title before the rest.)
            tmux.wait_text(4, 34, "PRE-SELECT #1", 5)
            tmux.wait_text(15, 34, "6250.000", 20)
        elif keys == ["F3"]:
            # Addresses from the settings, the units' RSW values polled.
            tmux.wait(lambda s: s.has(6, 18, "1") and s.has(6, 44, "2") and s.has(6, 71, "3")
                      and s.has(7, 44, "9600"), 10, "addresses 1, 2, 3 and 9600 baud")
            tmux.wait(lambda s: s.has(18, 43, "DEP") and s.has(18, 70, "DEP"), 30,
                      'both units\' " RSW = " read "DEP"')
        elif keys == ["F4"]:
            # The panel marks the speed and parity in use: 9600 and even.
            screen = tmux.wait(lambda s: s.has(5 + 2, 68 + 1, "X") and s.has(12 + 2, 65 + 1, "X"),
                               5, "the panel's marks at 9600 and Even")
        elif keys == ["F5"]:
            tmux.wait_text(3, 22, "Total number of stored faults = 0", 5)

    # Back on the status screen the values are drawn again and polling goes on.
    tmux.wait_text(7, 61, "6111.250", 10)
    rig.sim.control("set B ucf 6112.5")
    tmux.wait_text(7, 61, "6112.500", 20)


if __name__ == "__main__":
    e2elib.main(check)
