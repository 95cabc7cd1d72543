#!/usr/bin/env python3
"""Kill test of the fault log (run by bench/run.sh; a short run of the cap
part by make test).

    bench/kill_test.py BUILD [KILLS] [--cap-only]

build/fault_log_driver flap runs the console's start-up and main loop
against the in-process simulator with a unit's indicators flapping, so
faults are recorded all the time (each appended to trv_lk.flt, the whole
file rewritten every 200 records). It is killed with SIGKILL at a random
moment, KILLS times (default 500) with the log starting empty and KILLS
times with it starting at 100,000 records; the folder lies under BUILD, on
the checkout's disk. After every kill:

- every line of the file up to its last line feed must be a record line
  (date, time, equipment, fault text, CR LF); only an unfinished last line
  may follow;
- the file must hold at least as many whole lines as the driver had
  reported on the disk ("durable N", printed after the writer's fsync),
  and the lines that were on the disk before must still be there, in order;
- the next start must leave no temporary file of the console's
  (.trv_lk70-tmp.trv_lk.flt.XXXXXX and the like) behind and load exactly the
  whole lines; an operator's copy beside the log (trv_lk.flt.backup) is
  neither counted nor touched.

Then, KILLS times, at the cap: build/fault_log_driver cap keeps the log at
4000 records, moving 2000 to trv_lk.arc at a time, and records faults one
virtual second apart, so that every record is unique and numbered by its
time. It is killed at random, and the next start (fault_log_driver settle)
removes what a killed save left and finishes any move the kill cut short.
Across both files then no record may be missing (up to the newest, and at
least up to the last one reported on the disk) and none may be there twice.
A kill in the middle of the last append may leave that record cut short (it
was never reported on the disk): the console keeps it as a record, as it
keeps a last line written without its line end, so it is counted apart
("records cut by a kill, kept"), not as a bad line.

The counts are printed; the exit status is 1 when any check failed.
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from datetime import datetime

sys.dont_write_bytecode = True

LINE = re.compile(rb"\d\d/\d\d/\d\d\t\d\d:\d\d:\d\d\t(QBX|Unit A|Unit B)\t[^\t\r\n]{1,33}\r")
TEMPORARY = re.compile(r"^\.trv_lk70-tmp\.(trv_lk\.(flt|key|ini|arc|mov)|write-check)\.[A-Za-z0-9]{6}$")
# What an operator keeps beside the log: never one of the console's.
BACKUP_NAME = "trv_lk.flt.backup"
BACKUP_TEXT = b"03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
CAP_RECORD = re.compile(rb"(\d\d)/(\d\d)/(\d\d)\t(\d\d):(\d\d):(\d\d)\tUnit A\tRST:  Unit experienced a Restart\r?")
CAP_EPOCH = datetime(2027, 1, 1)
# The date and time a record opens with, however much of it follows.
CAP_STAMP = re.compile(rb"(\d\d)/(\d\d)/(\d\d)\t(\d\d):(\d\d):(\d\d)\t")


def whole_lines(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return [], b""
    end = data.rfind(b"\n") + 1
    return data[:end].split(b"\n")[:-1], data[end:]


def temporaries(folder):
    return [n for n in os.listdir(folder) if TEMPORARY.match(n)]


def scenario(driver, folder, kills, seed_records, rng):
    counts = {"kills": 0, "records at the end": 0, "kills during a rewrite": 0,
              "unfinished last lines seen (dropped)": 0, "temporary files left by a kill": 0,
              "temporary files after the next start": 0, "bad lines": 0, "durable records missing": 0,
              "records loaded differently": 0}
    if seed_records:
        subprocess.run([driver, "make", folder, str(seed_records)], check=True)
    with open(os.path.join(folder, BACKUP_NAME), "wb") as f:
        f.write(BACKUP_TEXT)
    known, _ = whole_lines(os.path.join(folder, "trv_lk.flt"))
    path = os.path.join(folder, "trv_lk.flt")
    for _ in range(kills):
        proc = subprocess.Popen([driver, "flap", folder], stdout=subprocess.PIPE)
        first = proc.stdout.readline().split()
        if len(first) != 2 or first[0] != b"started":
            proc.kill()
            proc.wait()
            raise SystemExit(f"kill test: the driver did not start: {first!r}")
        # At start the leftovers of the last kill are gone, and the records
        # loaded are the whole lines of the file.
        counts["temporary files after the next start"] += len(temporaries(folder))
        if int(first[1]) != len(known):
            counts["records loaded differently"] += 1
        time.sleep(rng.uniform(0.01, 0.25))
        os.kill(proc.pid, signal.SIGKILL)
        rest = proc.stdout.read()
        proc.wait()
        counts["kills"] += 1
        durable = rewriting = 0
        for line in rest.split(b"\n"):
            if line.startswith(b"durable "):
                durable = int(line.split()[1])
            elif line.startswith(b"rewriting "):
                rewriting = int(line.split()[1])
        if rewriting > durable:
            counts["kills during a rewrite"] += 1
        counts["temporary files left by a kill"] += len(temporaries(folder))
        lines, tail = whole_lines(path)
        if tail:
            counts["unfinished last lines seen (dropped)"] += 1
        counts["bad lines"] += sum(1 for l in lines if not LINE.fullmatch(l))
        if len(lines) < durable or lines[:len(known)] != known:
            counts["durable records missing"] += max(durable - len(lines), 1)
        known = lines
    # One more start clears the last kill's leftovers.
    proc = subprocess.Popen([driver, "flap", folder], stdout=subprocess.PIPE)
    proc.stdout.readline()
    counts["temporary files after the next start"] += len(temporaries(folder))
    proc.kill()
    proc.wait()
    counts["records at the end"] = len(whole_lines(path)[0])
    counts["operator's copy changed"] = int(backup_changed(folder))
    return counts


def backup_changed(folder):
    try:
        with open(os.path.join(folder, BACKUP_NAME), "rb") as f:
            return f.read() != BACKUP_TEXT
    except FileNotFoundError:
        return True


def cap_number(line):
    """The record's number: its time in seconds after the driver's epoch."""
    m = CAP_RECORD.fullmatch(line)
    return cap_number_of_stamp(m) if m else None


def cut_key(line):
    """A record cut short, as the console writes it again: its fields, the
    empty ones after them left out."""
    return line.rstrip(b"\r").rstrip(b"\t")


def cap_number_of_stamp(m):
    month, day, year, hour, minute, second = (int(g) for g in m.groups())
    return int((datetime(2000 + year, month, day, hour, minute, second) - CAP_EPOCH).total_seconds())


def cap_scenario(driver, folder, kills, rng):
    counts = {"kills": 0, "kills during a move (note found)": 0, "records at the end": 0,
              "records missing": 0, "records twice": 0, "bad lines": 0, "records cut by a kill, kept": 0,
              "temporary files after the next start": 0, "operator's copy changed": 0}
    with open(os.path.join(folder, BACKUP_NAME), "wb") as f:
        f.write(BACKUP_TEXT)
    cut = {}  # the text of each record a kill cut short -> its number
    for _ in range(kills):
        proc = subprocess.Popen([driver, "cap", folder], stdout=subprocess.PIPE)
        first = proc.stdout.readline().split()
        if len(first) != 2 or first[0] != b"started":
            proc.kill()
            proc.wait()
            raise SystemExit(f"kill test: the driver did not start: {first!r}")
        time.sleep(rng.uniform(0.02, 0.3))
        os.kill(proc.pid, signal.SIGKILL)
        rest = proc.stdout.read()
        proc.wait()
        counts["kills"] += 1
        durable = 0
        for line in rest.split(b"\n"):
            if line.startswith(b"durable "):
                durable = int(line.split()[1])
        if os.path.exists(os.path.join(folder, "trv_lk.mov")):
            counts["kills during a move (note found)"] += 1
        subprocess.run([driver, "settle", folder], check=True, stdout=subprocess.DEVNULL)
        counts["temporary files after the next start"] += len(temporaries(folder))
        numbers = []
        for name in ("trv_lk.arc", "trv_lk.flt"):
            lines, tail = whole_lines(os.path.join(folder, name))
            for l in lines:
                n = cap_number(l)
                if n is None and cut_key(l) in cut:
                    # A cut record, ended by the append after it, or written
                    # again with its empty fields.
                    n = cut[cut_key(l)]
                if n is None:
                    counts["bad lines"] += 1
                else:
                    numbers.append(n)
            # A kill in the middle of the log's last append leaves that
            # record cut short: it was never reported on the disk, and the
            # console keeps it as a record (as it keeps a last line a DOS
            # editor left without its line end); the next append ends it.
            # Anywhere else, or for a record reported durable, it is a fault.
            if tail:
                n = cap_number(tail)
                stamp = CAP_STAMP.match(tail)
                number = n if n is not None else (cap_number_of_stamp(stamp) if stamp else None)
                if number is None and numbers:
                    number = numbers[-1] + 1  # cut inside its time: the record after the last whole one
                if name == "trv_lk.flt" and number is not None and number >= durable:
                    if cut_key(tail) not in cut:
                        counts["records cut by a kill, kept"] += 1
                    cut[cut_key(tail)] = number
                    numbers.append(number)
                else:
                    counts["bad lines"] += 1
        unique = set(numbers)
        counts["records twice"] += len(numbers) - len(unique)
        newest = max(unique) + 1 if unique else 0
        counts["records missing"] += len(set(range(max(newest, durable))) - unique)
        counts["records at the end"] = len(unique)
    counts["operator's copy changed"] = int(backup_changed(folder))
    return counts


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    numbers = [a for a in sys.argv[2:] if not a.startswith("--")]
    kills = int(numbers[0]) if numbers else 500
    driver = os.path.join(build, "fault_log_driver")
    rng = random.Random(int(os.environ.get("KILL_TEST_SEED", time.time())))
    scratch = tempfile.mkdtemp(prefix="kill-test-", dir=build)
    cap_only = "--cap-only" in sys.argv
    failed = False
    try:
        scenarios = [] if cap_only else [("log starting empty", 0), ("log starting at 100,000 records", 100_000)]
        for label, seed in scenarios:
            folder = os.path.join(scratch, str(seed))
            os.mkdir(folder)
            counts = scenario(driver, folder, kills, seed, rng)
            print(f"Kill test, {label}:")
            for key, value in counts.items():
                print(f"  {key:<40} {value}")
            bad = (counts["bad lines"] or counts["durable records missing"] or
                   counts["temporary files after the next start"] or counts["records loaded differently"] or
                   counts["operator's copy changed"])
            print("  result: " + ("FAILED" if bad else "passed"))
            failed = failed or bool(bad)
        folder = os.path.join(scratch, "cap")
        os.mkdir(folder)
        counts = cap_scenario(driver, folder, kills, rng)
        print("Kill test, during the moves to the archive at the cap:")
        for key, value in counts.items():
            print(f"  {key:<40} {value}")
        bad = (counts["records missing"] or counts["records twice"] or counts["bad lines"] or
               counts["temporary files after the next start"] or counts["operator's copy changed"])
        print("  result: " + ("FAILED" if bad else "passed"))
        failed = failed or bool(bad)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
