#!/usr/bin/env python3
"""A terminal type the console cannot draw on ends it at once, before the
first question and before the port is opened: TERM naming no terminfo
entry, and TERM=dumb. Exit status 1, the terminal type named on standard
error, nothing on the line."""

import time

import e2elib
from e2elib import expect, log


def check():
    for term in ("nosuchterm", "dumb"):
        rig = e2elib.Rig(f"term-{term}", ["--address", "1"])
        rig.start_console({"TERM": term})
        status = rig.wait_exit(10)
        err = rig.stderr()
        expect(status == 1, f"TERM={term}: exit status {status}, expected 1")
        expect(f'"{term}"' in err, f"TERM={term}: standard error does not name the type: {err!r}")
        time.sleep(0.3)  # a frame, had one gone out, is in the log by now
        expect(not rig.sim.frames(), f"TERM={term}: frames on the line: {rig.sim.frames()}")
        screen = rig.tmux.screen()
        expect(not screen.contains("Use last values"), f"TERM={term}: the first question was asked", screen)
        rig.tmux.kill()
        log(f"TERM={term}: exit 1, {err.strip().splitlines()[-1]!r}")


if __name__ == "__main__":
    e2elib.main(check)
