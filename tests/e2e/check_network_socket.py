#!/usr/bin/env python3
"""The serial line over raw TCP: a real ser2net on 127.0.0.1 with a plain
TCP accepter (its port fixed at 9600 even, 7 data bits, 2 stop bits) in
front of the simulator's pseudo-terminal, the console on
socket://127.0.0.1:PORT. The console polls through it, refuses Alt+B (the
server's port cannot follow a change of speed) with a word on row 30 and
sends nothing, and polls again without being restarted after ser2net was
killed and started again."""

import os

import e2elib
import ser2netlib
from e2elib import expect, log


def wait_polled(rig, after, timeout):
    for address in (1, 2, 3):
        _, line = rig.sim.wait_frame(rf"<{address}/\S+ .*\[9600 EV/NO stop 2\].*answered", timeout, after=after)
        log(f"polled: {line}")


def check():
    rig = e2elib.Rig("socket", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    server = ser2netlib.Ser2net(rig.workdir, rig.sim.link, "raw").start()
    rig.port_name = server.url
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    wait_polled(rig, 0, 30)
    tmux.wait(lambda s: "No Communication" not in s.lines[1], 20, "every device identified")
    log(f"polling through {server.url}")

    with open(os.path.join(rig.workdir, "trv_lk.ini"), "rb") as f:
        stored_before = f.read()
    tmux.keys("F4")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE", 10)
    before = len(rig.sim.frames())
    tmux.keys("M-b")
    tmux.wait_text(30, 1, "NETWORK PORT: its line settings are fixed on the server", 5)
    tmux.keys("Up")
    tmux.keys("Enter")
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    wait_polled(rig, before, 30)
    expect(not any("BR_" in f for f in rig.sim.frames()[before:]), "a speed change went to the equipment")
    with open(os.path.join(rig.workdir, "trv_lk.ini"), "rb") as f:
        stored = f.read()
    expect(stored == stored_before, f"the stored settings changed: {stored!r}")

    pane_pid = tmux.pane_pid()
    server.kill()
    tmux.wait(lambda s: "No Communication" in s.lines[1], 20, "a device shown without communication")
    server.start()
    wait_polled(rig, len(rig.sim.frames()), 40)
    screen = tmux.wait(lambda s: "No Communication" not in s.lines[1], 30, "every device answering again")
    expect(tmux.pane_pid() == pane_pid and not os.path.exists(rig.status_file),
           "the console was restarted", screen)

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status after F7 is not 0")


if __name__ == "__main__":
    e2elib.main(check)
