#!/usr/bin/env python3
"""Equipment that answers 5 ms after the request, behind a real ser2net
that forwards every character at once (chardelay: false), over RFC 2217 and
over raw TCP: the answer starts while the console cannot yet know that its
own frame has left the far side's line, and must still be taken whole.
Every device shows its values, and none ever shows "No Communication"."""

import time

import e2elib
import ser2netlib
from e2elib import expect, log

def run(protocol):
    rig = e2elib.Rig(f"fast-{protocol}", ["--address", "1", "--baud", "9600", "--parity", "EV", "--turnaround", "5"])
    server = ser2netlib.Ser2net(rig.workdir, rig.sim.link, protocol, name=f"fast{protocol}", chardelay=False).start()
    rig.port_name = server.url
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    screen = tmux.wait(lambda s: "No Communication" not in s.lines[1] and "SW_" in s.lines[1], 30,
                       "every device identified")
    # Every field of every column filled from a reply: no template left.
    screen = tmux.wait(lambda s: not any("XX" in line for line in s.lines[6:22]), 40, "every value shown")
    expect(screen.lines[6].count("6123.500") == 2, "both units' frequencies shown", screen)
    # A few poll cycles more: no request goes unanswered.
    end = time.monotonic() + 4
    while time.monotonic() < end:
        screen = tmux.screen()
        expect("No Communication" not in screen.lines[1], f"a device lost over {protocol}", screen)
        time.sleep(0.2)
    answered = [f for f in rig.sim.frames() if "answered" in f]
    log(f"{protocol}: {len(answered)} requests answered through {server.url}")
    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status after F7 is not 0")


def check():
    for protocol in ("rfc2217", "raw"):
        run(protocol)


if __name__ == "__main__":
    e2elib.main(check)
