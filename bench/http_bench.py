#!/usr/bin/env python3
"""The console with its HTTP server on: its figures with no reader, one
reader and 100 readers of the live screen (plus a client whose connections
never read), printed as a table.

    bench/http_bench.py BUILD [--seconds 24]

How it measures:
- The console runs under bench/console_bench.py's harness (its own
  terminal, the line relayed to the simulator) with TRV_LK70_HTTP on a free
  loopback port.
- Each window lasts --seconds (two poll cycles by default). Readers are
  bench/http_clients.py in a process of its own, started before the window
  and given 2 s to connect: N connections to /screen/events read as a
  browser reads them, and, in the last window, 4 more that ask for the
  stream and never read.
- Requests: the frames the simulator logged in the window (the same in
  every window when polling keeps its cycle); the poll cycle: the console's
  trv_lk70_poll_cycle_seconds at the window's end. CPU: every thread of the
  console over the window. Memory: VmRSS at the window's end, VmHWM at the
  end of the run.
- Against: a console without TRV_LK70_HTTP (bench/console_bench.py, its
  own simulator and line) started at the same time, steady polling on the
  same screen over a window of its own as long as the no-reader one; its
  CPU over every thread, and the ratio of the no-reader window's to it.
- Keys: in the last window, F5 and F1 pressed in turn every 0.3 to 0.9 s,
  from the key to the new screen's last byte on the terminal.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time
import urllib.request

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import console_bench  # noqa: E402
import e2elib  # noqa: E402
import httplib  # noqa: E402
import key_response  # noqa: E402
from snmp_bench import process_cpu_ns  # noqa: E402

STALLED = 4


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def poll_cycle(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=5) as reply:
        for line in reply.read().decode().splitlines():
            if line.startswith("trv_lk70_poll_cycle_seconds "):
                return float(line.split()[1])
    return None


def window(run, port, seconds, readers, stalled, presses=0):
    clients = None
    if readers or stalled:
        clients = subprocess.Popen([sys.executable, os.path.join(HERE, "http_clients.py"), str(port), str(readers),
                                    str(stalled)], stdout=subprocess.PIPE, text=True)
        e2elib.on_exit(lambda: clients.poll() is None and clients.kill())
        run.pump(2.0)
    mark = len(run.sim.frames())
    cpu0, t0 = process_cpu_ns(run.pid), time.monotonic()
    run.pump(seconds)
    figures = {
        "requests": len(run.sim.frames()) - mark,
        "cpu_per_minute": (process_cpu_ns(run.pid) - cpu0) / 1e9 * 60 / (time.monotonic() - t0),
        "rss_kb": rss_kb(run.pid),
        "cycle": poll_cycle(port),
    }
    # Keys after the window (a new screen starts the poll cycle afresh), the
    # readers still there.
    times = []
    rng = random.Random(1)
    for n in range(presses):
        key, marker = key_response.KEYS[n % 2]
        times.append(key_response.press(run, key, marker)[1])  # to the new screen's last byte
        run.pump(rng.uniform(0.3, 0.9))
    figures["keys"] = times
    if clients:
        clients.terminate()
        out, _ = clients.communicate(timeout=30)
        figures.update(line.split(" ", 1) for line in out.splitlines() if " " in line)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=24)
    args = parser.parse_args()
    port = httplib.free_port()
    plain = subprocess.Popen([sys.executable, os.path.join(HERE, "console_bench.py"), os.path.abspath(args.build),
                              "--seconds", f"{args.seconds:g}"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
    e2elib.on_exit(lambda: plain.poll() is None and plain.kill())
    run = console_bench.Run(os.path.abspath(args.build), 9600, "status",
                            env={"TRV_LK70_HTTP": f"127.0.0.1:{port}"})
    run.wait_output(b"Initial", 15)
    run.key(b"\r")
    run.wait_output(b"Strike", 15)
    run.pump(1.2)
    run.key(b" ")
    run.wait_output(b"STATUS", 15)
    run.wait_frame(r"<3/PACFS_ .*answered", 60)
    run.pump(13)  # a whole cycle, so that the console has measured one
    none = window(run, port, args.seconds, 0, 0)
    one = window(run, port, args.seconds, 1, 0)
    many = window(run, port, args.seconds, 100, STALLED, presses=20)
    peak = console_bench.peak_rss_kb(run.pid)
    run.key(b"\x1b[18~")  # F7
    run.pump(1)

    without = {}
    for line in plain.communicate(timeout=300)[0].splitlines():
        key, _, value = line.partition(" ")
        without[key] = value
    plain_cpu = float(without.get("cpu_seconds_per_minute", "nan"))

    seconds = f"{args.seconds:g} s"
    rows = []
    for name, f in (("no reader", none), ("1 reader", one), (f"100 readers + {STALLED} stalled", many)):
        cycle = f"{f['cycle']:.2f} s cycle" if f["cycle"] else "no cycle yet"
        rows.append((f"Requests in {seconds}, {name}", f"{f['requests']} ({cycle})", "same in every row",
                     "12 s poll cycle"))
        rows.append((f"CPU, {name}", f"{f['cpu_per_minute']:.4f} s/min", "", "every thread of the console"))
        rows.append((f"Resident memory, {name}", f"{f['rss_kb'] / 1024:.1f} MB", "bounded", "VmRSS at the end"))
    rows.append(("CPU without HTTP, a console beside it", f"{plain_cpu:.4f} s/min", "",
                 "steady polling, every thread"))
    rows.append(("CPU with HTTP (no reader) against without", f"{none['cpu_per_minute'] / plain_cpu:.2f} x",
                 "<= 1.3 x", "every thread of each"))
    for name, f in (("1 reader", one), ("100 readers", many)):
        rows.append((f"Screen updates received, {name}",
                     f"fewest {f.get('updates_fewest')}, median {f.get('updates_median')}", "",
                     f"{f.get('readers_served')} of {f.get('readers')} readers served (48 at most, the rest told 503)"))
    rows.append(("Stalled readers dropped", f"{many.get('stalled_dropped')} of {many.get('stalled')}", "all",
                 "never read; closed by the server"))
    keys = many["keys"]
    rows.append(("Key response (F5, F1) with 100 readers",
                 f"median {statistics.median(keys):.1f} ms, max {max(keys):.1f} ms" if keys else "no presses",
                 "< 50 ms", f"{len(keys)} presses"))
    rows.append(("Peak resident memory with HTTP", f"{peak / 1024:.1f} MB", "", "VmHWM"))
    header = ("HTTP figure", "Value", "Target", "Notes")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(4)]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*header))
    print(line.format(*("-" * w for w in widths)))
    for row in rows:
        print(line.format(*row).rstrip())


if __name__ == "__main__":
    try:
        main()
    except e2elib.CheckFailed as failure:
        print(f"http bench: {failure}", file=sys.stderr)
        sys.exit(1)
    finally:
        e2elib._run_cleanups()
