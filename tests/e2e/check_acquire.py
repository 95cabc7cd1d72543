#!/usr/bin/env python3
"""Communication acquisition in the single configuration: the console is
set for address 1 at 9600 baud, the terminal answers at address 3 and 4800
baud. YES on "Acquire Comm?" finds it (in the third pass, at 4800 baud, over
the first group of addresses; about a minute and a half of real time) and
polling then works at the settings found."""

import re

import e2elib
from e2elib import expect, log

# Unit A's column of the comm/util screen in the single configuration.
ADDRESS, BAUD, PARITY, ACQUIRE = (6, 44), (7, 44), (8, 44), (10, 46)


def check():
    rig = e2elib.Rig("acquire", ["--single", "--address", "3", "--baud", "4800", "--parity", "EV"],
                     redundant=False, address=1, baud=9600, parity="even")
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 18, "SINGLE MXU-740 CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_contains("UNIT A: No Communication", 20)

    tmux.keys("F3")
    tmux.wait_text(1, 16, "SINGLE MXU-740 CONFIGURATION - COMM/UTIL SCREEN", 10)
    tmux.wait_text(*ACQUIRE, "NO ", 5)
    for _ in range(3):  # Address, Baud Rate, Parity, Acquire Comm?
        tmux.keys("Down")
    e2elib.wait_until(lambda: tmux.cursor() == ACQUIRE, 5, "the cursor on Acquire Comm?",
                      describe=lambda: f"cursor at {tmux.cursor()}\n" + tmux.screen().dump())
    tmux.keys("Space")
    tmux.wait_text(*ACQUIRE, "YES", 5)
    before = len(rig.sim.frames())
    tmux.keys("Enter")
    tmux.wait_contains("WORKING", 5)  # the search shows that it runs

    # The search: answered at last by the terminal at address 3, 4800 baud.
    index, line = rig.sim.wait_frame(r"^.*<3/.*4800.*answered", 150, after=before)
    log(f"search answered: {line}")
    # The attempts: addresses 1 to 9 at 19200, then at 9600, then 1 to 3 at
    # 4800, where the terminal answers.
    attempts = [re.search(r"<(\d+)/PS_\s+\[(\d+) ", l) for l in rig.sim.frames()[before:index + 1]]
    seen = [(int(m.group(1)), int(m.group(2))) for m in attempts if m]
    expected = ([(a, 19200) for a in range(1, 10)] + [(a, 9600) for a in range(1, 10)]
                + [(a, 4800) for a in range(1, 4)])
    expect(seen == expected, f"search attempts (address, baud) {seen}, expected {expected}")
    screen = tmux.wait(lambda s: s.has(*ADDRESS, "3 ") and s.has(*BAUD, "4800"), 30,
                       "address 3 and 4800 baud on the comm/util screen")
    expect(not screen.contains("FAILED"), "the search reports failure", screen)

    # Polling at the settings found: the status screen shows the terminal.
    tmux.keys("F1")
    tmux.wait_text(1, 18, "SINGLE MXU-740 CONFIGURATION - STATUS SCREEN", 10)
    tmux.wait(lambda s: "UNIT A: No Communication" not in s.lines[1], 30, "unit A identified")
    rig.sim.control("set T ucf 6150.75")
    tmux.wait_text(7, 35, "6150.750", 30)
    k, line = rig.sim.wait_frame(r"<3/PACOS_.*4800.*answered", 30, after=index + 1)
    log(f"polled after the search: {line}")


if __name__ == "__main__":
    e2elib.main(check)
