#!/usr/bin/env python3
"""trv_lk70-shared.service's own command line, as make install writes it,
run as systemd would run it (its Environment=, WorkingDirectory= and
RuntimeDirectory=, its standard output and error the journal, a stop sent
to the main process only as KillMode=mixed has it), with a private tmux
socket folder:

- a wrong port: the console's "Error opening port" with the device and the
  reason reaches what the journal receives, and the unit's exit status is
  the console's (1), not tmux's 0;
- a full disk (a 512 KiB tmpfs as the data folder; root only, skipped
  otherwise): a fault recorded while the disk is full, then the end, once
  by a stop and once by the tmux session killed from outside: the unsaved
  record and the reason reach the journal, and the status is 1.

The data folders hold the installed example trv_lk.ini, which the console
takes as it is (a refused one would bring up the set-up dialogue).
"""

import os
import shlex
import signal
import shutil
import subprocess
import time

import e2elib
from e2elib import CheckFailed, expect, log

SOCKET = "trv_lk70"
SESSION = "console"


def unit_settings(prefix):
    path = os.path.join(prefix, "lib/systemd/system/trv_lk70-shared.service")
    settings = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#") and "=" in line and not line.startswith("["):
                key, _, value = line.partition("=")
                settings.setdefault(key, []).append(value)
    return settings


class SharedUnit:
    """The unit's main process, started as systemd starts it."""

    def __init__(self, prefix, workdir, name, overrides):
        settings = unit_settings(prefix)
        expect(settings.get("KillMode") == ["mixed"], f"KillMode of the unit: {settings.get('KillMode')}")
        self.runtime = os.path.join(workdir, f"run-{name}")
        os.makedirs(self.runtime, mode=0o700)
        self.tmux_dir = os.path.join(workdir, f"tmux-{name}")
        os.makedirs(self.tmux_dir, mode=0o700)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "RUNTIME_DIRECTORY": self.runtime, "TMUX_TMPDIR": self.tmux_dir,
               "TRV_LK70_SYSLOG_FACILITY": "off"}
        for assignment in settings.get("Environment", []):
            for item in shlex.split(assignment):
                key, _, value = item.partition("=")
                env[key] = value
        env.update(overrides)
        self.env = env
        self.journal = os.path.join(workdir, f"journal-{name}.txt")
        self.command = shlex.split(settings["ExecStart"][0])
        self.name = name

    def start(self, data):
        log(f"{self.name}: {' '.join(self.command)} in {data}")
        with open(self.journal, "w") as out:
            self.process = subprocess.Popen(self.command, cwd=data, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.STDOUT)
        e2elib.on_exit(self.kill)
        e2elib.stop_even_if_killed(f"TMUX_TMPDIR={shlex.quote(self.tmux_dir)} tmux -L {SOCKET} kill-server")

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", SOCKET, *args], env=self.env, capture_output=True, text=True,
                                errors="replace")
        if check and result.returncode != 0:
            raise CheckFailed(f"tmux {' '.join(args)}: {result.stderr.strip()}\n{self.journal_text()}")
        return result.stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", SESSION, check=False)

    def wait_screen(self, text, timeout):
        e2elib.wait_until(lambda: text in self.screen(), timeout, f'"{text}" in the shared session',
                          describe=lambda: self.screen() + "\njournal:\n" + self.journal_text())

    def keys(self, *names):
        self.tmux("send-keys", "-t", SESSION, *names)

    def journal_text(self):
        with open(self.journal, errors="replace") as f:
            return f.read()

    def wait_end(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailed(f"the unit's main process did not end within {timeout} s:\n{self.journal_text()}")

    def kill(self):
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], env=self.env, capture_output=True)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def example_settings(prefix, data):
    shutil.copy(os.path.join(prefix, "share/doc/trv-lk70/examples/trv_lk.ini"), os.path.join(data, "trv_lk.ini"))


def wrong_port(prefix, workdir):
    data = os.path.join(workdir, "data-wrong-port")
    os.makedirs(data)
    example_settings(prefix, data)
    missing = os.path.join(workdir, "no-such-adapter")
    unit = SharedUnit(prefix, workdir, "wrong-port", {"TRV_LK70_COM1": missing})
    unit.start(data)
    unit.wait_screen("Use last values for program initialization", 10)
    unit.keys("Enter")
    status = unit.wait_end(15)
    journal = unit.journal_text()
    expect(f"Error opening port, status = -496: {missing}: No such file or directory" in journal,
           f"the journal does not hold the console's reason:\n{journal}")
    expect(status == 1, f"the unit's exit status is {status}, not the console's 1:\n{journal}")
    log(f"wrong port: status {status}; the journal holds: {journal.strip().splitlines()[-1]}")


def full_disk(prefix, workdir, build, end):
    if os.geteuid() != 0:
        log("not root: no tmpfs can be mounted, the full-disk half is skipped")
        return
    data = os.path.join(workdir, f"data-full-{end}")
    os.makedirs(data)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k,mode=0755", "tmpfs", data],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        log(f"no tmpfs could be mounted ({mounted.stderr.strip()}): the full-disk half is skipped")
        return
    e2elib.on_exit(lambda: subprocess.run(["umount", "-l", data], capture_output=True))
    e2elib.stop_even_if_killed(f"umount -l {shlex.quote(data)}")
    example_settings(prefix, data)
    sim_dir = os.path.join(workdir, f"sim-{end}")
    os.makedirs(sim_dir)
    sim = e2elib.Simulator(build, sim_dir, ["--address", "1", "--baud", "9600", "--parity", "EV"])
    unit = SharedUnit(prefix, workdir, f"full-disk-{end}", {"TRV_LK70_COM1": sim.link})
    unit.start(data)
    unit.wait_screen("Use last values for program initialization", 10)
    unit.keys("Enter")
    unit.wait_screen("Strike any key", 10)
    unit.keys("Space")
    unit.wait_screen("UNIT B: 740 SW_2.10", 30)
    time.sleep(3)  # every device's fault indicators read once
    # The disk fills up under the running console.
    with open(os.path.join(data, "filler"), "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError:
            pass
    sim.control("fault A HPA on")
    unit.wait_screen("NOT SAVED", 20)
    if end == "stop":
        unit.process.send_signal(signal.SIGTERM)  # what systemctl stop does with KillMode=mixed
    else:
        unit.tmux("kill-server")  # someone ends the session from outside
    status = unit.wait_end(20)
    journal = unit.journal_text()
    record = [l for l in journal.splitlines() if "Unit A" in l and "HPA:  High Power Amplifier fault" in l]
    expect(record, f"the unsaved record is not in what the journal receives:\n{journal}")
    expect("No space left on device" in journal, f"the journal does not say the disk is full:\n{journal}")
    expect(status == 1, f"the unit's exit status is {status}, not 1:\n{journal}")
    log(f"full disk, {end}: status {status}; the journal holds the record: {record[0]!r}")


def check():
    build = e2elib.build_dir()
    e2elib.require_tools(build)
    workdir = e2elib.make_workdir("shared-unit")
    prefix = os.path.join(workdir, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    wrong_port(prefix, workdir)
    full_disk(prefix, workdir, build, "stop")
    full_disk(prefix, workdir, build, "kill-server")


if __name__ == "__main__":
    e2elib.main(check)
