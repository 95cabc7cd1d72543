#!/usr/bin/env python3
"""One benchmark run of the console against the simulator, steady polling
on one screen, printing its figures as "name value" lines.

    bench/console_bench.py BUILD --baud 9600 --seconds 60 [--screen status|commutil]
                           [--picocom] [--screen-change] [--screen-changes]
                           [--term TERM] [--fault-records N]

How it measures:
- The console runs on a pseudo-terminal of this script's own (80 x 30,
  TERM as --term says, else tmux-256color or screen), so every byte the console writes to its
  terminal is counted here. The keys of start-up (Enter, a key for the
  banner) and the screen key are typed into it.
- Its serial line is a second pseudo-terminal whose far end this script
  relays, byte for byte, to the simulator's pseudo-terminal, copying the line
  settings the console sets over to the simulator's side (so the simulator
  still hears the console's speed and parity). The relay stamps every
  chunk: the moment a reply's closing "]" is handed to the console and the
  moment the first byte of the next request comes back. Their difference is
  the console's turn-around, measured next to the simulator.
- CPU time: the sum over every thread of the process (the console's, the
  fault log's writer, the SNMP agent's: /proc/PID/task/*/schedstat,
  nanoseconds on a CPU) at the start and end of the measured window, after
  a warm-up in which every device has been polled once. A thread that ends
  inside the window is missed; the console's threads live as long as it.
- System calls per received byte: `perf stat -e raw_syscalls:sys_enter`
  on every thread of the process over the same window, against the bytes
  the simulator sent the console in it (picocom likewise).
- Poll cycles in the window: the switch unit's "PACOS_" requests on the
  status screen, its "ASR_" requests on the comm/util screen (one per
  cycle each), from the simulator's frame log.
- Peak resident memory: VmHWM of /proc/PID/status at the end of the run.
- Terminal bytes against the fewest that would do: the console's output is
  followed by a model of the terminal (bench/terminal_model.py), which
  tells for every update (output separated by 15 ms of silence) which cells
  changed and the fewest bytes that change them: for each row, an exact
  search over its columns of the cursor moves, the unchanged cells written
  again, repeats (rep), erases (ech, el) and attribute switches (sgr among
  them), then the final cursor move, each priced by the terminal's
  terminfo entry. Steady polling sums this over the window; the
  screen change is the first update after F1 on the comm/util screen
  (--screen-change, after the window); --screen-changes goes through every
  change between the five screens of F1 to F5 (each ordered pair once) and
  gives the first update after each key.
- picocom (--picocom): started on a pseudo-terminal line of its own, with a
  terminal of its own, and fed every byte the simulator sends the console,
  as it sends it; every request the console sends is typed into picocom's
  terminal as it goes out, so that picocom sends the same bytes too. Its
  CPU time and system calls are read over the same window as the
  console's.
- Start-up: the key that ends the banner is pressed at least 1.2 s after
  the banner appears (past its wait for the start of a second), at 0.90 to
  0.95 of a second by the wall clock; measured from that moment are the
  arrival of the status screen's title on the terminal and of the first
  request on the line. The main loop starts at the start of a second, so
  the first request is due some 50 to 100 ms after the key; what comes
  later than that start of a second (key_request_past_second_ms) is the
  console's own delay, the fault log's loading among it. --fault-records N
  first writes a fault log of N records into the working directory.
"""

import argparse
import os
import re
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import fcntl
import time
import tty

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2elib  # noqa: E402
import terminal_model  # noqa: E402

F1 = b"\x1bOP"
F3 = b"\x1bOR"
SCREEN_KEYS = {1: b"\x1bOP", 2: b"\x1bOQ", 3: b"\x1bOR", 4: b"\x1bOS", 5: b"\x1b[15~"}
SCREEN_NAMES = {1: "status", 2: "preselect", 3: "commutil", 4: "terminal", 5: "faultlog"}
# Every ordered pair of the five screens once, from the status screen back to it.
SCREEN_TOUR = (1, 2, 1, 3, 1, 4, 1, 5, 2, 3, 2, 4, 2, 5, 3, 4, 3, 5, 4, 5, 1)
BURST_GAP_NS = 15_000_000  # silence that ends one update of the terminal
F7 = b"\x1b[18~"
TURN_LIMIT_NS = 1_000_000_000  # longer gaps are the wait for the next turn
# Cursor visibility switches (the blinking cursor): cnorm, cvvis, civis.
CURSOR_ONLY = re.compile(rb"\x1b\[\?(?:25|12)[hl]|\x1b\[34[hl]")


