#!/usr/bin/env python3
"""Every reply answers its own request, against the simulator in a real
terminal.

1. Status screen, acknowledgements taking 0.8 s: Space on the switch unit's
   "ULS = ", Enter, and Esc at once. The acknowledgement that comes after
   the Esc is the command's: trv_lk.flt stays as it was, no "FLT" appears,
   and the switch unit reads "B" from then on.
2. Comm/util screen, replies taking 0.3 s so that a poll is nearly always
   out: Space on the switch unit's "Parity    = " and Enter. The command
   leaves at even parity (the one both sides use), the console follows the
   equipment to odd parity and keeps the link: no "No Communication" for
   20 s, and a change on the equipment still reaches the screen."""

import re
import time

import e2elib
from e2elib import expect, log

SWITCH_ULS = (7, 10)
SWITCH_PARITY = (8, 18)
UNIT_A_LOCK = (15, 43)


def wait_cursor(tmux, where, what):
    e2elib.wait_until(lambda: tmux.cursor() == where, 5, f"the cursor on {what} {where}",
                      describe=lambda: f"cursor at {tmux.cursor()}\n" + tmux.screen().dump())


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def late_acknowledgement_after_esc():
    rig = e2elib.Rig("answer-esc", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait_text(*SWITCH_ULS, "A", 20)
    tmux.wait_contains("OK ", 20)  # the fault status has been read
    rig.sim.wait_frame(r"<3/PACFS_", 30)  # unit B's fault status read
    flt_before = read(rig.path("trv_lk.flt"))
    rig.sim.control("ack-delay 800")

    wait_cursor(tmux, SWITCH_ULS, "the switch unit's ULS")
    before = len(rig.sim.frames())
    tmux.keys("Space")
    tmux.keys("Enter")
    index, line = rig.sim.wait_frame(r"<1/ULS_B\b", 15, after=before)
    tmux.keys("Escape")
    log(f"simulator received: {line}; Esc pressed before its acknowledgement")

    # The acknowledgement, then a few polls of every device.
    rig.sim.wait_frame(r"<1/PACFS_", 30, after=index + 1)
    rig.sim.wait_frame(r"<3/PACFS_", 30, after=index + 1)
    screen = tmux.wait(lambda s: s.has(*SWITCH_ULS, "B"), 20, 'the switch unit\'s ULS reading "B"')
    expect("FLT" not in "\n".join(screen.lines), 'a reply was taken for another request: "FLT" shown', screen)
    expect(read(rig.path("trv_lk.flt")) == flt_before, "trv_lk.flt changed: a false fault record", screen)


def parity_step_while_a_poll_is_out():
    rig = e2elib.Rig("answer-parity", ["--address", "1", "--baud", "9600", "--parity", "EV",
                                       "--turnaround", "300"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.keys("F3")
    tmux.wait_text(*SWITCH_PARITY, "EV", 30)
    tmux.wait_text(*UNIT_A_LOCK, "EN", 60)
    tmux.keys("Down", "Down")
    wait_cursor(tmux, SWITCH_PARITY, "the switch unit's parity")

    before = len(rig.sim.frames())
    tmux.keys("Space", "Enter")
    index, line = rig.sim.wait_frame(r"<1/PS_OD\b", 15, after=before)
    log(f"simulator received: {line}")
    expect(" OD " not in line, "the command left at odd parity, where the equipment was not")
    tmux.wait_text(*SWITCH_PARITY, "OD", 15)

    # 20 s of polling at the new parity without a lost device.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        screen = tmux.screen()
        expect(not screen.contains("No Communication"), "the link was lost after the parity change", screen)
        time.sleep(0.5)
    answered = [l for l in rig.sim.frames()[index + 1:] if re.search(r"\bOD\b.*answered", l)]
    expect(len(answered) >= 10, f"only {len(answered)} requests answered at odd parity",
           "\n".join(rig.sim.frames()[-15:]))
    rig.sim.control("set A lock LK")
    tmux.wait_text(*UNIT_A_LOCK, "LK", 60)
    ini = read(rig.path("trv_lk.ini")) or b""
    expect(b"user_ps = 1\r\n" in ini, f"trv_lk.ini does not keep the odd parity: {ini!r}")


def check():
    late_acknowledgement_after_esc()
    parity_step_while_a_poll_is_out()


if __name__ == "__main__":
    e2elib.main(check)
