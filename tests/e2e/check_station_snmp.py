#!/usr/bin/env python3
"""The station's view over SNMP: a private snmpd as AgentX master, the
console registered as its subagent (TRV_LK70_AGENTX), also when snmpd
comes up after the console. snmpwalk of our
subtree shows the devices, indicators and readings the screen shows; a
fault set in the simulator arrives as a notification at snmptrapd and reads
FLT in the indicator table; a device that goes silent and comes back sends
its notifications; the fault cleared on the equipment and the log cleared
at F9 each send theirs, the clear naming the same device and indicator as
the fault; snmpd killed and started again: the console polls on and the
subtree is back within a few seconds."""

import os
import time

import e2elib
import snmplib
from e2elib import CheckFailed, expect, log
from snmplib import ROOT

# Columns of each device on the status screen: readings, indicators.
READING_COLUMN = {1: 10, 2: 35, 3: 61}
INDICATOR_COLUMN = {1: 23, 2: 49, 3: 75}
OPERATING_ROWS = 6  # fields 0-5 from row 7; the maintenance values from row 17


def reading_position(device, number):
    field = number - 1
    row = 7 + field if field < OPERATING_ROWS else 17 + field - OPERATING_ROWS
    return row, READING_COLUMN[device]


def table(pairs, prefix):
    """{index tuple: value} of one column."""
    out = {}
    for oid, value in pairs:
        if oid.startswith(prefix + "."):
            out[tuple(int(x) for x in oid[len(prefix) + 1:].split("."))] = value
    return out


def mismatches(pairs, screen):
    """What the walk says that the screen does not show (empty: they agree)."""
    wrong = []
    names = table(pairs, f"{ROOT}.1.2.1.2")
    if sorted(names) != [(1,), (2,), (3,)]:
        return [f"device rows {sorted(names)}"]
    for (d,), state in table(pairs, f"{ROOT}.1.2.1.5").items():
        if state != "1":
            wrong.append(f"device {d} communication state {state}")
    for (d,), ident in table(pairs, f"{ROOT}.1.2.1.4").items():
        if not ident or not screen.contains(ident):
            wrong.append(f"device {d} identification {ident!r} not on the screen")
    indicators = table(pairs, f"{ROOT}.1.3.1.4")
    if len(indicators) != 10 + 13 + 13:
        wrong.append(f"{len(indicators)} indicators")
    for (d, n), text in indicators.items():
        shown = screen.text(6 + n, INDICATOR_COLUMN[d], 3)
        if shown != text:
            wrong.append(f"indicator {d}.{n}: walk {text!r}, screen {shown!r}")
    readings = table(pairs, f"{ROOT}.1.4.1.3")
    if len(readings) < 10 + 12 + 12:
        wrong.append(f"{len(readings)} readings")
    for (d, n), text in readings.items():
        row, column = reading_position(d, n)
        shown = screen.text(row, column, 8).strip()
        if not shown.startswith(text) or not text:
            wrong.append(f"reading {d}.{n}: walk {text!r}, screen {shown!r}")
    return wrong


