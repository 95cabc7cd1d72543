#!/usr/bin/env python3
"""F9 keeps what it clears: two faults recorded, F9 on the fault log screen
shows "No Faults", and after F7 trv_lk.flt is empty while trv_lk.arc holds
both records, which trv_lk70 --faults still lists; no move note is left."""

import os
import subprocess

import e2elib
from e2elib import expect, log

FAULTS = (("HPA", 12, 49, "High Power Amplifier fault"), ("LNA", 13, 49, "Low Noise Amplifier fault"))


def read(rig, name):
    try:
        with open(rig.path(name), "rb") as f:
            return f.read().decode("latin-1")
    except FileNotFoundError:
        return ""


def history(rig):
    done = subprocess.run([os.path.join(rig.build, "trv_lk70"), "--faults", rig.workdir],
                          capture_output=True, timeout=20)
    expect(done.returncode == 0, f"--faults ended with {done.returncode}: {done.stderr!r}")
    return done.stdout.decode("latin-1")


def check():
    rig = e2elib.Rig("fault-clear", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    for name, row, column, _text in FAULTS:
        tmux.wait_text(row, column, "OK ", 20)
        rig.sim.control(f"fault A {name} on")
        tmux.wait_text(row, column, "FLT", 20)
    e2elib.wait_until(lambda: read(rig, "trv_lk.flt").count("\n") == 2, 10, "two records in trv_lk.flt")
    recorded = read(rig, "trv_lk.flt")

    tmux.keys("F5")
    tmux.wait_text(3, 22, "Total number of stored faults = 2", 10)
    tmux.keys("F9")
    screen = tmux.wait_text(3, 22, "Total number of stored faults = 0", 10)
    expect(screen.has(7, 44, "No Faults"), "the list does not say No Faults", screen)
    # Until the next save the file holds them; the history lists them all
    # the while.
    listed = history(rig)
    for *_rest, text in FAULTS:
        expect(text in listed, f"--faults after F9 does not list {text!r}:\n{listed}")

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")
    expect(read(rig, "trv_lk.flt") == "", f"trv_lk.flt after F9 and F7: {read(rig, 'trv_lk.flt')!r}")
    expect(read(rig, "trv_lk.arc") == recorded,
           f"trv_lk.arc should hold the cleared records {recorded!r}, holds {read(rig, 'trv_lk.arc')!r}")
    expect(not os.path.exists(rig.path("trv_lk.mov")), "the move note was left behind")
    listed = history(rig)
    log(f"--faults after F9 and F7:\n{listed}")
    for *_rest, text in FAULTS:
        expect(text in listed, f"--faults does not list the cleared {text!r}:\n{listed}")


if __name__ == "__main__":
    e2elib.main(check)
