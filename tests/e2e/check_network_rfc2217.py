#!/usr/bin/env python3
"""The serial line through a network serial server: a real ser2net on
127.0.0.1 in front of the simulator's pseudo-terminal, the console on
rfc2217://127.0.0.1:PORT.

- The console polls through it and the devices are identified.
- In terminal mode, Alt+B to 19200 and Alt+P to odd parity: the console's
  RFC 2217 requests reach the pseudo-terminal (its speed, read back with
  tcgetattr, becomes 19200, and PARODD is set) and polling goes on at the new
  settings.
- ser2net is killed and started again, twice: the same console process
  connects again by itself, sends its settings again (ser2net reopens the
  device at its configured 9600 even), and the first frame after each
  reconnection already goes out at 19200 odd; the polls are answered again.
"""

import os
import termios

import e2elib
import ser2netlib
from e2elib import expect, log

ROW_19200, ROW_9600 = 4 + 2, 5 + 2
MARK_COLUMN_BAUD = 68 + 1
ROW_EVEN, ROW_ODD = 12 + 2, 13 + 2
MARK_COLUMN_PARITY = 65 + 1


class LineProbe:
    """Reads the pseudo-terminal's settings back as the simulator sees them.
    Opened before ser2net takes the device, which may then lock it against
    further opens (TIOCEXCL)."""

    def __init__(self, link):
        self.fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        e2elib.on_exit(lambda: os.close(self.fd))

    def __call__(self):
        """Speed constant and PARODD."""
        attrs = termios.tcgetattr(self.fd)
        return attrs[5], bool(attrs[2] & termios.PARODD)


def check():
    rig = e2elib.Rig("rfc2217", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    line_settings = LineProbe(rig.sim.link)
    server = ser2netlib.Ser2net(rig.workdir, rig.sim.link, "rfc2217").start()
    rig.port_name = server.url
    rig.start_with_stored_settings()
    tmux = rig.tmux
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait(lambda s: "UNIT B: No Communication" not in s.lines[1], 20, "unit B identified")
    rig.sim.wait_frame(r"<3/PACOS_ .*\[9600 EV/NO stop 2\].*answered", 20)
    log(f"polling through {server.url}")

    # Terminal mode: 19200 baud.
    tmux.keys("F4")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - TERMINAL MODE", 10)
    tmux.keys("M-b")
    tmux.keys("Up")
    tmux.wait(lambda s: s.has(ROW_19200, MARK_COLUMN_BAUD, "X"), 5, "the mark moved to 19200")
    before = len(rig.sim.frames())
    tmux.keys("Enter")
    rig.sim.wait_frame(r"<1/BR_19200", 10, after=before)
    e2elib.wait_until(lambda: line_settings()[0] == termios.B19200, 10, "the pseudo-terminal at 19200 baud",
                      describe=lambda: f"speed constant {line_settings()[0]}")
    log("the pseudo-terminal runs at 19200 baud")

    # Odd parity.
    tmux.keys("M-p")
    tmux.keys("Down")
    tmux.wait(lambda s: s.has(ROW_ODD, MARK_COLUMN_PARITY, "X"), 5, "the mark moved to odd")
    before = len(rig.sim.frames())
    tmux.keys("Enter")
    rig.sim.wait_frame(r"<1/PS_OD", 10, after=before)
    e2elib.wait_until(lambda: line_settings() == (termios.B19200, True), 10,
                      "PARODD on the pseudo-terminal at 19200 baud",
                      describe=lambda: str(line_settings()))
    log("the pseudo-terminal runs at 19200 baud, odd parity")

    # Polling at the new settings.
    tmux.keys("F1")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 10)
    after = len(rig.sim.frames())
    for address in (1, 2, 3):
        _, line = rig.sim.wait_frame(rf"<{address}/\S+ .*\[19200 OD stop 2\].*answered", 30, after=after)
        log(f"polled at 19200 odd: {line}")

    # The server dies and comes back; the console carries on by itself.
    # ser2net opens the device at its own 9600 even at every connection:
    # a frame sent before it has taken the console's settings would be
    # heard at those. Twice, as that race is lost only now and then.
    pane_pid = tmux.pane_pid()
    for restart in (1, 2):
        server.kill()
        if restart == 1:
            rig.sim.control("set A ucf 6222.125")
        tmux.wait(lambda s: "No Communication" in s.lines[1], 20, "a device shown without communication")
        log("no communication while the server is gone")
        after = len(rig.sim.frames())
        server.start()
        rig.sim.wait_frame(r"<\d/", 20, after=after)
        first = rig.sim.frames()[after]
        log(f"first frame after restart {restart}: {first}")
        expect("[19200 OD stop 2]" in first and "answered" in first,
               f"the first frame after the reconnection went out at other settings: {first}")
    for address in (1, 2, 3):
        _, line = rig.sim.wait_frame(rf"<{address}/\S+ .*\[19200 OD stop 2\].*answered", 40, after=after)
        log(f"polled again after the restart: {line}")
    expect(line_settings() == (termios.B19200, True), "the settings were not sent again")
    screen = tmux.wait(lambda s: "No Communication" not in s.lines[1] and s.has(7, 35, "6222.125"), 30,
                       "every device answering again, with the value changed meanwhile")
    expect(tmux.pane_pid() == pane_pid and not os.path.exists(rig.status_file),
           "the console was restarted", screen)

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status after F7 is not 0")


if __name__ == "__main__":
    e2elib.main(check)
