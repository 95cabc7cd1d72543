"""Harness for the end-to-end checks: the console in a real terminal (tmux,
80 x 30) against the simulator on a pseudo-terminal.

Each check is a small program that takes the build directory as its first
argument (or E2E_BUILD, default "build"). It exits 0 on success, 1 on a
failed check (with the screen as it was), and 77 when tmux is missing.

Everything started here (tmux server, simulator) is stopped on exit, also
when a check fails or the run is interrupted.
"""

import atexit
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
ROWS, COLUMNS = 30, 80

# PC colour indices the console's colour scheme uses.
PC_WHITE, PC_LIGHT_BLUE, PC_LIGHT_RED, PC_YELLOW, PC_BRIGHT_WHITE = 7, 9, 12, 14, 15
# The colour roles of the colour display.
TEXT_COLOUR = PC_BRIGHT_WHITE
EDITABLE_COLOUR = PC_YELLOW
FAULT_COLOUR = PC_LIGHT_RED
INACTIVE_COLOUR = PC_WHITE


def pc_to_terminal_colour(pc):
    """The terminal colour number (0-15) a PC colour index is shown in: the
    PC orders its bits blue, green, red; the terminal red, green, blue."""
    low = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)
    return low | (pc & 8)


class CheckFailed(Exception):
    pass


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


# ---------------------------------------------------------------- processes

_cleanups = []


def _run_cleanups():
    while _cleanups:
        action = _cleanups.pop()
        try:
            action()
        except Exception as error:  # cleaning up must go on
            print(f"cleanup: {error}", file=sys.stderr)


atexit.register(_run_cleanups)


def _on_signal(signum, _frame):
    _run_cleanups()
    sys.exit(128 + signum)


for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, _on_signal)


def on_exit(action):
    _cleanups.append(action)


