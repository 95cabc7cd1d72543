#!/usr/bin/env python3
"""Watching from other desks: the console in a private tmux session started
by the very command of dist/trv_lk70-shared.service.in (its socket renamed
for the test), against the simulator; two read-only clients attached
(`tmux -L ... attach -r`), each in a terminal of its own (a tmux server of
the test's, larger than the console, as a watcher's window would be).

- Both watchers see the status screen.
- Their keys (F4, F7, Alt+B, typed text, Enter) reach nothing: the console
  stays on the status screen, keeps running, and the equipment is sent no
  command; the session stays 80 x 30 whatever their size.
- The operator's keys still act, and both watchers see the result.
"""

import os
import re
import shlex
import subprocess
import time

import e2elib
from e2elib import expect, log

UNIT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                    "dist", "trv_lk70-shared.service.in")


def tmux(socket, *args, check=True):
    env = dict(os.environ)
    env.pop("TMUX", None)
    result = subprocess.run(["tmux", "-L", socket, *args], capture_output=True, text=True, errors="replace",
                            env=env)
    if check and result.returncode != 0:
        raise e2elib.CheckFailed(f"tmux -L {socket} {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def unit_command(socket, console_script):
    """The unit's ExecStart, with the test's socket and the console started
    by a script (the simulator's line, no system log)."""
    with open(UNIT) as f:
        line = next(l for l in f if l.startswith("ExecStart="))
    words = shlex.split(line[len("ExecStart="):].replace("\\;", " ';' "))
    expect(words[:3] == ["/usr/bin/tmux", "-L", "trv_lk70"], f"the unit's command changed: {words}")
    words[2] = socket
    words = ["sh -c " + shlex.quote(console_script) if w == "@TRV_BINDIR@/trv_lk70" else w for w in words]
    return words[3:]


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
    session = f"trv-e2e-session-{os.getpid()}"
    console = os.path.join(rig.build, "trv_lk70")
    script = (f"TRV_LK70_COM1={shlex.quote(rig.sim.link)} TRV_LK70_SYSLOG_FACILITY=off TERM=tmux-256color "
              f"{shlex.quote(console)} 2> stderr.txt; echo $? > exit.status; exec sleep 3600")
    e2elib.on_exit(lambda: tmux(session, "kill-server", check=False))
    e2elib.stop_even_if_killed(f"tmux -L {session} kill-server")
    env = dict(os.environ)
    env.pop("TMUX", None)
    subprocess.run(["tmux", "-L", session, *unit_command(session, script)], check=True, cwd=rig.workdir, env=env)

    def console_screen():
        return tmux(session, "capture-pane", "-p", "-t", "console")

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
    expect(status in screen and not os.path.exists(rig.path("exit.status")),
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
    e2elib.wait_until(lambda: os.path.exists(rig.path("exit.status")), 10, "the console to end")


if __name__ == "__main__":
    e2elib.main(check)
