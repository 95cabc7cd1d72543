#!/usr/bin/env python3
"""The console reads each terminal's own key strings (its terminfo entry),
sent here as raw bytes since tmux's key names are xterm's:
- TERM=vt100: F5 (ESC O t) opens the fault log, F1 (ESC O P) goes back, F7
  (ESC O v) ends the program with exit status 0; Alt+X as an 8-bit meta
  byte (UTF-8 encoded, as xterm sends it with eightBitInput) opens terminal
  mode;
- TERM=linux (the text console): F5 is ESC [ [ E, F1 ESC [ [ A, and F7
  ends the program."""

import e2elib
from e2elib import expect, log

VT100_F1, VT100_F5, VT100_F7 = b"\x1bOP", b"\x1bOt", b"\x1bOv"
META_ALT_X = "\u00f8".encode()  # 'x' | 0x80


def vt100():
    rig = e2elib.Rig("keys-vt100", ["--address", "1"])
    rig.start_with_stored_settings(env={"TERM": "vt100", "LANG": "C.UTF-8"})
    rig.tmux.wait_contains("STATUS SCREEN", 15)
    rig.tmux.raw(VT100_F5)
    rig.tmux.wait_contains("FAULT LOG", 10)
    rig.tmux.raw(VT100_F1)
    rig.tmux.wait_contains("STATUS SCREEN", 10)
    rig.tmux.raw(META_ALT_X)
    rig.tmux.wait_contains("TERMINAL MODE", 10)
    rig.tmux.raw(VT100_F1)
    rig.tmux.wait_contains("STATUS SCREEN", 10)
    rig.tmux.raw(VT100_F7)
    status = rig.wait_exit(10)
    expect(status == 0, f"exit status {status} after F7, expected 0")
    log("vt100 function keys and the meta byte read")


def linux_console():
    rig = e2elib.Rig("keys-linux", ["--address", "1"])
    rig.start_with_stored_settings(env={"TERM": "linux"})
    rig.tmux.wait_contains("STATUS SCREEN", 15)
    rig.tmux.raw(b"\x1b[[E")
    rig.tmux.wait_contains("FAULT LOG", 10)
    rig.tmux.raw(b"\x1b[[A")
    rig.tmux.wait_contains("STATUS SCREEN", 10)
    rig.tmux.raw(b"\x1b[18~")
    status = rig.wait_exit(10)
    expect(status == 0, f"exit status {status} after F7, expected 0")
    log("Linux console function keys read")


def check():
    vt100()
    linux_console()


if __name__ == "__main__":
    e2elib.main(check)
