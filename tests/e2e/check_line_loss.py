#!/usr/bin/env python3
"""The simulator's hangup, unplug and replug: the console sees its line hang
up and come back, or vanish ("No Communication") and return under the same
path, and polls on without being restarted; the equipment keeps its state
(a reading set before the loss is shown after it)."""

import e2elib
from e2elib import log


def check():
    rig = e2elib.Rig("line-loss", ["--address", "1"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait(lambda s: "No Communication" not in s.lines[1], 30, "every device identified")
    rig.sim.control("set A ucf 6222.125")
    tmux.wait_text(7, 35, "6222.125", 30)

    rig.sim.control("hangup")
    after = len(rig.sim.frames())
    k, line = rig.sim.wait_frame(r"answered", 30, after=after)
    log(f"after the hang-up: {line}")
    tmux.wait(lambda s: "No Communication" not in s.lines[1], 40, "every device answering")

    rig.sim.control("unplug")
    tmux.wait(lambda s: "No Communication" in s.lines[1], 30, "No Communication on the banner")
    log("unplugged: No Communication")
    rig.sim.control("replug")
    after = len(rig.sim.frames())
    rig.sim.wait_frame(r"<3/\S+.*answered", 40, after=after)
    tmux.wait(lambda s: "No Communication" not in s.lines[1], 40, "every device answering again")
    tmux.wait_text(7, 35, "6222.125", 5)
    log("replugged: polling again, the state kept")
    tmux.keys("F7")
    rig.wait_exit(10)


if __name__ == "__main__":
    e2elib.main(check)
