#!/usr/bin/env python3
"""A fault recorded by the console binary itself, printed as a table (run
by bench/run.sh beside bench/fault_log_bench.py, whose figures come from
build/fault_log_driver in virtual time).

    bench/fault_record_bench.py BUILD [--faults 5] [--records 0,1000000]

How it measures:
- build/trv_lk70 runs as in bench/console_bench.py (its own terminal, its
  line relayed to build/lk70sim), with a trv_lk.flt of N records written
  into its folder before it starts; the status screen polls.
- A fault is raised in the simulator (unit A's HPA indicator). The relay
  notes when each reply's closing "]" is handed to the console; the file
  is looked at every millisecond. Once its new line is there (whole, with
  its line end), the figure is the time from the "]" of the last reply
  before that to the line in the file: the console's decode, record and
  write. (The console fsyncs the line right after writing it; a reader
  sees it once written.)
- The fault is then cleared in the simulator and with F6, and raised
  again; --faults times per log size. Median and largest.
"""

import argparse
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_bench  # noqa: E402
import e2elib  # noqa: E402

F6 = b"\x1b[17~"


def measure(build, records, faults):
    run = console_bench.Run(build, 9600, "status", fault_records=records)
    run.wait_output(b"Initial", 15)
    run.key(b"\r")
    run.wait_output(b"Strike", 15)
    run.key(b" ")
    run.wait_output(b"STATUS", 15)
    run.wait_frame(r"<3/PACFS_ .*answered", 60)
    path = os.path.join(run.workdir, "trv_lk.flt")
    times = []
    for _ in range(faults):
        size = os.path.getsize(path) if os.path.exists(path) else 0
        run.sim.control("fault A HPA on")
        deadline = time.monotonic() + 30
        reply_ns = None
        while time.monotonic() < deadline:
            run.pump(0.001)
            if run.last_reply_end is not None:
                reply_ns = run.last_reply_end
            now_size = os.path.getsize(path) if os.path.exists(path) else 0
            if now_size > size:
                with open(path, "rb") as f:
                    f.seek(size)
                    tail = f.read()
                if tail.endswith(b"\r\n") and b"HPA" in tail:
                    times.append((time.monotonic_ns() - reply_ns) / 1e6 if reply_ns else float("nan"))
                    break
        else:
            raise e2elib.CheckFailed(f"no record within 30 s ({records} records)")
        run.sim.control("clear A")
        run.pump(5)
        run.key(F6)
        run.pump(5)
    run.end_with_f7()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--faults", type=int, default=5)
    parser.add_argument("--records", default="0,1000000")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    rows = []
    for records in (int(r) for r in args.records.split(",")):
        times = measure(build, records, args.faults)
        rows.append((f"reply's \"]\" to the record in trv_lk.flt, {records:,} records",
                     f"median {statistics.median(times):.2f} ms, max {max(times):.2f} ms",
                     "the same at any size", f"{len(times)} faults, the console binary and lk70sim"))
    heads = ("Fault recorded by the console", "Value", "Target", "Notes")
    widths = [max(len(r[i]) for r in rows + [heads]) for i in range(4)]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*heads))
    print(line.format(*("-" * w for w in widths)))
    for r in rows:
        print(line.format(*r).rstrip())


if __name__ == "__main__":
    try:
        main()
    except e2elib.CheckFailed as failure:
        print(f"fault_record_bench: {failure}", file=sys.stderr)
        sys.exit(1)
    finally:
        e2elib._run_cleanups()