def cpu_ns(pid):
    """CPU time of every thread of the process."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass  # the thread ended meanwhile
        return total
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


class SyscallCount:
    """System calls of every thread of a process, from now until stop()
    (perf stat on the raw_syscalls:sys_enter tracepoint); None without perf
    or the right to trace."""

    def __init__(self, pid):
        self.output = None
        try:
            self.child = subprocess.Popen(["perf", "stat", "-x,", "-e", "raw_syscalls:sys_enter", "-p", str(pid)],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        except OSError:
            self.child = None
        time.sleep(0.3)  # perf attaches

    def stop(self):
        if self.child is None:
            return None
        self.child.send_signal(signal.SIGINT)
        try:
            _, err = self.child.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.child.kill()
            return None
        for line in err.splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[2] == "raw_syscalls:sys_enter" and fields[0].isdigit():
                return int(fields[0])
        return None


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def write_fault_log(workdir, records):
    """A fault log of that many records, as the console writes it."""
    texts = ("Uplink Synthesizer Lock", "Downlink Synthesizer Lock", "HPA Summary Fault",
             "Power Supply Fault")
    equipment = ("QBX", "Unit A", "Unit B")
    with open(os.path.join(workdir, "trv_lk.flt"), "wb") as f:
        chunk = []
        for n in range(records):
            second = n % 86400
            chunk.append(f"12/{1 + n % 28:02d}/26\t{second // 3600:02d}:{second // 60 % 60:02d}:"
                         f"{second % 60:02d}\t{equipment[n % 3]}\t{texts[n % 4]}\r\n")
            if len(chunk) >= 10000:
                f.write("".join(chunk).encode())
                chunk = []
        f.write("".join(chunk).encode())


def stop_child(pid):
    """Ends a child started with fork (SIGTERM, then reaps it); returns 0
    for the pid field it was kept in."""
    if pid:
        try:
            os.kill(pid, signal.SIGTERM)
            os.waitpid(pid, 0)
        except OSError:
            pass
    return 0


class Picocom:
    """picocom on a line and a terminal of its own, fed what the console is."""

    def __init__(self, baud):
        self.line_master, self.line_slave = pty.openpty()
        tty.setraw(self.line_slave)
        line = os.ttyname(self.line_slave)
        env = dict(os.environ, TERM="xterm")
        pid, master = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", e2elib.ROWS, e2elib.COLUMNS, 0, 0))
                os.execvpe("picocom", ["picocom", "-q", "-b", str(baud), "-d", "7", "-y", "e",
                                       "-p", "2", "--noreset", line], env)
            finally:
                os._exit(127)
        self.pid, self.terminal = pid, master
        e2elib.on_exit(self.stop)

    def stop(self):
        self.pid = stop_child(self.pid)


class Run:
    def __init__(self, build, baud, screen, picocom=False, fault_records=0, env=None, term=None):
        self.build = build
        self.env = env or {}  # further environment of the console (a scenario's)
        self.term = term or ("tmux-256color" if e2elib._knows_terminal("tmux-256color") else "screen")
        self.screen = screen
        self.workdir = e2elib.make_workdir(f"bench-{baud}")
        e2elib.write_settings(self.workdir, redundant=True, address=1, baud=baud, parity="even")
        if fault_records:
            write_fault_log(self.workdir, fault_records)
        self.picocom = Picocom(baud) if picocom else None
        self.sim = e2elib.Simulator(build, self.workdir,
                                    ["--address", "1", "--baud", str(baud), "--parity", "EV"])
        # The console's serial line: our pty, relayed to the simulator's.
        self.line_master, self.line_slave = pty.openpty()
        tty.setraw(self.line_slave)
        self.sim_side = os.open(self.sim.link, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.sim_side)
        self.mirrored = None
        self.terminal_bytes = 0
        self.record = None  # (time, bytes) of the terminal output, when kept
        self.terminal_open = True
        self.blink_bytes = 0  # output that only shows or hides the cursor
        self.output_seen = bytearray()  # the start-up's output, searched for its texts
        self.search_from = 0
        self.last_reply_end = None
        self.gaps_ns = []
        # The terminal's model and its updates.
        self.model = terminal_model.Terminal(self.term)
        self.burst_before = None  # the model before the update in progress
        self.burst_bytes = 0
        self.last_output_ns = 0
        self.updates = []  # (bytes, fewest bytes) per finished update
        self.reply_bytes = 0  # bytes the simulator sent the console
        # Start-up timing.
        self.key_ns = None
        self.marker = None
        self.marker_ns = None
        self.first_request_ns = None
        self.start_console()

    def start_console(self):
        console = os.path.join(self.build, "trv_lk70")
        env = dict(os.environ, TERM=self.term, TRV_LK70_COM1=self.line_name())
        env.pop("TMUX", None)
        env.pop("TRV_LK70_AGENTX", None)  # the figures are those without SNMP publication
        env.update(self.env)
        pid, master = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", e2elib.ROWS, e2elib.COLUMNS, 0, 0))
                os.chdir(self.workdir)
                os.execve(console, [console], env)
            finally:
                os._exit(127)
        self.pid, self.terminal = pid, master
        e2elib.on_exit(self.stop)

    def line_name(self):
        """What the console's TRV_LK70_COM1 names: the relayed pty."""
        return os.ttyname(self.line_slave)

    def stop(self):
        self.pid = stop_child(self.pid)

    def mirror_line_settings(self):
        attrs = termios.tcgetattr(self.line_slave)
        # Speed and parity only: the relay's own reads stay byte by byte
        # (the console's VMIN would make them wait for whole replies).
        attrs[6] = termios.tcgetattr(self.sim_side)[6]
        if attrs != self.mirrored:
            try:
                termios.tcsetattr(self.sim_side, termios.TCSANOW, attrs)
            except termios.error:
                pass  # a pty refuses some parity requests it already holds
            self.mirrored = attrs

    def end_update(self, now):
        if self.burst_before is not None and now - self.last_output_ns >= BURST_GAP_NS:
            _, fewest = self.model.minimum_since(self.burst_before)
            self.updates.append((self.burst_bytes, fewest))
            self.burst_before = None
            self.burst_bytes = 0

    def pump(self, seconds):
        """Relays and counts for the given time."""
        deadline = time.monotonic() + seconds
        while True:
            self.end_update(time.monotonic_ns())
            left = deadline - time.monotonic()
            if left <= 0:
                return
            fds = [self.line_master, self.sim_side] + ([self.terminal] if self.terminal_open else [])
            if self.picocom:
                fds += [self.picocom.terminal, self.picocom.line_master]
            wait = min(left, BURST_GAP_NS / 1e9) if self.burst_before is not None else left
            ready, _, _ = select.select(fds, [], [], wait)
            for fd in ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    data = b""
                now = time.monotonic_ns()
                if self.picocom and fd in (self.picocom.terminal, self.picocom.line_master):
                    continue  # what picocom shows or sends is not looked at
                if fd == self.terminal:
                    if not data:  # the console has ended
                        self.terminal_open = False
                        continue
                    if self.burst_before is None:
                        self.burst_before = self.model.snapshot()
                    self.model.feed(data)
                    self.burst_bytes += len(data)
                    self.last_output_ns = now
                    if self.marker and self.marker_ns is None and self.marker in self.model.row_text(0):
                        self.marker_ns = now
                    self.terminal_bytes += len(data)
                    if not CURSOR_ONLY.sub(b"", data):
                        self.blink_bytes += len(data)
                    if self.record is not None:
                        self.record.append((now, data))
                    if len(self.output_seen) < 1 << 20:
                        self.output_seen += data
                elif fd == self.line_master and data:
                    if self.key_ns is not None and self.first_request_ns is None and b"<" in data:
                        self.first_request_ns = now
                    if data.startswith(b"<") and self.last_reply_end is not None:
                        gap = now - self.last_reply_end
                        if gap < TURN_LIMIT_NS:
                            self.gaps_ns.append(gap)
                    self.last_reply_end = None
                    self.mirror_line_settings()
                    os.write(self.sim_side, data)
                    if self.picocom:
                        os.write(self.picocom.terminal, data)  # picocom sends the same bytes
                elif fd == self.sim_side and data:
                    os.write(self.line_master, data)
                    self.reply_bytes += len(data)
                    if self.picocom:
                        os.write(self.picocom.line_master, data)
                    if b"]" in data:
                        self.last_reply_end = time.monotonic_ns()

    def wait_output(self, marker, timeout):
        deadline = time.monotonic() + timeout
        while (found := self.output_seen.find(marker, self.search_from)) < 0:
            if time.monotonic() > deadline:
                raise e2elib.CheckFailed(f"the console did not show {marker!r}; it wrote "
                                         f"{bytes(self.output_seen[-600:])!r}")
            self.pump(0.05)
        self.search_from = found + len(marker)

    def wait_frame(self, pattern, timeout):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while not any(regex.search(l) for l in self.sim.frames()):
            if time.monotonic() > deadline:
                raise e2elib.CheckFailed(f"no frame matching {pattern!r}")
            self.pump(0.2)

    def count_frames(self, pattern):
        regex = re.compile(pattern)
        return sum(1 for l in self.sim.frames() if regex.search(l))

    def key(self, data):
        os.write(self.terminal, data)

    def end_with_f7(self, timeout=10):
        """F7, then relays until the console has ended; its exit status, or
        None when it had not ended within the time."""
        self.key(F7)
        deadline = time.monotonic() + timeout
        while self.pid and time.monotonic() < deadline:
            self.pump(0.1)
            done, wait_status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pid = 0
                return os.waitstatus_to_exitcode(wait_status)
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--screen", choices=("status", "commutil"), default="status")
    parser.add_argument("--picocom", action="store_true")
    parser.add_argument("--screen-change", action="store_true")
    parser.add_argument("--screen-changes", action="store_true")
    parser.add_argument("--term")
    parser.add_argument("--fault-records", type=int, default=0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    run = Run(build, args.baud, args.screen, args.picocom, args.fault_records, term=args.term)
    run.wait_output(b"Initial", 15)
    run.key(b"\r")
    run.wait_output(b"Strike", 15)
    run.pump(1.2)
    while not 0.90 <= time.time() % 1.0 < 0.95:
        run.pump(0.002)
    run.marker = "STATUS SCREEN"
    key_wall = time.time()
    run.key_ns = time.monotonic_ns()
    run.key(b" ")
    run.wait_output(b"STATUS", 15)
    deadline = time.monotonic() + 60
    while run.first_request_ns is None and time.monotonic() < deadline:
        run.pump(0.05)
    print(f"key_to_status_ms {(run.marker_ns - run.key_ns) / 1e6:.1f}" if run.marker_ns else "key_to_status_ms n/a")
    print(f"key_to_request_ms {(run.first_request_ns - run.key_ns) / 1e6:.1f}"
          if run.first_request_ns else "key_to_request_ms n/a")
    if run.first_request_ns:
        request_wall = key_wall + (run.first_request_ns - run.key_ns) / 1e9
        print(f"key_request_past_second_ms {(request_wall - (int(key_wall) + 1)) * 1000:.1f}")
    print(f"fault_records {args.fault_records}")
    if args.seconds <= 0:
        run.key(F7)
        deadline = time.monotonic() + 120
        while run.pid and time.monotonic() < deadline:
            run.pump(0.1)
            done, _ = os.waitpid(run.pid, os.WNOHANG)
            if done:
                run.pid = 0
        return
    if args.screen == "commutil":
        run.key(F3)
        run.wait_frame(r"<3/XFE_ .*answered", 60)
        cycle = r"<1/ASR_ .*answered"
    else:
        run.wait_frame(r"<3/PACFS_ .*answered", 60)
        cycle = r"<1/PACOS_ .*answered"
    run.pump(1)

    syscalls = SyscallCount(run.pid)
    pico_syscalls = SyscallCount(run.picocom.pid) if run.picocom else None
    cpu0, bytes0, cycles0 = cpu_ns(run.pid), run.terminal_bytes, run.count_frames(cycle)
    pico0 = cpu_ns(run.picocom.pid) if run.picocom else 0
    run.end_update(time.monotonic_ns() + BURST_GAP_NS)
    run.updates.clear()
    run.reply_bytes = 0
    blink0 = run.blink_bytes
    requests0 = len(run.sim.frames())
    run.gaps_ns.clear()
    if os.environ.get("BENCH_TERMINAL_LOG"):
        run.record = []
    t0 = time.monotonic()
    run.pump(args.seconds)
    elapsed = time.monotonic() - t0
    cpu1, bytes1, cycles1 = cpu_ns(run.pid), run.terminal_bytes, run.count_frames(cycle)
    pico1 = cpu_ns(run.picocom.pid) if run.picocom else 0
    received = run.reply_bytes
    console_calls = syscalls.stop()
    pico_calls = pico_syscalls.stop() if pico_syscalls else None
    blink1 = run.blink_bytes
    run.end_update(time.monotonic_ns() + BURST_GAP_NS)
    steady_updates = list(run.updates)
    change = None
    if args.screen_change:
        run.key(F3)
        run.pump(4)
        run.end_update(time.monotonic_ns() + BURST_GAP_NS)
        run.updates.clear()
        run.key(F1)
        run.pump(0.5)
        run.end_update(time.monotonic_ns() + BURST_GAP_NS)
        change = run.updates[0] if run.updates else None
    changes = []
    if args.screen_changes:
        if args.screen == "commutil" or args.screen_change:
            run.key(F1)
            run.pump(2)
        for before, after in zip(SCREEN_TOUR, SCREEN_TOUR[1:]):
            run.end_update(time.monotonic_ns() + BURST_GAP_NS)
            run.updates.clear()
            run.key(SCREEN_KEYS[after])
            run.pump(1.5)
            run.end_update(time.monotonic_ns() + BURST_GAP_NS)
            if run.updates:
                changes.append((SCREEN_NAMES[before], SCREEN_NAMES[after]) + run.updates[0])
    requests = len(run.sim.frames()) - requests0
    peak = peak_rss_kb(run.pid)
    record, run.record = run.record, None

    status = run.end_with_f7()

    cycles = cycles1 - cycles0
    if record:
        # What the console wrote to its terminal in the window, chunk by chunk.
        with open(os.environ["BENCH_TERMINAL_LOG"], "w") as f:
            for at, data in record:
                f.write(f"{(at - record[0][0]) / 1e9:9.3f} {data!r}\n")
    print(f"term {run.term}")
    print(f"baud {args.baud}")
    print(f"screen {args.screen}")
    print(f"seconds {elapsed:.1f}")
    print(f"cpu_seconds_per_minute {(cpu1 - cpu0) / 1e9 * 60 / elapsed:.4f}")
    print(f"requests {requests}")
    print(f"poll_cycles {cycles}")
    print(f"terminal_bytes {bytes1 - bytes0}")
    print(f"terminal_bytes_per_cycle {(bytes1 - bytes0) / cycles:.1f}" if cycles else "terminal_bytes_per_cycle n/a")
    print(f"cursor_blink_bytes {blink1 - blink0}")
    sent = sum(u[0] for u in steady_updates)
    fewest = sum(u[1] for u in steady_updates)
    print(f"steady_update_bytes {sent}")
    print(f"steady_fewest_bytes {fewest}")
    if cycles:
        print(f"steady_fewest_per_cycle {fewest / cycles:.1f}")
    if change:
        print(f"screen_change_bytes {change[0]}")
        print(f"screen_change_fewest_bytes {change[1]}")
    for before, after, sent_bytes, fewest_bytes in changes:
        print(f"change {before} {after} {sent_bytes} {fewest_bytes}")
    if run.picocom:
        print(f"picocom_cpu_seconds_per_minute {(pico1 - pico0) / 1e9 * 60 / elapsed:.4f}")
        print(f"line_bytes_to_console {run.reply_bytes}")
    if console_calls is not None and received:
        print(f"syscalls_per_received_byte {console_calls / received:.3f}")
    if pico_calls is not None and received:
        print(f"picocom_syscalls_per_received_byte {pico_calls / received:.3f}")
    print(f"received_bytes {received}")
    print(f"peak_rss_kb {peak}")
    print("turnaround_us " + " ".join(str(g // 1000) for g in run.gaps_ns))
    print(f"exit_status {status}")


if __name__ == "__main__":
    try:
        main()
    except e2elib.CheckFailed as failure:
        print(f"console_bench: {failure}", file=sys.stderr)
        sys.exit(1)
