#!/usr/bin/env python3
"""What lies beside the data files is the operator's: a start leaves
trv_lk.flt.backup, trv_lk.flt.240101 and trv_lk.ini.old123 byte for byte
and removes only a temporary file of the console's own naming. A fault log
whose last record has no line end lists that record, and a new fault ends
it and adds its own line after it."""

import os

import e2elib
from e2elib import expect, log

HPA_ROW, HPA_COLUMN = 12, 49  # unit A's "HPA = " indicator
OLDER = b"12/24/26\t10:00:00\tUnit B\tLNA:  Low Noise Amplifier fault\r\n"
UNENDED = b"12/25/26\t11:00:00\tQBX\tXVA:  Input Power Unit A"
OPERATORS = {
    "trv_lk.flt.backup": OLDER + b"copy kept by hand\r\n",
    "trv_lk.flt.240101": bytes(range(256)),
    "trv_lk.ini.old123": b"redundant_flag = 0\r\nuser_addr = 7\r\n",
}
OWN_LEFTOVER = ".trv_lk70-tmp.trv_lk.flt.Ab3xY9"


def read(rig, name):
    with open(rig.path(name), "rb") as f:
        return f.read()


def check():
    rig = e2elib.Rig("kept", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    with open(rig.path("trv_lk.flt"), "wb") as f:
        f.write(OLDER + UNENDED)
    for name, data in OPERATORS.items():
        with open(rig.path(name), "wb") as f:
            f.write(data)
    with open(rig.path(OWN_LEFTOVER), "wb") as f:
        f.write(b"half a save")

    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    expect(not os.path.exists(rig.path(OWN_LEFTOVER)), "the console's own leftover was not removed")

    tmux.keys("F5")
    screen = tmux.wait_text(7, 44, "XVA:  Input Power Unit A", 10)
    expect(screen.has(3, 22, "Total number of stored faults = 2") and screen.has(7, 34, "QBX"),
           "the unended last record is not listed as the newest", screen)

    tmux.keys("F1")
    tmux.wait_text(HPA_ROW, HPA_COLUMN, "OK ", 20)
    rig.sim.control("fault A HPA on")
    tmux.wait_text(HPA_ROW, HPA_COLUMN, "FLT", 20)
    e2elib.wait_until(lambda: read(rig, "trv_lk.flt").count(b"\n") == 3, 10, "the new record in trv_lk.flt",
                      describe=lambda: repr(read(rig, "trv_lk.flt")))
    text = read(rig, "trv_lk.flt")
    lines = text.split(b"\r\n")
    expect(text.startswith(OLDER + UNENDED + b"\r\n") and lines[2].endswith(b"\tUnit A\tHPA:  High Power Amplifier fault")
           and lines[3] == b"", f"trv_lk.flt after the new fault: {text!r}")
    log(f"trv_lk.flt: {text!r}")

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")
    expect(read(rig, "trv_lk.flt") == text, "the exit changed trv_lk.flt")
    for name, data in OPERATORS.items():
        expect(read(rig, name) == data, f"{name} was changed")
    strays = [n for n in os.listdir(rig.workdir) if n.startswith(".trv_lk70-tmp.")]
    expect(not strays, f"temporary files left: {strays}")


if __name__ == "__main__":
    e2elib.main(check)
