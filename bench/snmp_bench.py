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
- Each window (master running, then master stopped) lasts --seconds.
  Requests: the frames the simulator logged in the window. CPU: every
  thread's schedstat over the running window (the agent's thread
  included). Peak memory: VmHWM at the end. Against: a console without
  SNMP (bench/console_bench.py, its own simulator and line) started at the
  same time and measured over a window of its own as long, steady polling
  on the same screen; its CPU and peak memory. (The key response with the master stopped is a scenario of
  bench/key_response.py, in the main table.)
- After SIGCONT: the time until snmpwalk reads the subtree again.
- Bulk requests: 200 SNMPv2c GETBULKs of 100 objects each (snmpd's most
  for one), sent one after the other from this script over UDP, from the
  start of the console's subtree and of snmpd's own mib-2 tables (system,
  interfaces, ...): the time per object; and the CPU time per object
  (all threads) of the console and snmpd, or of snmpd alone, over the
  100-object requests. The master asks the subagent for every object of a
  GETBULK in an AgentX round trip of its own, so the console's objects
  cost snmpd more than its own do.
"""

import argparse
import os
import signal
import socket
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

MIB_2 = ".1.3.6.1.2.1"
BULK_OBJECTS = 100  # snmpd answers a GETBULK with at most 100 objects
# The poll schedule repeats every 20 s (the devices' fault status every other
# cycle): the stopped window starts a whole number of those after the
# running one, so that both count the same.
SCHEDULE_PERIOD = 20.0


def requests_in(run, seconds):
    """The frames the simulator logged over `seconds` of relaying."""
    mark = len(run.sim.frames())
    run.pump(seconds)
    return len(run.sim.frames()) - mark


def process_cpu_ns(pid):
    """CPU time of every thread of a process (schedstat of each task)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def ber(tag, body):
    length = len(body)
    if length < 0x80:
        return bytes([tag, length]) + body
    size = (length.bit_length() + 7) // 8
    return bytes([tag, 0x80 | size]) + length.to_bytes(size, "big") + body


def ber_integer(value):
    return ber(0x02, value.to_bytes(max(1, (value.bit_length() + 8) // 8), "big", signed=True))


def ber_oid(text):
    parts = [int(x) for x in text.strip(".").split(".")]
    body = bytearray([parts[0] * 40 + parts[1]])
    for part in parts[2:]:
        chunk = [part & 0x7F]
        part >>= 7
        while part:
            chunk.insert(0, 0x80 | (part & 0x7F))
            part >>= 7
        body += bytes(chunk)
    return ber(0x06, bytes(body))


def getbulk_request(community, oid, repetitions, request_id):
    varbind = ber(0x30, ber_oid(oid) + b"\x05\x00")
    pdu = ber(0xA5, ber_integer(request_id) + ber_integer(0) + ber_integer(repetitions) + ber(0x30, varbind))
    return ber(0x30, ber_integer(1) + ber(0x04, community.encode()) + pdu)


def bulk_us_per_object(station, oid, pids, requests=200):
    """(microseconds per object, CPU microseconds per object of the
    processes pids) of SNMPv2c GETBULKs of BULK_OBJECTS objects from oid
    on, sent one after the other from this process (no tool's start in the
    figure). The answers are not decoded, only checked by their size to
    hold that many objects."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(5)
        s.connect(("127.0.0.1", station.port))
        cpu0 = sum(process_cpu_ns(pid) for pid in pids)
        t0 = time.monotonic()
        for n in range(requests):
            s.send(getbulk_request(snmplib.COMMUNITY, oid, BULK_OBJECTS, n + 2))
            answer = s.recv(65535)
            if len(answer) < BULK_OBJECTS * 12:  # each object's name alone takes more
                return float("nan"), float("nan")
        elapsed = time.monotonic() - t0
        cpu = sum(process_cpu_ns(pid) for pid in pids) - cpu0
    objects = requests * BULK_OBJECTS
    return elapsed / objects * 1e6, cpu / 1e3 / objects


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    plain = subprocess.Popen([sys.executable, os.path.join(HERE, "console_bench.py"), build, "--seconds",
                              f"{args.seconds:g}"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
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
    running_requests = requests_in(run, args.seconds)
    cpu_per_minute = (console_bench.cpu_ns(run.pid) - cpu0) / 1e9 * 60 / (time.monotonic() - t0)
    run.pump(-(time.monotonic() - t0) % SCHEDULE_PERIOD)

    pid = station.snmpd.process.pid
    os.kill(pid, signal.SIGSTOP)
    try:
        stopped_requests = requests_in(run, args.seconds)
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

    snmpd = station.snmpd.process.pid
    ours_us, ours_cpu = bulk_us_per_object(station, snmplib.ROOT, (snmpd, run.pid))
    theirs_us, theirs_cpu = bulk_us_per_object(station, MIB_2, (snmpd,))
    run.key(b"\x1b[18~")  # F7
    run.pump(1)
    without = {}
    for line in plain.communicate(timeout=300)[0].splitlines():
        key, _, value = line.partition(" ")
        without[key] = value
    plain_cpu = float(without.get("cpu_seconds_per_minute", "nan"))
    plain_peak = int(without.get("peak_rss_kb", "0"))

    seconds = f"{args.seconds:g} s"
    rows = [
        (f"Requests in {seconds}, master running", str(running_requests), "", ""),
        (f"Requests in {seconds}, master stopped", str(stopped_requests), "within 1 of running", "SIGSTOP"),
        ("Subtree back after SIGCONT", f"{back:.1f} s" if back is not None else "not back in 30 s", "", "snmpwalk"),
        ("CPU with SNMP publication", f"{cpu_per_minute:.4f} s/min", "", "steady polling, master running"),
        ("CPU without SNMP, a console beside it", f"{plain_cpu:.4f} s/min", "", "steady polling, all threads"),
        ("CPU with SNMP against without", f"{cpu_per_minute / plain_cpu:.2f} x", "<= 1.3 x", "all threads of each"),
        ("Peak resident memory with SNMP", f"{peak / 1024:.1f} MB", "", "VmHWM"),
        ("Peak resident memory without SNMP", f"{plain_peak / 1024:.1f} MB", "", "VmHWM"),
        ("GETBULK, console's subtree", f"{ours_us:.0f} us/object", "about snmpd's",
         f"{BULK_OBJECTS} objects a request"),
        ("GETBULK, snmpd's own mib-2 tables", f"{theirs_us:.0f} us/object", "", f"{BULK_OBJECTS} objects a request"),
        ("CPU per object, console's subtree", f"{ours_cpu:.0f} us", "", "console and snmpd (AgentX)"),
        ("CPU per object, snmpd's own tables", f"{theirs_cpu:.0f} us", "", "snmpd"),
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
