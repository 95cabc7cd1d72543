#!/usr/bin/env python3
"""Start-up with stored settings to the live status screen: the values the
simulator holds appear at their places on the status screen, in their
colours, for the switch unit and both units."""

import e2elib
from e2elib import expect, log, pc_to_terminal_colour as colour

# (device, key, value given to the simulator, row, column, text shown)
READINGS = [
    ("A", "ucf", "6234.125", 7, 35, "6234.125"),
    ("B", "dcf", "3712.5", 10, 61, "3712.500"),
    ("A", "uct", "41", 17, 35, "41 C "),
    ("B", "tuv", "11.6", 20, 61, "11.6 V"),
    ("S", "xva", "12.7", 17, 10, "12.7 V"),
]


def check():
    rig = e2elib.Rig("startup", ["--address", "1", "--baud", "9600",
                                 "--parity", "EV"])
    for device, key, value, *_ in READINGS:
        rig.sim.control(f"set {device} {key} {value}")
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)

    for device, key, value, row, column, shown in READINGS:
        tmux.wait_text(row, column, shown, 20)
        log(f"{device} {key} {value} shown as {shown!r} at {row},{column}")

    # Colours: a settable value in the editable colour, a reading in the
    # text colour, a fault indicator that reads OK in the text colour.
    screen = tmux.wait_text(12, 75, "OK ", 20, styled=True)
    cases = [
        ("unit A UCF value", 7, 35, 8, e2elib.EDITABLE_COLOUR),
        ("unit A UCT reading", 17, 35, 3, e2elib.TEXT_COLOUR),
        ("unit B HPA indicator", 12, 75, 3, e2elib.TEXT_COLOUR),
        ("heading OPERATING", 4, 30, 9, e2elib.INACTIVE_COLOUR),
    ]
    for what, row, column, length, pc in cases:
        seen = screen.colours(row, column, length)
        expect(seen == {colour(pc)}, f"{what}: colours {seen}, expected {{{colour(pc)}}}", screen)

    # The operator's cursor stands on the switch unit's first field.
    expect(tmux.cursor() == (7, 10), f"cursor at {tmux.cursor()}, expected (7, 10)", screen)

    # A reading that changes in the simulator changes on the screen.
    rig.sim.control("set A ucf 6300.5")
    tmux.wait_text(7, 35, "6300.500", 20)
    expect(tmux.cursor() == (7, 10), "a redraw moved the operator's cursor", tmux.screen())

    # The devices' identifications replace "No Communication" on row 2, and
    # nothing of the old text is left beside them.
    screen = tmux.wait(lambda s: "No Communication" not in s.lines[1], 20,
                       "every device identified on the banner line")
    banner = [("switch unit", 7, "316 SW_1.10", 22), ("unit A", 29, "UNIT A: 740 SW_2.10", 26),
              ("unit B", 55, "UNIT B: 740 SW_2.10", 26)]
    for what, column, text, room in banner:
        shown = screen.text(2, column, room)
        expect(shown.rstrip() == text, f"{what} banner reads {shown!r}, expected {text!r}", screen)


if __name__ == "__main__":
    e2elib.main(check)
