#!/usr/bin/env python3
"""How fast the console answers a screen key, in one scenario of what the
line (or the station around it) is doing, printed as "name value" lines.

    bench/key_response.py BUILD --scenario normal|silent|master-stopped [--presses N]

The console runs as in bench/console_bench.py (a pseudo-terminal of this
script's own, the line relayed to the simulator). After start-up F5 and F1
are pressed in turn, each a random 0.3 to 0.9 s after the screen before
was shown, so that keys land at every point of the poll cycle; the
response time is from writing the key to the last byte of the new screen
on the terminal (the output then quiet for 15 ms); the time to its title
("CURRENT FAULT LOG", "STATUS SCREEN") is printed beside it.

A scenario is a row of SCENARIOS: the simulator's control commands once
the console polls, the console's extra environment, and optional hooks
run before the console starts and after the measurement (for a scenario
that needs a program of its own beside the console, such as a management
daemon to stop).
"""

import argparse
import os
import random
import signal
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_bench  # noqa: E402
import e2elib  # noqa: E402  (console_bench put tests/e2e on the path)


class Scenario:
    def __init__(self, description, sim_controls=(), env=None, before_start=None, ready=None, after=None):
        self.description = description
        self.sim_controls = list(sim_controls)
        self.env = env or {}
        self.before_start = before_start  # f() -> further env (dict) or None
        self.ready = ready  # f(run) once the console polls, before the measurement
        self.after = after  # f() once measured


class StoppedMaster:
    """A private snmpd as the console's AgentX master (tests/e2e/snmplib.py),
    stopped by SIGSTOP once the console has registered with it, as a hung
    daemon or a debugger holds it."""

    def __init__(self):
        self.station = None

    def before_start(self):
        import snmplib  # noqa: E402  (tests/e2e, on the path)
        self.station = snmplib.SnmpStation(e2elib.make_workdir("bench-keys-snmp"))
        self.station.start()
        return {"TRV_LK70_AGENTX": f"unix:{self.station.agentx}"}

    def ready(self, run):
        import snmplib  # noqa: E402
        deadline = time.monotonic() + 15
        while not self.station.walk(oid=f"{snmplib.ROOT}.1.1"):
            if time.monotonic() > deadline:
                raise e2elib.CheckFailed("the console did not register with the private snmpd")
            run.pump(0.25)
        os.kill(self.station.snmpd.process.pid, signal.SIGSTOP)
        run.pump(3.0)  # past the next ping, which now finds no answer

    def after(self):
        os.kill(self.station.snmpd.process.pid, signal.SIGCONT)


_stopped_master = StoppedMaster()


SCENARIOS = {
    "normal": Scenario("every device answering"),
    "silent": Scenario("every device silent", ["mode S silent", "mode A silent", "mode B silent"]),
    "master-stopped": Scenario("SNMP master stopped (SIGSTOP)", before_start=_stopped_master.before_start,
                               ready=_stopped_master.ready, after=_stopped_master.after),
}

F5 = b"\x1b[15~"
KEYS = ((F5, "CURRENT FAULT LOG"), (console_bench.F1, "STATUS SCREEN"))


def press(run, key, marker, timeout=10):
    """(to the title, to the last byte of the new screen) in ms: the screen
    is complete when the terminal output has been quiet for the update gap
    of bench/console_bench.py (15 ms)."""
    run.marker, run.marker_ns = marker, None
    run.key_ns = time.monotonic_ns()
    run.key(key)
    deadline = time.monotonic() + timeout
    while run.marker_ns is None:
        if time.monotonic() > deadline:
            raise e2elib.CheckFailed(f"{marker!r} did not appear within {timeout} s")
        run.pump(0.005)
    while time.monotonic_ns() - run.last_output_ns < console_bench.BURST_GAP_NS:
        run.pump(0.005)
    return (run.marker_ns - run.key_ns) / 1e6, (run.last_output_ns - run.key_ns) / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--scenario", choices=sorted(SCENARIOS), default="normal")
    parser.add_argument("--presses", type=int, default=20)
    parser.add_argument("--baud", type=int, default=9600)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scenario = SCENARIOS[args.scenario]
    rng = random.Random(1)

    env = dict(scenario.env)
    if scenario.before_start:
        env.update(scenario.before_start() or {})
    run = console_bench.Run(build, args.baud, "status", env=env)
    run.wait_output(b"Initial", 15)
    run.key(b"\r")
    run.wait_output(b"Strike", 15)
    run.key(b" ")
    run.wait_output(b"STATUS", 15)
    run.wait_frame(r"<1/", 15)
    for command in scenario.sim_controls:
        run.sim.control(command)
    run.pump(1.0)
    if scenario.ready:
        scenario.ready(run)

    times = []
    for n in range(args.presses):
        key, marker = KEYS[n % 2]
        times.append(press(run, key, marker))
        run.pump(rng.uniform(0.3, 0.9))
    if scenario.after:
        scenario.after()
    run.end_with_f7()
    print(f"scenario {args.scenario}")
    print(f"description {scenario.description}")
    print(f"presses {len(times)}")
    titles = [t[0] for t in times]
    complete = [t[1] for t in times]
    print(f"key_response_median_ms {statistics.median(complete):.1f}")
    print(f"key_response_max_ms {max(complete):.1f}")
    print(f"key_to_title_median_ms {statistics.median(titles):.1f}")
    print(f"key_to_title_max_ms {max(titles):.1f}")


if __name__ == "__main__":
    try:
        main()
    except e2elib.CheckFailed as failure:
        print(f"key_response: {failure}", file=sys.stderr)
        sys.exit(1)
