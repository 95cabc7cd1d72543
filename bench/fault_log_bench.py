#!/usr/bin/env python3
"""Figures of the fault log, printed as a table (run by bench/run.sh).

    bench/fault_log_bench.py BUILD

How it measures (build/fault_log_driver does the work; files lie in a
scratch folder under BUILD, i.e. on the disk the checkout is on):
- Record time: a log of 10, 100,000 or 1,000,000 records is loaded, then
  200 faults are recorded one after another. "Console thread" is the time
  AddFaultRecord takes on the console's thread (the line is handed to the
  file writer); "on disk" is the time until the writer has written and
  fsynced it. Median and largest of the 200.
- Load time and peak memory: a fresh process loads the 1,000,000-record
  file (52.8 MB); the time of LoadFaultLog, and VmHWM of the whole process
  after it.
- Longest main-loop pause during a save: the console's start-up and main
  loop (virtual time, the in-process simulator) with the 1,000,000-record
  log; the oldest record is deleted, then a unit reports a fault, so the
  whole file is written again. Every main-loop pass is timed from the pass
  that records the fault until the new file is on the disk; the longest
  pass is the longest the keys and the line waited.
- The archive move: the same main loop with a log at its cap (2,000,000
  records); a fault moves the oldest 1,000,000 to trv_lk.arc. The pass
  that starts the move, the pass that takes the writer's report that it
  is done, and the longest pass in between.
- A file larger than the cap: a fresh process loads a 3,400,000-record
  file, whose oldest records go to the archive as it is read, and waits
  until both files are written; VmHWM of the whole process against the
  memory the kept records take in the list.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True


def run(driver, *args):
    out = subprocess.run([driver, *map(str, args)], check=True, capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        figures[key] = value
    return figures


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    driver = os.path.join(build, "fault_log_driver")
    scratch = tempfile.mkdtemp(prefix="bench-faultlog-", dir=build)
    rows = []

    # A folder of its own holding a log of count records; the one before
    # goes, so that the big files are not all on the disk at once.
    made = []

    def log_of(count, name):
        for old in made:
            shutil.rmtree(old, ignore_errors=True)
        folder = os.path.join(scratch, name)
        os.mkdir(folder)
        made.append(folder)
        run(driver, "make", folder, count)
        return folder

    try:
        for count, label in ((10, "10"), (100_000, "100,000"), (1_000_000, "1,000,000")):
            folder = os.path.join(scratch, str(count))
            os.mkdir(folder)
            run(driver, "make", folder, count)
            r = run(driver, "record", folder, 200)
            rows.append((f"Record a fault, log of {label}: console thread",
                         f"{float(r['thread_median_us']):.1f} us", "same at any size",
                         f"largest {float(r['thread_max_us']):.1f} us of 200"))
            rows.append((f"Record a fault, log of {label}: on disk (write, fsync)",
                         f"{float(r['disk_median_ms']):.2f} ms", "same at any size",
                         f"largest {float(r['disk_max_ms']):.2f} ms of 200"))
        big = os.path.join(scratch, "1000000")
        run(driver, "make", big, 1_000_000)
        size_mb = os.path.getsize(os.path.join(big, "trv_lk.flt")) / 1e6
        load = run(driver, "load", big)
        rows.append(("Load 1,000,000 records", f"{float(load['load_seconds']):.3f} s", "< 0.2 s",
                     f"file {size_mb:.1f} MB"))
        rows.append(("Peak memory with 1,000,000 records (VmHWM)", f"{int(load['peak_rss_kb']) / 1024:.1f} MB",
                     "< 80 MB", f"the list itself {int(load['list_bytes']) / 1e6:.1f} MB"))
        pause = run(driver, "pause", big)
        rows.append(("Longest main-loop pass while 1,000,000 records are written",
                     f"{float(pause['longest_pass_ms']):.2f} ms", "no freeze",
                     f"the save took {float(pause['save_seconds']) * 1000:.0f} ms, "
                     f"{pause['passes_during_save']} passes meanwhile"))
        shutil.rmtree(big, ignore_errors=True)
        move = run(driver, "archive", log_of(2_000_000, "cap"))
        for key, label in (("start_pass_ms", "starts"), ("end_pass_ms", "ends")):
            rows.append((f"Main-loop pass when the archive move {label} (log at its cap)",
                         f"{float(move[key]):.2f} ms", "< 5 ms",
                         f"longest pass of the move {float(move['longest_pass_ms']):.2f} ms, "
                         f"{move['records_before']} -> {move['records_after']} records"))
        o = run(driver, "oversized", log_of(3_400_000, "over"))
        peak_mb = int(o["peak_rss_kb"]) / 1024
        kept_mb = int(o["list_bytes"]) / 2**20
        rows.append(("Peak memory, a 3,400,000-record file (VmHWM)", f"{peak_mb:.1f} MB",
                     "< 1.2x the kept records",
                     f"{peak_mb / kept_mb:.2f}x: {int(o['records']):,} records kept, {kept_mb:.1f} MB; "
                     f"archive {int(o['archive_bytes']) / 1e6:.1f} MB"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    header = ("Fault log figure", "Value", "Target", "Notes")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(4)]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*header))
    print(line.format(*("-" * w for w in widths)))
    for row in rows:
        print(line.format(*row))


if __name__ == "__main__":
    main()