class _Watchdog:
    """Stops what this run started even when the run itself is killed
    outright (a test time-out): a shell that waits for the end of a pipe
    from us, then runs the stop commands collected in a file."""

    def __init__(self):
        self.script = None
        self.process = None

    def add(self, command):
        if self.process is None:
            fd, self.script = tempfile.mkstemp(prefix="trv-e2e-watchdog-", suffix=".sh")
            os.close(fd)
            self.process = subprocess.Popen(
                ["sh", "-c", 'cat >/dev/null; sh "$1" >/dev/null 2>&1; rm -f "$1"', "watchdog", self.script],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
        with open(self.script, "a") as f:
            f.write(command + "\n")


_watchdog = _Watchdog()


def stop_even_if_killed(command):
    """A shell command that stops something, run when this process ends in
    any way."""
    _watchdog.add(command)


def build_dir():
    if len(sys.argv) > 1:
        return os.path.abspath(sys.argv[1])
    return os.path.abspath(os.environ.get("E2E_BUILD", "build"))


def require_tools(build):
    if shutil.which("tmux") is None:
        print("tmux is not installed: end-to-end checks skipped")
        sys.exit(SKIP)
    for program in ("trv_lk70", "lk70sim"):
        path = os.path.join(build, program)
        if not os.access(path, os.X_OK):
            raise CheckFailed(f"{path} is missing: build it first")


def wait_until(predicate, timeout, what, interval=0.05, describe=None):
    """Polls predicate until it returns a true value; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            detail = describe() if describe else ""
            raise CheckFailed(f"timed out after {timeout:.0f} s waiting for {what}\n{detail}")
        time.sleep(interval)


# ---------------------------------------------------------------- screen

class Cell:
    __slots__ = ("char", "fg", "bg", "bold", "underline", "reverse")

    def __init__(self, char=" ", fg=None, bg=None, bold=False, underline=False, reverse=False):
        self.char, self.fg, self.bg, self.bold = char, fg, bg, bold
        self.underline, self.reverse = underline, reverse

    def plain(self):
        """No attribute beyond its colours."""
        return not (self.bold or self.underline or self.reverse)


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z@]|\][^\x07]*\x07|[()][0-9A-Za-z]|.)")


def _apply_sgr(params, state):
    fields = [p for p in params.replace(":", ";").split(";")] if params else ["0"]
    i = 0
    while i < len(fields):
        code = int(fields[i]) if fields[i] else 0
        if code == 0:
            state.update(fg=None, bg=None, bold=False, underline=False, reverse=False)
        elif code == 1:
            state["bold"] = True
        elif code == 22:
            state["bold"] = False
        elif code in (4, 7):
            state["underline" if code == 4 else "reverse"] = True
        elif code in (24, 27):
            state["underline" if code == 24 else "reverse"] = False
        elif 30 <= code <= 37:
            state["fg"] = code - 30
        elif 90 <= code <= 97:
            state["fg"] = code - 90 + 8
        elif code == 39:
            state["fg"] = None
        elif 40 <= code <= 47:
            state["bg"] = code - 40
        elif 100 <= code <= 107:
            state["bg"] = code - 100 + 8
        elif code == 49:
            state["bg"] = None
        elif code in (38, 48) and i + 2 < len(fields) and fields[i + 1] == "5":
            state["fg" if code == 38 else "bg"] = int(fields[i + 2])
            i += 2
        elif code in (38, 48) and i + 4 < len(fields) and fields[i + 1] == "2":
            state["fg" if code == 38 else "bg"] = ("rgb", fields[i + 2], fields[i + 3], fields[i + 4])
            i += 4
        i += 1


def parse_styled(text):
    """Turns `capture-pane -e -p` output into rows of Cells (1-based access
    through Screen)."""
    rows = []
    state = {"fg": None, "bg": None, "bold": False, "underline": False, "reverse": False}
    for line in text.split("\n")[:ROWS]:
        cells = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = _SGR.match(line, pos)
                if m:
                    _apply_sgr(m.group(1), state)
                    pos = m.end()
                    continue
                m = _OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            cells.append(Cell(line[pos], state["fg"], state["bg"], state["bold"],
                              state["underline"], state["reverse"]))
            pos += 1
        rows.append(cells)
    while len(rows) < ROWS:
        rows.append([])
    for cells in rows:
        while len(cells) < COLUMNS:
            cells.append(Cell())
    return rows


class Screen:
    """One capture of the pane: text rows and, when styled, colours."""

    def __init__(self, lines, cells=None):
        self.lines = [(l + " " * COLUMNS)[:COLUMNS] for l in (lines + [""] * ROWS)[:ROWS]]
        self.cells = cells

    def text(self, row, column, length):
        return self.lines[row - 1][column - 1:column - 1 + length]

    def has(self, row, column, text):
        return self.text(row, column, len(text)) == text

    def contains(self, text):
        return any(text in line for line in self.lines)

    def find(self, text):
        for r, line in enumerate(self.lines, 1):
            c = line.find(text)
            if c >= 0:
                return r, c + 1
        return None

    def colour(self, row, column):
        return self.cells[row - 1][column - 1].fg

    def colours(self, row, column, length):
        return {self.colour(row, column + k) for k in range(length)
                if self.cells[row - 1][column - 1 + k].char != " "}

    def dump(self):
        ruler = "    " + "".join(str(c // 10 % 10) if c % 10 == 0 else " " for c in range(1, COLUMNS + 1))
        return "\n".join([ruler] + [f"{r:2d} |{line}|" for r, line in enumerate(self.lines, 1)])


# ---------------------------------------------------------------- tmux

def _knows_terminal(name):
    try:
        return subprocess.run(["infocmp", name], capture_output=True).returncode == 0
    except OSError:
        return False


class Tmux:
    """A tmux server of our own (its own socket) with one 80 x 30 pane."""

    def __init__(self, name):
        self.socket = f"trv-e2e-{name}-{os.getpid()}"
        self.started = False

    def _cmd(self, *args, check=True, capture=True):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                stdout=subprocess.PIPE if capture else None,
                                stderr=subprocess.PIPE, text=True, errors="replace")
        if check and result.returncode != 0:
            raise CheckFailed(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def start(self, command, cwd, env=None):
        environment = dict(os.environ)
        environment.update(env or {})
        environment.pop("TMUX", None)
        # The terminal type an operator's tmux gives its panes, where this
        # machine knows it; plain "screen" has only eight colours.
        term = "tmux-256color" if _knows_terminal("tmux-256color") else "screen"
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null",
                        "start-server", ";",
                        "set-option", "-g", "default-terminal", term, ";",
                        "set-option", "-g", "escape-time", "0", ";",
                        "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS),
                        "-s", "main", "-c", cwd, command],
                       check=True, env=environment)
        self.started = True
        on_exit(self.kill)
        stop_even_if_killed(f"tmux -L {self.socket} kill-server")

    def kill(self):
        if self.started:
            self._cmd("kill-server", check=False)
            self.started = False

    def raw(self, data):
        """Bytes exactly as given, as a terminal of another kind would send
        them (tmux's own key names are xterm's sequences)."""
        self._cmd("send-keys", "-t", "main", "-H", *(f"{b:02x}" for b in data))

    def keys(self, *names):
        """Named keys (F1, Tab, Enter, M-k, ...) as the terminal sends them."""
        self._cmd("send-keys", "-t", "main", *names)

    def type(self, text):
        """Literal characters."""
        self._cmd("send-keys", "-t", "main", "-l", text)

    def screen(self, styled=False):
        if styled:
            raw = self._cmd("capture-pane", "-p", "-e", "-N", "-t", "main")
            cells = parse_styled(raw)
            return Screen(["".join(c.char for c in row) for row in cells], cells)
        return Screen(self._cmd("capture-pane", "-p", "-t", "main").split("\n"))

    def pipe_output(self, path):
        """Appends what the program in the pane writes to its terminal to a
        file, from now until stop_pipe()."""
        self._cmd("pipe-pane", "-O", "-t", "main", f"cat >> {shlex.quote(path)}")

    def stop_pipe(self):
        self._cmd("pipe-pane", "-t", "main")

    def display(self, fmt):
        return self._cmd("display-message", "-p", "-t", "main", fmt).strip()

    def pane_pid(self):
        return int(self.display("#{pane_pid}"))

    def cursor(self):
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(y) + 1, int(x) + 1

    def wait(self, predicate, timeout, what, styled=False):
        """Waits until predicate(screen) is true; returns that screen."""
        last = [None]

        def probe():
            last[0] = self.screen(styled)
            return last[0] if predicate(last[0]) else None

        return wait_until(probe, timeout, what,
                          describe=lambda: last[0].dump() if last[0] else "")

    def wait_text(self, row, column, text, timeout=10, styled=False):
        return self.wait(lambda s: s.has(row, column, text), timeout,
                         f'"{text}" at row {row}, column {column}', styled)

    def wait_contains(self, text, timeout=10, styled=False):
        return self.wait(lambda s: s.contains(text), timeout, f'"{text}" on the screen', styled)


# ---------------------------------------------------------------- simulator

class Simulator:
    """build/lk70sim on a pseudo-terminal reached through a stable link, with
    its control interface on stdin and its frame log in the work directory."""

    def __init__(self, build, workdir, options):
        self.build = build
        self.link = os.path.join(workdir, "com1")
        self.frame_log = os.path.join(workdir, "frames.log")
        self.output = open(os.path.join(workdir, "lk70sim.out"), "w")
        on_exit(self.output.close)
        command = [os.path.join(build, "lk70sim"), "--link", self.link,
                   "--log", self.frame_log, *options]
        log("simulator: " + " ".join(shlex.quote(a) for a in command))
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=self.output,
                                        stderr=subprocess.STDOUT, text=True, cwd=workdir)
        on_exit(self.stop)
        pid = self.process.pid
        stop_even_if_killed(f"grep -qF {shlex.quote(self.link)} /proc/{pid}/cmdline && kill {pid}")
        wait_until(lambda: os.path.exists(self.link) or self.process.poll() is not None,
                   10, "the simulator's pseudo-terminal link")
        if self.process.poll() is not None:
            raise CheckFailed(f"the simulator ended at once:\n{self.transcript()}")

    def transcript(self):
        self.output.flush()
        with open(self.output.name, errors="replace") as f:
            return f.read()

    def control(self, line):
        log(f"simulator control: {line}")
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def frames(self):
        """Received frames, one line of the log each."""
        try:
            with open(self.frame_log, errors="replace") as f:
                return [l.rstrip("\n") for l in f]
        except FileNotFoundError:
            return []

    def wait_frame(self, pattern, timeout, after=0):
        """Waits for a logged frame (from line `after` on) matching a regular
        expression; returns (index, line)."""
        regex = re.compile(pattern)

        def probe():
            for k, line in enumerate(self.frames()[after:], after):
                if regex.search(line):
                    return (k, line)
            return None

        return wait_until(probe, timeout, f"a frame matching {pattern!r} in the simulator's log",
                          describe=lambda: "\n".join(self.frames()[-15:]))

    def stop(self):
        stop_process(self.process)


def stop_process(process):
    """Asks a process started here to end, and kills it if it has not
    within 5 s."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# ---------------------------------------------------------------- console

SETTINGS_KEYS = ("redundant_flag", "user_addr", "com_port", "user_br", "user_ps", "display_type")
BAUD_INDEX = {9600: 0, 4800: 1, 2400: 2, 1200: 3, 600: 4, 300: 5, 19200: 6}
PARITY_INDEX = {"even": 0, "odd": 1, "none": 2}


def write_settings(workdir, redundant=True, address=1, baud=9600, parity="even", lcd=False):
    values = (1 if redundant else 0, address, 0, BAUD_INDEX[baud], PARITY_INDEX[parity], 1 if lcd else 0)
    with open(os.path.join(workdir, "trv_lk.ini"), "wb") as f:
        for key, value in zip(SETTINGS_KEYS, values):
            f.write(f"{key} = {value}\r\n".encode())


def make_workdir(name):
    """A fresh temporary directory, removed on exit unless E2E_KEEP is set."""
    workdir = tempfile.mkdtemp(prefix=f"trv-e2e-{name}-")
    keep = os.environ.get("E2E_KEEP")
    on_exit(lambda: None if keep else shutil.rmtree(workdir, ignore_errors=True))
    if not keep:
        stop_even_if_killed(f"rm -rf {shlex.quote(workdir)}")
    log(f"{name}: work directory {workdir}")
    return workdir


class Rig:
    """A work directory, the simulator, and the console in tmux."""

    def __init__(self, name, sim_options, **settings):
        self.name = name
        self.build = build_dir()
        require_tools(self.build)
        self.workdir = make_workdir(name)
        write_settings(self.workdir, **settings)
        self.sim = Simulator(self.build, self.workdir, sim_options)
        self.tmux = Tmux(name)
        self.status_file = os.path.join(self.workdir, "exit.status")
        # What TRV_LK70_COM1 names: the simulator's line unless set (a
        # network serial server in front of it, for example).
        self.port_name = None

    def path(self, name):
        return os.path.join(self.workdir, name)

    def start_console(self, env=None):
        """Runs the console in the pane; around it the pane records the line
        settings of the terminal before and after, and the exit status. The
        pane stays open afterwards so that the screen left behind can be
        read. env: further environment variables of the console (the system
        log is off unless env turns it on, so that test runs leave nothing
        in the host's log)."""
        console = os.path.join(self.build, "trv_lk70")
        variables = {"TRV_LK70_COM1": self.port_name or self.sim.link, "TRV_LK70_SYSLOG_FACILITY": "off"}
        variables.update(env or {})
        assignments = " ".join(f"{k}={shlex.quote(v)}" for k, v in variables.items())
        script = (
            "stty -a > stty.before; "
            f"{assignments} {shlex.quote(console)} 2> stderr.txt; "
            "echo $? > exit.status.tmp; stty -a > stty.after; mv exit.status.tmp exit.status; "
            "printf 'console ended\\n'; exec sleep 3600"
        )
        self.tmux.start(f"sh -c {shlex.quote(script)}", self.workdir)

    def start_with_stored_settings(self, env=None):
        """From launch to the first screen: Enter at the first question takes
        the stored settings, any key shortens the banner."""
        self.start_console(env)
        self.tmux.wait_contains("Use last values for program initialization", 10)
        self.tmux.keys("Enter")
        self.tmux.wait_contains("Strike any key when ready", 10)
        self.tmux.keys("Space")

    def stderr(self):
        """What the console wrote on its standard error stream."""
        try:
            with open(self.path("stderr.txt"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_exit(self, timeout=10):
        wait_until(lambda: os.path.exists(self.status_file), timeout, "the console to end",
                   describe=lambda: self.tmux.screen().dump())
        with open(self.status_file) as f:
            return int(f.read().strip())


def main(check):
    """Runs one check function and turns its outcome into the exit code."""
    try:
        check()
    except CheckFailed as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(1)
    log("passed")
    sys.exit(0)


def expect(condition, message, screen=None):
    if not condition:
        raise CheckFailed(message + ("\n" + screen.dump() if screen is not None else ""))
