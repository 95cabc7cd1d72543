#!/usr/bin/env python3
"""Failures at start are told where they last, with exit status 1:
- a serial device that does not exist: "Error opening port, status = -496"
  on the screen, then again on stderr with the device and the system's
  reason once the terminal is restored;
- a working directory that cannot be written: the console says so on stderr
  (folder and reason) and ends before it opens the port or asks anything.
As root (which every folder lets write), the console of the second case runs
as the unprivileged user nobody."""

import os
import shlex

import e2elib
from e2elib import expect, log


def run_in_pane(tmux, workdir, console_cmd, cwd):
    script = (f"cd {shlex.quote(cwd)}; {console_cmd} 2> {shlex.quote(os.path.join(workdir, 'stderr.txt'))}; "
              f"echo $? > {shlex.quote(os.path.join(workdir, 'exit.status'))}; exec sleep 3600")
    tmux.start(f"sh -c {shlex.quote(script)}", workdir)


def wait_status(workdir, tmux):
    path = os.path.join(workdir, "exit.status")
    e2elib.wait_until(lambda: os.path.exists(path) and open(path).read().strip(), 20,
                      "the console to end", describe=lambda: tmux.screen().dump())
    with open(path) as f:
        status = int(f.read().strip())
    with open(os.path.join(workdir, "stderr.txt"), errors="replace") as f:
        return status, f.read()


def missing_port(build):
    workdir = e2elib.make_workdir("missing-port")
    e2elib.write_settings(workdir)
    # A name that would set the terminal's title and forge a line of its
    # own if it reached standard error raw.
    device = os.path.join(workdir, "no-such-device\x1b]0;X\x07\nFAKE LINE")
    tmux = e2elib.Tmux("missing-port")
    console = f"TRV_LK70_COM1={shlex.quote(device)} {shlex.quote(os.path.join(build, 'trv_lk70'))}"
    run_in_pane(tmux, workdir, console, workdir)
    tmux.wait_contains("Use last values for program initialization", 10)
    tmux.keys("Enter")
    tmux.wait_contains("Error opening port, status = -496", 10)
    status, stderr = wait_status(workdir, tmux)
    tmux.kill()
    expect(status == 1, f"exit status {status} after a missing port, expected 1")
    shown = device.replace("\x1b", "\\x1B").replace("\x07", "\\x07").replace("\n", "\\x0A")
    wanted = f"Error opening port, status = -496: {shown}: No such file or directory"
    expect(wanted in stderr, f"stderr does not say {wanted!r}:\n{stderr!r}")
    expect("\x1b" not in stderr and "\nFAKE LINE" not in stderr, f"the name reached stderr raw: {stderr!r}")
    log("missing port: exit 1, reason on stderr")


def unwritable_folder(build):
    workdir = e2elib.make_workdir("unwritable")
    station = os.path.join(workdir, "station")
    os.mkdir(station)
    e2elib.write_settings(station)
    sim = e2elib.Simulator(build, workdir, ["--address", "1"])
    console = shlex.quote(os.path.join(build, "trv_lk70"))
    if os.geteuid() == 0:
        os.chmod(workdir, 0o755)  # nobody may pass through, but not write
        os.chmod(station, 0o755)
        console = f"setpriv --reuid=65534 --regid=65534 --clear-groups {console}"
    else:
        os.chmod(station, 0o555)
        e2elib.on_exit(lambda: os.chmod(station, 0o755))
    tmux = e2elib.Tmux("unwritable")
    run_in_pane(tmux, workdir, f"TRV_LK70_COM1={shlex.quote(sim.link)} {console}", station)
    status, stderr = wait_status(workdir, tmux)
    screen = tmux.screen()
    tmux.kill()
    expect(status == 1, f"exit status {status} in an unwritable folder, expected 1")
    wanted = f"in {station}: Permission denied"
    expect("Cannot write the data files" in stderr and wanted in stderr,
           f"stderr does not name the folder and the reason:\n{stderr}")
    expect(not screen.contains("Use last values"), "the console asked a question first", screen)
    expect(sim.frames() == [], "the console talked on the line:\n" + "\n".join(sim.frames()))
    log("unwritable folder: exit 1 before the port, folder and reason on stderr")


def check():
    build = e2elib.build_dir()
    e2elib.require_tools(build)
    missing_port(build)
    unwritable_folder(build)


if __name__ == "__main__":
    e2elib.main(check)
