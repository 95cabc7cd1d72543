#!/usr/bin/env python3
"""Watching from other desks: the console in a private tmux session started
by the very command of the installed trv_lk70-shared.service (make install
into a scratch prefix; the tmux sockets in a folder of the test's,
TMUX_TMPDIR), against the simulator; two read-only clients attached
(`tmux -L ... attach -r`), each in a terminal of its own (a tmux server of
the test's, larger than the console, as a watcher's window would be).

- Both watchers see the status screen.
- Their keys (F4, F7, Alt+B, typed text, Enter) reach nothing: the console
  stays on the status screen, keeps running, and the equipment is sent no
  command; the session stays 80 x 30 whatever their size.
- The operator's keys still act, and both watchers see the result; the
  operator's F7 ends the unit's main process with the console's status 0.
"""

import os
import re
import shlex
import subprocess
import time

import e2elib
from e2elib import expect, log

SOCKET = "trv_lk70"


def tmux(socket, *args, check=True):
    env = dict(os.environ)
    env.pop("TMUX", None)
    result = subprocess.run(["tmux", "-L", socket, *args], capture_output=True, text=True, errors="replace",
                            env=env)
    if check and result.returncode != 0:
        raise e2elib.CheckFailed(f"tmux -L {socket} {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def unit_command(prefix):
    """The installed unit's ExecStart and Environment=."""
    with open(os.path.join(prefix, "lib/systemd/system/trv_lk70-shared.service")) as f:
        lines = f.read().splitlines()
    command = shlex.split(next(l for l in lines if l.startswith("ExecStart="))[len("ExecStart="):])
    expect(command == [os.path.join(prefix, "libexec/trv_lk70/trv_lk70-shared")],
           f"the unit's command changed: {command}")
    env = {}
    for line in lines:
        if line.startswith("Environment="):
            for item in shlex.split(line[len("Environment="):]):
                key, _, value = item.partition("=")
                env[key] = value
    return command, env


class Watcher:
    """A terminal of 100 x 40 with a read-only client of the session in it."""

    def __init__(self, name, session_socket):
        self.socket = f"trv-e2e-watcher-{name}-{os.getpid()}"
        e2elib.on_exit(lambda: tmux(self.socket, "kill-server", check=False))
        e2elib.stop_even_if_killed(f"tmux -L {self.socket} kill-server")
        tmux(self.socket, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40", "-s", "w",
             f"tmux -L {session_socket} attach -r", ";", "set-option", "-g", "status", "off")

    def screen(self):
        return tmux(self.socket, "capture-pane", "-p", "-t", "w")

    def wait_for(self, text, timeout, what):
        return e2elib.wait_until(lambda: text in self.screen(), timeout, what, describe=self.screen)

    def keys(self, *names):
        tmux(self.socket, "send-keys", "-t", "w", *names)


def check():
    rig = e2elib.Rig("watch", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    # Every tmux server of the test (the session's, the watchers') has its
    # socket here: the session's socket keeps the unit's own name.
    os.environ["TMUX_TMPDIR"] = rig.path("tmux")
    os.makedirs(os.environ["TMUX_TMPDIR"], mode=0o700)
    session = SOCKET
    prefix = rig.path("prefix")
    subprocess.run(["cmake", "--install", rig.build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    command, unit_env = unit_command(prefix)
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.update(unit_env)
    os.makedirs(rig.path("run"), mode=0o700)
    env.update(TRV_LK70_COM1=rig.sim.link, TRV_LK70_SYSLOG_FACILITY="off", RUNTIME_DIRECTORY=rig.path("run"))
    e2elib.on_exit(lambda: tmux(session, "kill-server", check=False))
    e2elib.stop_even_if_killed(f"TMUX_TMPDIR={shlex.quote(rig.path('tmux'))} tmux -L {session} kill-server")
    with open(rig.path("journal.txt"), "w") as journal:
        main = subprocess.Popen(command, cwd=rig.workdir, env=env, stdin=subprocess.DEVNULL, stdout=journal,
                                stderr=subprocess.STDOUT)
    e2elib.on_exit(lambda: main.poll() is None and main.kill())

    def console_screen():
        # (nothing yet while the unit's script starts the session)
        return tmux(session, "capture-pane", "-p", "-t", "console", check=False)

    def operator(*names):
        tmux(session, "send-keys", "-t", "console", *names)

    e2elib.wait_until(lambda: "Use last values for program initialization" in console_screen(), 10,
                      "the first question", describe=console_screen)
    operator("Enter")
    e2elib.wait_until(lambda: "Strike any key when ready" in console_screen(), 10, "the banner",
                      describe=console_screen)
    operator("Space")
    status = "REDUNDANT CONFIGURATION - STATUS SCREEN"
    e2elib.wait_until(lambda: status in console_screen(), 15, "the status screen", describe=console_screen)

    watchers = [Watcher("a", session), Watcher("b", session)]
    for w in watchers:
        w.wait_for(status, 10, f"the status screen at watcher {w.socket}")
    expect(tmux(session, "list-clients", "-F", "#{client_readonly}").split() == ["1", "1"],
           "two read-only clients were not attached")
    log("both watchers see the status screen")

    frames_before = len(rig.sim.frames())
    for w in watchers:
        w.keys("F4")
        w.keys("M-b")
        w.keys("-l", "ZZ_WATCHER")
        w.keys("Enter")
        w.keys("F7")
    # Give the keys time to reach the console, were they to reach it.
    time.sleep(1)
    e2elib.wait_until(lambda: len(rig.sim.frames()) >= frames_before + 3, 20, "three more polls",
                      describe=lambda: "\n".join(rig.sim.frames()[-5:]))
    screen = console_screen()
    expect(status in screen and main.poll() is None,
           f"a watcher's key reached the console:\n{screen}")
    # Terminal mode would have sent the typed line, Alt+B and Enter a BR_.
    sent = [f for f in rig.sim.frames()[frames_before:] if re.search(r"ZZ_WATCHER|BR_", f)]
    expect(not sent, "a watcher's key sent something: " + "; ".join(sent))
    size = tmux(session, "display-message", "-p", "-t", "console", "#{window_width}x#{window_height}").strip()
    expect(size == "80x30", f"the watchers changed the session's size to {size}")
    log("the watchers' keys reached nothing")

    operator("F4")
    for w in watchers:
        w.wait_for("REDUNDANT CONFIGURATION - TERMINAL MODE", 10, f"terminal mode at watcher {w.socket}")
    log("the operator's F4 acts, and both watchers see terminal mode")
    operator("F7")
    try:
        ended = main.wait(10)
    except subprocess.TimeoutExpired:
        raise e2elib.CheckFailed("the unit's main process did not end after F7")
    expect(ended == 0, f"the unit's main process ended with {ended}, not the console's 0")


if __name__ == "__main__":
    e2elib.main(check)
