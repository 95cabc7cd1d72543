#!/usr/bin/env python3
"""A station that restarts on its own (a power cut) with a settings file as
its DOS PC left it (CR LF, an end-of-file byte) and one value out of range
(user_br = 9): nobody answers the first question, and the console polls
within 20 s of its launch at the speed an empty dialogue answer gives (9600
baud), naming the problem on row 30 instead of waiting in the dialogue."""

import os
import time

import e2elib
from e2elib import expect, log


def check():
    rig = e2elib.Rig("unattended", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    # The demo's settings file, as a DOS PC writes it, with the speed index
    # out of range.
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "fixtures", "trv_lk.ini")
    with open(fixture, "rb") as f:
        settings = f.read()
    expect(settings.endswith(b"\r\n\x1a") and b"user_br = 0\r\n" in settings, f"the fixture is {settings!r}")
    with open(rig.path("trv_lk.ini"), "wb") as f:
        f.write(settings.replace(b"user_br = 0\r\n", b"user_br = 9\r\n"))
    started = time.monotonic()
    rig.start_console()
    index, frame = rig.sim.wait_frame(r"<1/", 25)
    took = time.monotonic() - started
    log(f"first poll {frame!r} after {took:.1f} s")
    expect(took < 20, f"the first poll came {took:.1f} s after the launch, not within 20 s")
    tmux = rig.tmux
    screen = tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    screen = tmux.wait_contains("SETTINGS: trv_lk.ini line 4: user_br", 10)
    expect("Monitor a (1) Redundant System" not in "\n".join(screen.lines),
           "the set-up dialogue ran although nobody answered", screen)
    # The devices answer at the speed used instead.
    tmux.wait(lambda s: "No Communication" not in s.lines[1], 20, "every device identified")
    with open(rig.path("trv_lk.ini"), "rb") as f:
        expect(f.read().endswith(b"display_type = 0\r\n\x1a"), "trv_lk.ini was rewritten")


if __name__ == "__main__":
    e2elib.main(check)
