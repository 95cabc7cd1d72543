#!/usr/bin/env python3
"""The console publishing over SNMP: its figures with the master running
and with the master stopped (SIGSTOP, as a hung daemon or a debugger
does), and how fast its subtree answers a bulk request next to snmpd's
own tables. Prints a table.

    bench/snmp_bench.py BUILD [--seconds 30]

How it measures:
- A private snmpd (AgentX master on a unix socket in a scratch folder, SNMP
  on a free loopback port) and snmptrapd, as in the end-to-end checks
  (tests/e2e/snmplib.py); the console runs under bench/console_bench.py's
  harness (its own terminal and relayed line to the simulator) with
  TRV_LK70_AGENTX naming the master's socket.
- Each window (master running, then master stopped) lasts --seconds. In it,
  every 2 s F5 is typed and the time until the fault log's title reaches
  the terminal is taken, then F1 and the status screen's title likewise
  (the key response: median and longest). Requests: the frames the
  simulator logged in the window. CPU: the console's schedstat over
  a window of steady polling before them, with no keys. Peak memory: VmHWM at the end.
- After SIGCONT: the time until snmpwalk reads the subtree again.
- Bulk walk: snmpbulkget of 100 objects (snmpd's most for one GETBULK)
  from the start of the console's subtree and of snmpd's own mib-2 tables
  (system, interfaces, ...), 15 times each; the median time of a GETBULK
  of one object (the tool's start, the request's own cost) is taken off,
  the rest divided by the further objects. The master asks the subagent
  for every object of a GETBULK in an AgentX round trip of its own.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import console_bench  # noqa: E402
import e2elib  # noqa: E402
import snmplib  # noqa: E402

F1 = b"\x1bOP"
F5 = b"\x1b[15~"
MIB_2 = ".1.3.6.1.2.1"
BULK_OBJECTS = 100  # snmpd answers a GETBULK with at most 100 objects


def key_response_ms(run, key, title, timeout=10):
    run.marker, run.marker_ns = title, None
    run.key_ns = time.monotonic_ns()
    run.key(key)
    deadline = time.monotonic() + timeout
    while run.marker_ns is None and time.monotonic() < deadline:
        run.pump(0.005)
    return (run.marker_ns - run.key_ns) / 1e6 if run.marker_ns else float("inf")


def window(run, seconds):
    """(requests, key responses in ms) over a window of `seconds`."""
    requests0 = len(run.sim.frames())
    responses = []
    end = time.monotonic() + seconds
    while time.monotonic() < end - 2:
        responses.append(key_response_ms(run, F5, "CURRENT FAULT LOG"))
        run.pump(0.5)
        responses.append(key_response_ms(run, F1, "STATUS SCREEN"))
        run.pump(max(0.0, min(1.5, end - time.monotonic())))
    run.pump(max(0.0, end - time.monotonic()))
    return len(run.sim.frames()) - requests0, responses


def tool(station, name, *args):
    """name OPTIONS... -- OIDS...: the address goes between them."""
    cut = args.index("--")
    return subprocess.run([snmplib.program(name), "-v2c", "-c", snmplib.COMMUNITY, "-t", "5", "-r", "0",
                           *args[:cut], f"127.0.0.1:{station.port}", *args[cut + 1:]],
                          env=station.env, capture_output=True, text=True)


def bulk_us_per_object(station, oid, times=15):
    """(objects, microseconds per object) of one GETBULK of up to 100
    objects from oid on, less one of a single object (the tool's start and
    the request's own cost), medians of `times` each."""
    def timed(repetitions):
        samples, objects = [], 0
        for _ in range(times):
            t0 = time.monotonic()
            result = tool(station, "snmpbulkget", "-On", "-Cn0", f"-Cr{repetitions}", "--", oid)
            samples.append(time.monotonic() - t0)
            objects = len(result.stdout.splitlines())
        return statistics.median(samples), objects

    one, one_objects = timed(1)
    many, objects = timed(BULK_OBJECTS)
    if objects <= one_objects:
        return objects, float("nan")
    return objects, max(0.0, many - one) / (objects - one_objects) * 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    station = snmplib.SnmpStation(e2elib.make_workdir("bench-snmp"))
    station.start()
    run = console_bench.Run(build, 9600, "status", env={"TRV_LK70_AGENTX": f"unix:{station.agentx}"})
    run.wait_output(b"Initial", 15)
    run.key(b"\r")
    run.wait_output(b"Strike", 15)
    run.pump(1.2)
    run.key(b" ")
    run.wait_output(b"STATUS", 15)
    run.wait_frame(r"<3/PACFS_ .*answered", 60)
    deadline = time.monotonic() + 15
    while not station.walk(oid=f"{snmplib.ROOT}.1.1") and time.monotonic() < deadline:
        run.pump(0.25)
    run.pump(1)

    cpu0 = console_bench.cpu_ns(run.pid)
    t0 = time.monotonic()
    run.pump(args.seconds)
    cpu_per_minute = (console_bench.cpu_ns(run.pid) - cpu0) / 1e9 * 60 / (time.monotonic() - t0)
    running_requests, running_keys = window(run, args.seconds)

    pid = station.snmpd.process.pid
    os.kill(pid, signal.SIGSTOP)
    try:
        stopped_requests, stopped_keys = window(run, args.seconds)
    finally:
        os.kill(pid, signal.SIGCONT)
    resumed = time.monotonic()
    back = None
    while time.monotonic() - resumed < 30:
        if len(station.walk(oid=f"{snmplib.ROOT}.1.2")) >= 3 * 8:
            back = time.monotonic() - resumed
            break
        run.pump(0.25)
    peak = console_bench.peak_rss_kb(run.pid)

    ours, ours_us = bulk_us_per_object(station, snmplib.ROOT)
    theirs, theirs_us = bulk_us_per_object(station, MIB_2)
    run.key(b"\x1b[18~")  # F7
    run.pump(1)

    def keys(values):
        return f"{statistics.median(values):.1f} / {max(values):.1f} ms" if values else "n/a"

    seconds = f"{args.seconds:g} s"
    rows = [
        (f"Requests in {seconds}, master running", str(running_requests), "", ""),
        (f"Requests in {seconds}, master stopped", str(stopped_requests), "within 1 of running", "SIGSTOP"),
        ("Key response F5/F1, master running", keys(running_keys), "<= 50 ms", "median / longest"),
        ("Key response F5/F1, master stopped", keys(stopped_keys), "<= 50 ms", "median / longest"),
        ("Subtree back after SIGCONT", f"{back:.1f} s" if back is not None else "not back in 30 s", "", "snmpwalk"),
        ("CPU with SNMP publication", f"{cpu_per_minute:.3f} s/min", "", "steady polling, master running"),
        ("Peak resident memory with SNMP", f"{peak / 1024:.1f} MB", "", "VmHWM"),
        ("GETBULK, console's subtree", f"{ours_us:.0f} us/object", "about snmpd's", f"{ours} objects a request"),
        ("GETBULK, snmpd's own mib-2 tables", f"{theirs_us:.0f} us/object", "", f"{theirs} objects a request"),
    ]
    widths = [max(len(row[i]) for row in rows + [("SNMP figure", "Value", "Target", "Notes")]) for i in range(4)]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format("SNMP figure", "Value", "Target", "Notes"))
    print(line.format(*("-" * w for w in widths)))
    for row in rows:
        print(line.format(*row).rstrip())


if __name__ == "__main__":
    try:
        main()
    except e2elib.CheckFailed as failure:
        print(f"snmp bench: {failure}", file=sys.stderr)
        sys.exit(1)
    finally:
        e2elib._run_cleanups()
