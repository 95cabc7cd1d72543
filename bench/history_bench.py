#!/usr/bin/env python3
"""The fault-history report (trv_lk70 --faults) over a large log, printed
as a table (run by bench/run.sh).

    bench/history_bench.py BUILD [RECORDS]

How it measures:
- A folder holds trv_lk.arc and trv_lk.flt with RECORDS records between
  them (default 2,000,000, a quarter in the archive), lines as the
  console writes them.
- Each run is one `trv_lk70 --faults FOLDER ...` with its standard output
  sent to /dev/null, started by GNU time (/usr/bin/time -f "%e %M"): its
  wall time and the whole process's peak resident memory. (Started from
  Python directly, ru_maxrss would count the Python copy the child was
  forked from, about 18 MB.)
- Against: a streaming awk (mawk when installed, else awk) that turns the
  same two files into the same aligned text columns (ISO date and time,
  device, code, fault), one record at a time. Its time and memory are the
  floor of a reader that never holds the file.
- Every run is done three times; the table shows the fastest time and
  the largest memory.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

AWK_PROGRAM = r"""
BEGIN { FS = "\t" }
{
  sub(/\r$/, "")
  split($1, d, "/"); y = d[3] + 0
  y = (y >= 70) ? 1900 + y : 2000 + y
  c = index($4, ":")
  code = substr($4, 1, c - 1); gsub(/ /, "", code)
  fault = substr($4, c + 1); sub(/^ +/, "", fault)
  printf "%04d-%s-%sT%s  %-6s  %-4s  %s\n", y, d[1], d[2], $2, $3, code, fault
}
"""


def write_logs(folder, records):
    texts = ("HPA:  High Power Amplifier fault", " UL:  Uplink Fault", "LNA:  Low Noise Amplifier fault",
             "DLS:  Downlink Switch Ambiguity")
    equipment = ("QBX", "Unit A", "Unit B")
    archived = records // 4
    for name, first, last in (("trv_lk.arc", 0, archived), ("trv_lk.flt", archived, records)):
        with open(os.path.join(folder, name), "wb") as f:
            chunk = []
            for n in range(first, last):
                second = n % 86400
                day = n // 86400
                chunk.append(f"{1 + day // 28 % 12:02d}/{1 + day % 28:02d}/26\t{second // 3600:02d}:"
                             f"{second // 60 % 60:02d}:{second % 60:02d}\t{equipment[n % 3]}\t{texts[n % 4]}\r\n")
                if len(chunk) >= 20000:
                    f.write("".join(chunk).encode())
                    chunk = []
            f.write("".join(chunk).encode())


def timed(argv):
    """(seconds, peak kB) of one run, its output thrown away."""
    with open(os.devnull, "wb") as null:
        done = subprocess.run(["/usr/bin/time", "-f", "%e %M", *argv], stdout=null, stderr=subprocess.PIPE,
                              text=True)
    if done.returncode != 0:
        raise SystemExit(f"ended with status {done.returncode}: {done.stderr.strip().splitlines()[0]}")
    seconds, peak = done.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(peak)


def best_of(argv, runs=3):
    results = [timed(argv) for _ in range(runs)]
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 2_000_000
    console = os.path.join(build, "trv_lk70")
    folder = tempfile.mkdtemp(prefix="bench-history-", dir=build)
    try:
        write_logs(folder, records)
        size = sum(os.path.getsize(os.path.join(folder, n)) for n in ("trv_lk.arc", "trv_lk.flt"))
        awk = shutil.which("mawk") or "awk"
        awk_time, awk_peak = best_of([awk, AWK_PROGRAM, os.path.join(folder, "trv_lk.arc"),
                                      os.path.join(folder, "trv_lk.flt")])
        rows = [("awk reformat, the same files to text columns", f"{awk_time:.2f} s", f"{awk_peak / 1024:.1f} MB",
                 "1.00 x", "the floor")]
        runs = (
            ("--format=text", []),
            ("--format=csv", ["--format=csv"]),
            ("--format=json", ["--format=json"]),
            ("--format=jsonl", ["--format=jsonl"]),
            ("--since --device (a quarter kept)", ["--since=2026-07-01", "--device=Unit A"]),
            ("--until (the archive's records)", [f"--until=2026-03-01"]),
        )
        for name, options in runs:
            try:
                seconds, peak = best_of([console, "--faults", folder, *options])
            except SystemExit as failure:
                rows.append((name, "failed", "", "", str(failure)))
                continue
            rows.append((f"trv_lk70 --faults {name}", f"{seconds:.2f} s", f"{peak / 1024:.1f} MB",
                         f"{seconds / awk_time:.2f} x", "<= 1.2 x awk, <= 20 MB"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"Fault history over {records:,} records ({size / 1e6:.1f} MB in trv_lk.arc and trv_lk.flt), "
          f"fastest of 3 runs, output to /dev/null:")
    heads = ("Run", "Time", "Peak memory", "Time against awk", "Target")
    widths = [max(len(r[i]) for r in rows + [heads]) for i in range(5)]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*heads))
    print(line.format(*("-" * w for w in widths)))
    for r in rows:
        print(line.format(*r))


if __name__ == "__main__":
    main()
