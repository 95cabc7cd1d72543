#!/usr/bin/env python3
"""A stopped SNMP master never slows the console: with the private snmpd
stopped by SIGSTOP (as a hung daemon or a debugger does) for 30 s, the
console sends as many requests as in the 30 s before (within one) and
answers F5 at once; after SIGCONT the subtree and the notifications come
back. Prints both counts and the F5 response times.

E2E_SNMP_STOP_SECONDS sets the length of both windows (default 30)."""

import os
import signal
import time

import e2elib
import snmplib
from e2elib import CheckFailed, expect, log
from snmplib import ROOT

WINDOW = float(os.environ.get("E2E_SNMP_STOP_SECONDS", "30"))
STATUS_TITLE = "REDUNDANT CONFIGURATION - STATUS SCREEN"
LOG_TITLE = "CURRENT FAULT LOG"
# What tmux shows is read by polling it, so a response is known to within
# one look (a few ms); the bench measures the console's own figure.
F5_LIMIT = 0.5
# The poll schedule repeats every 20 s here (the devices' fault status every
# other cycle: 6 and 9 requests in alternate 10 s): the stopped window starts
# a whole number of those after the running one, so both count the same.
SCHEDULE_PERIOD = 20.0


def key_response(tmux, key, title):
    start = time.monotonic()
    tmux.keys(key)
    tmux.wait_contains(title, 10)
    return time.monotonic() - start


def window(rig, tmux):
    """(requests the simulator logged, F5 response times) over WINDOW s."""
    mark = len(rig.sim.frames())
    responses = []
    end = time.monotonic() + WINDOW
    while time.monotonic() < end - 3:
        responses.append(key_response(tmux, "F5", LOG_TITLE))
        time.sleep(0.5)
        key_response(tmux, "F1", STATUS_TITLE)
        time.sleep(max(0.0, min(1.5, end - time.monotonic())))
    time.sleep(max(0.0, end - time.monotonic()))
    return len(rig.sim.frames()) - mark, responses


def check():
    rig = e2elib.Rig("snmp-stop", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    station = snmplib.SnmpStation(rig.workdir)
    station.start()
    rig.start_with_stored_settings(env={"TRV_LK70_AGENTX": f"unix:{station.agentx}"})
    tmux = rig.tmux
    tmux.wait_text(1, 20, STATUS_TITLE, 15)
    e2elib.wait_until(lambda: station.walk(oid=f"{ROOT}.1.1"), 10, "the subtree", interval=0.25)
    tmux.wait(lambda s: s.has(7, 23, "OK ") and s.has(7, 49, "OK ") and s.has(7, 75, "OK "), 30,
              "the fault indicators of all three devices")

    started = time.monotonic()
    running, running_f5 = window(rig, tmux)
    log(f"master running: {running} requests in {WINDOW:g} s, F5 in "
        f"{', '.join(f'{t * 1000:.0f}' for t in running_f5)} ms")
    elapsed = time.monotonic() - started
    time.sleep(-elapsed % SCHEDULE_PERIOD)

    pid = station.snmpd.process.pid
    os.kill(pid, signal.SIGSTOP)
    try:
        stopped, stopped_f5 = window(rig, tmux)
    finally:
        os.kill(pid, signal.SIGCONT)
    log(f"master stopped: {stopped} requests in {WINDOW:g} s, F5 in "
        f"{', '.join(f'{t * 1000:.0f}' for t in stopped_f5)} ms")
    expect(abs(stopped - running) <= 1,
           f"{stopped} requests with the master stopped, {running} with it running")
    expect(max(stopped_f5) < F5_LIMIT, f"F5 took {max(stopped_f5):.3f} s with the master stopped")
    expect(tmux.screen().has(1, 20, STATUS_TITLE), "the console's screen is gone")

    # Back: the tables, and a notification raised after the return.
    resumed = time.monotonic()
    e2elib.wait_until(lambda: len(station.walk(oid=f"{ROOT}.1.2")) >= 3 * 8, 15,
                      "the subtree after SIGCONT", interval=0.25)
    log(f"subtree back {time.monotonic() - resumed:.1f} s after SIGCONT")
    rig.sim.control("fault B LNA on")
    tmux.wait_text(13, 75, "FLT", 20)
    e2elib.wait_until(lambda: any("trvLk70FaultRecorded" in b and "trvLk70IndicatorLabel.3.7" in b
                                  for b in station.trap_blocks()), 15,
                      "the fault notification after SIGCONT", describe=station.traps)

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
