#!/usr/bin/env python3
"""The first question at start counts down the seconds until the stored
settings are taken, and the count goes once answered.

The progress of "Acquire Comm?": below the screen's keys the count of
attempts advances with every attempt the simulator hears (address and speed
as heard), with the time left and the word that any key stops the search;
a key stops it after the current attempt, "NO " stands at the marker, the
rows are blank again and nothing more is tried."""

import re

import e2elib
from e2elib import expect, log

ACQUIRE = (10, 46)  # unit A's "Acquire Comm?" value, single configuration
ATTEMPT = re.compile(r"Acquire Comm\?  attempt (\d+) of 1827: address (\d+), (\d+) baud, even parity")


def check():
    # The terminal answers at address 200: far beyond the attempts watched.
    rig = e2elib.Rig("progress", ["--single", "--address", "200", "--baud", "9600", "--parity", "EV"],
                     redundant=False, address=1, baud=9600, parity="even")
    rig.start_console()
    tmux = rig.tmux
    countdown = re.compile(r"\(without an answer, the stored values are used in +(\d+) s\)")
    first = tmux.wait(lambda s: countdown.search(s.lines[5]), 10, "the count-down under the first question")
    start = int(countdown.search(first.lines[5]).group(1))
    tmux.wait(lambda s: countdown.search(s.lines[5]) and int(countdown.search(s.lines[5]).group(1)) < start,
              5, "the count-down going down")
    tmux.keys("Enter")
    tmux.wait_contains("Strike any key when ready", 10)
    screen = tmux.screen()
    expect(not countdown.search(screen.dump()), "the count-down stayed after the answer", screen)
    tmux.keys("Space")
    tmux.wait_text(1, 18, "SINGLE MXU-740 CONFIGURATION - STATUS SCREEN", 15)
    tmux.keys("F3")
    tmux.wait_text(1, 16, "SINGLE MXU-740 CONFIGURATION - COMM/UTIL SCREEN", 10)
    for _ in range(3):
        tmux.keys("Down")
    e2elib.wait_until(lambda: tmux.cursor() == ACQUIRE, 5, "the cursor on Acquire Comm?")
    tmux.keys("Space")
    tmux.wait_text(*ACQUIRE, "YES", 5)
    before = len(rig.sim.frames())
    tmux.keys("Enter")

    # "WORKING" blinks in the field's place, its last letter in the column's
    # last cell: the frame's line beside it stays whole.
    screen = tmux.wait_text(*ACQUIRE, "WORKING", 5)
    expect(screen.has(ACQUIRE[0], ACQUIRE[1], "WORKING\u2502\u2502"), "WORKING covers the frame", screen)

    # Each attempt the simulator hears is on row 28 with its number.
    for n in range(1, 4):
        k, frame = rig.sim.wait_frame(r"<\d+/PS_", 10, after=before + n - 1)
        heard = re.search(r"<(\d+)/PS_\s+\[(\d+) ", frame)

        def shows_attempt(screen):
            m = ATTEMPT.search(screen.lines[27])
            return m and (int(m.group(1)), m.group(2), m.group(3)) == (n, heard.group(1), heard.group(2))

        screen = tmux.wait(shows_attempt, 5, f"attempt {n} ({heard.group(1)}, {heard.group(2)} baud) on row 28")
        expect("Any key stops the search." in screen.lines[28] and "left at 2.5 s an attempt" in screen.lines[28],
               "row 29 does not give the time left and the key", screen)
        log(f"row 28: {screen.lines[27].strip()}")
        expect(screen.has(27, 12, "<F5> - Fault Log"), "the progress covers the screen's keys", screen)

    tmux.keys("Down")  # any key; this one only moves the selection afterwards
    screen = tmux.wait(lambda s: s.has(*ACQUIRE, "NO ") and not s.lines[27].strip(), 10,
                       "the search stopped: NO at the marker, row 28 blank")
    expect(not screen.lines[28].strip(), "row 29 still holds the progress", screen)

    # The attempts go up through the addresses; polling afterwards asks only
    # address 1 (the settings were not changed).
    def highest_address():
        found = [int(m.group(1)) for m in (re.search(r"<(\d+)/PS_", f) for f in rig.sim.frames()[before:]) if m]
        return max(found)

    stopped = highest_address()
    rig.sim.wait_frame(r"<1/", 10, after=len(rig.sim.frames()))
    e2elib.wait_until(lambda: len(rig.sim.frames()) > before + stopped + 3, 10, "a few polls")
    expect(3 <= stopped <= 5 and highest_address() == stopped,
           f"stopped at address {stopped}, later attempts reached {highest_address()}")

if __name__ == "__main__":
    e2elib.main(check)
