#!/usr/bin/env python3
"""A TRV_LK70_AGENTX that cannot work is said where the operator and the
journal see it, and monitoring goes on: a remote address and garbage are
refused (standard error at start, row 30 for the whole run); a socket
where no master listens is said on standard error and on row 30 until a
master starts there, when the row clears and the subtree is served."""

import e2elib
import snmplib
from e2elib import expect, log
from snmplib import ROOT

STATUS_TITLE = "REDUNDANT CONFIGURATION - STATUS SCREEN"


def start(name, agentx):
    rig = e2elib.Rig(name, ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings(env={"TRV_LK70_AGENTX": agentx})
    rig.tmux.wait_text(1, 20, STATUS_TITLE, 15)
    return rig


def polls_on(rig):
    mark = len(rig.sim.frames())
    for _ in range(3):
        index, _line = rig.sim.wait_frame(r"<", 10, after=mark)
        mark = index + 1


def check():
    for name, agentx in (("remote", "tcp:192.0.2.7:705"), ("garbage", "no such socket!")):
        rig = start(f"agentx-{name}", agentx)
        polls_on(rig)
        rig.tmux.wait_text(30, 1, "SNMP OFF: AgentX socket", 10)
        expect(f'TRV_LK70_AGENTX: AgentX socket "{agentx}" is neither a unix socket nor a loopback TCP address'
               in rig.stderr(), f"standard error says: {rig.stderr()!r}")
        rig.tmux.keys("F7")
        expect(rig.wait_exit(10) == 0, "exit status is not 0")
        log(f"{name}: refused, said on standard error and row 30, polled on")

    # A socket where no master listens (yet).
    rig = e2elib.Rig("agentx-absent", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    station = snmplib.SnmpStation(rig.workdir)
    rig.start_with_stored_settings(env={"TRV_LK70_AGENTX": f"unix:{station.agentx}"})
    rig.tmux.wait_text(1, 20, STATUS_TITLE, 15)
    rig.tmux.wait_text(30, 1, f"SNMP: NO AGENTX MASTER AT unix:{station.agentx}"[:79], 10)
    expect(f"no AgentX master answers at unix:{station.agentx}" in rig.stderr(),
           f"standard error says: {rig.stderr()!r}")
    polls_on(rig)
    station.start()
    e2elib.wait_until(lambda: station.walk(oid=f"{ROOT}.1.1"), 10, "the subtree once snmpd is there",
                      interval=0.25)
    rig.tmux.wait(lambda s: not s.text(30, 1, 79).strip(), 10, "row 30 to clear")
    log("absent master: said on standard error and row 30 until it came")
    rig.tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
