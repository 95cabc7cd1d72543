#!/usr/bin/env python3
"""trv_lk70 --faults: the records of trv_lk.arc and trv_lk.flt as CSV and
JSON (an array, and one object a line) that Python's own csv and json modules read back field for field; a
file that cannot be read is named (exit status 1); and, while a console
against the simulator appends new faults, every run prints a whole, ordered
history that only grows."""

import csv
import io
import json
import os
import subprocess
import time

import e2elib
from e2elib import expect, log

ARCHIVE = ("12/31/99\t23:59:59\tQBX\tXVA:  Input Power Unit A\r\n")
LOG = ("03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
       "01/02/24\t08:15:00\tUnit A\tnote: \"fan, left\" \x81\r\n")
EXPECTED = [
    {"time": "1999-12-31T23:59:59", "device": "QBX", "code": "XVA", "fault": "Input Power Unit A"},
    {"time": "1996-03-05T14:07:09", "device": "Unit B", "code": "HPA", "fault": "High Power Amplifier fault"},
    {"time": "2024-01-02T08:15:00", "device": "Unit A", "code": "note", "fault": "\"fan, left\" \u00fc"},
]


def history(build, folder, *options):
    return subprocess.run([os.path.join(build, "trv_lk70"), "--faults", folder, *options],
                          capture_output=True, timeout=20)


def check_formats(build):
    folder = e2elib.make_workdir("history-files")
    with open(os.path.join(folder, "trv_lk.arc"), "wb") as f:
        f.write(ARCHIVE.encode("latin-1"))
    with open(os.path.join(folder, "trv_lk.flt"), "wb") as f:
        f.write(LOG.encode("latin-1"))

    done = history(build, folder, "--format=csv")
    expect(done.returncode == 0, f"--format=csv ended {done.returncode}: {done.stderr!r}")
    rows = list(csv.DictReader(io.StringIO(done.stdout.decode("utf-8"), newline="")))
    expect(rows == EXPECTED, f"CSV read back as {rows!r}")
    expect(done.stdout.endswith(b"\r\n"), "CSV lines do not end with CR LF")

    done = history(build, folder, "--format=json")
    objects = json.loads(done.stdout.decode("utf-8"))
    expect(objects == EXPECTED, f"JSON read back as {objects!r}")

    done = history(build, folder, "--format=jsonl")
    objects = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    expect(objects == EXPECTED, f"JSON lines read back as {objects!r}")

    done = history(build, folder, "--format=jsonl", "--device=Unit B")
    expect([json.loads(l) for l in done.stdout.decode().splitlines()] == EXPECTED[1:2],
           f"--device=Unit B printed {done.stdout!r}")

    done = history(build, folder)
    lines = done.stdout.decode().splitlines()
    expect(done.returncode == 0 and len(lines) == 4 and lines[0].split() == ["TIME", "DEVICE", "CODE", "FAULT"],
           f"the text form is {lines!r}")

    os.unlink(os.path.join(folder, "trv_lk.arc"))
    os.mkdir(os.path.join(folder, "trv_lk.arc"))
    done = history(build, folder, "--format=csv")
    expect(done.returncode == 1 and b"trv_lk.arc" in done.stderr and done.stdout == b"",
           f"an archive that is a folder: status {done.returncode}, {done.stderr!r}")


def check_while_appending():
    rig = e2elib.Rig("history", ["--address", "1", "--baud", "19200", "--parity", "EV"], baud=19200)
    rig.start_with_stored_settings()
    rig.tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    rig.tmux.wait_text(12, 49, "OK ", 20)

    seen = []       # every run's records, as JSON texts
    runs = 0
    faults = ["HPA", "LNA", "ULD", "DTM"]
    deadline = time.monotonic() + 60
    for round_ in range(2):
        for unit in ("A", "B"):
            for name in faults:
                rig.sim.control(f"fault {unit} {name} on")
        wanted = (round_ + 1) * 2 * len(faults)
        # Read the history over and over while the console records the new
        # faults, one append per record.
        while time.monotonic() < deadline:
            done = history(rig.build, rig.workdir, "--format=jsonl")
            runs += 1
            expect(done.returncode == 0 and done.stderr == b"",
                   f"a run during appends ended {done.returncode}: {done.stderr!r}")
            records = done.stdout.decode("utf-8").splitlines()
            for line in records:
                json.loads(line)  # each line whole
            expect(records[:len(seen)] == seen,
                   f"a later run does not begin with the earlier one:\n{seen}\n{records}")
            seen = records
            if len(records) >= wanted:
                break
        expect(len(seen) >= wanted, f"only {len(seen)} of {wanted} records appeared")
        for unit in ("A", "B"):
            rig.sim.control(f"clear {unit}")
        rig.tmux.keys("F6")  # the indicators keep showing a fault until cleared
        rig.tmux.wait_text(12, 49, "OK ", 20)
    log(f"{runs} runs of --faults while the console appended {len(seen)} records")
    rig.tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "the console's exit status is not 0")
    done = history(rig.build, rig.workdir, "--format=jsonl")
    expect(done.stdout.decode().splitlines() == seen, "the history after F7 differs from the last run's")


def check():
    build = e2elib.build_dir()
    e2elib.require_tools(build)
    check_formats(build)
    check_while_appending()


if __name__ == "__main__":
    e2elib.main(check)