def check():
    rig = e2elib.Rig("snmp", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    station = snmplib.SnmpStation(rig.workdir)
    station.trapd.start()
    # The console starts before snmpd: it polls on, and registers once the
    # master is there.
    rig.start_with_stored_settings(env={"TRV_LK70_AGENTX": f"unix:{station.agentx}"})
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    rig.sim.wait_frame(r"<", 10)
    started = time.monotonic()
    station.start_snmpd()
    e2elib.wait_until(lambda: station.walk(oid=f"{ROOT}.1.1"), 8, "the subtree once snmpd is there", interval=0.25)
    log(f"registered {time.monotonic() - started:.1f} s after snmpd's start")
    # Every device answered and its fault status has been read.
    tmux.wait(lambda s: s.has(7, 23, "OK ") and s.has(7, 49, "OK ") and s.has(7, 75, "OK "), 30,
              "the fault indicators of all three devices")

    # The walk and the screen agree (taken one after the other: retried
    # until a poll does not fall between them).
    last = {}

    def agree():
        screen = tmux.screen()
        pairs = station.walk()
        last.update(screen=screen, pairs=pairs, wrong=mismatches(pairs, screen))
        return not last["wrong"]

    try:
        e2elib.wait_until(agree, 30, "snmpwalk to match the screen", interval=0.5)
    except CheckFailed:
        raise CheckFailed("walk and screen differ: " + "; ".join(last["wrong"][:12]) + "\n" +
                          last["screen"].dump() + "\n" + "\n".join(f"{o} {v}" for o, v in last["pairs"][:40]))
    log(f"snmpwalk: {len(last['pairs'])} objects, matching the screen")
    with open(rig.path("walk.txt"), "w") as f:
        f.write(station.walk_text())

    # A fault: a notification at snmptrapd, FLT in the indicator table.
    rig.sim.control("fault A HPA on")
    tmux.wait_text(12, 49, "FLT", 20)
    hpa = f"{ROOT}.1.3.1.4.2.6"
    e2elib.wait_until(lambda: dict(station.walk(oid=f"{ROOT}.1.3")).get(hpa) == "FLT", 10,
                      "FLT for unit A's HPA in the indicator table")
    state = dict(station.walk(oid=f"{ROOT}.1.3")).get(f"{ROOT}.1.3.1.3.2.6")
    expect(state == "2", f"trvLk70IndicatorState of unit A's HPA is {state}, not fault(2)")
    e2elib.wait_until(lambda: "trvLk70FaultRecorded" in station.traps()
                      and "HPA:  High Power Amplifier fault" in station.traps(), 10,
                      "the fault notification in snmptrapd's log", describe=station.traps)
    log("fault notification received")

    # The fault clears on the equipment: a notification naming the same
    # device and indicator, so that the NMS can clear what it raised.
    rig.sim.control("fault A HPA off")
    tmux.wait_text(12, 49, "OK*", 20)

    def cleared():
        blocks = [b for b in station.trap_blocks() if "trvLk70FaultCleared" in b]
        return blocks[-1] if blocks else None

    block = e2elib.wait_until(cleared, 10, "the notification of the cleared fault", describe=station.traps)
    for named in ("trvLk70DeviceName.2 = STRING: MXU-740 unit A", "trvLk70IndicatorLabel.2.6 = STRING: HPA",
                  "trvLk70IndicatorState.2.6 = INTEGER: latched(3)"):
        expect(named in block, f"the clear notification lacks {named!r}:\n{block}")
    raised = [b for b in station.trap_blocks() if "trvLk70FaultRecorded" in b][-1]
    expect("trvLk70FaultNewestDateAndTime.0 = STRING: 2" in raised,
           f"the fault notification lacks its DateAndTime:\n{raised}")
    log("clear notification received")

    # F9 on the fault log screen clears the log: a notification of its own.
    tmux.keys("F5")
    tmux.wait_contains("CURRENT FAULT LOG", 10)
    tmux.keys("F9")
    e2elib.wait_until(lambda: any("trvLk70FaultLogCleared" in b and "trvLk70FaultCount.0 = Gauge32: 0" in b
                                  for b in station.trap_blocks()), 10,
                      "the notification of the cleared log", describe=station.traps)
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    log("log-cleared notification received")

    # A device that goes silent, and comes back.
    rig.sim.control("mode B silent")
    tmux.wait_contains("No Communication", 30)
    e2elib.wait_until(lambda: "trvLk70CommunicationLost" in station.traps(), 10,
                      "the notification of unit B's silence", describe=station.traps)
    rig.sim.control("mode B normal")
    e2elib.wait_until(lambda: "trvLk70CommunicationRestored" in station.traps().split("trvLk70CommunicationLost")[-1],
                      40, "the notification of unit B's return", describe=station.traps)
    log("communication notifications received")

    # snmpd killed and started again: the console polls on, the subtree
    # comes back.
    station.snmpd.kill()
    mark = len(rig.sim.frames())
    for k in range(5):  # requests go on without the master
        index, _line = rig.sim.wait_frame(r"<", 10, after=mark)
        mark = index + 1
    expect(tmux.screen().has(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN"), "the console's screen is gone")
    os.remove(station.agentx) if os.path.exists(station.agentx) else None
    restarted = time.monotonic()
    station.start_snmpd()
    e2elib.wait_until(lambda: len(station.walk(oid=f"{ROOT}.1.2")) >= 3 * 8, 15,
                      "the subtree after snmpd's restart", interval=0.25)
    log(f"subtree back {time.monotonic() - restarted:.1f} s after snmpd's restart")
    expect(time.monotonic() - restarted < 8, "the subtree took more than a few seconds to come back")
    rig.sim.wait_frame(r"<", 10, after=len(rig.sim.frames()))

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
