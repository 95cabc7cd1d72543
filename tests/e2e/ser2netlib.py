"""A private ser2net (the Debian package) for the checks and benchmarks: a
network serial server on 127.0.0.1 in front of a pseudo-terminal, with its
own configuration file and pid file in the work directory.

    server = Ser2net(workdir, device="/path/to/com1", protocol="rfc2217")
    server.url            # rfc2217://127.0.0.1:PORT (or socket://...)
    Ser2net(..., chardelay=False)   # characters forwarded at once
    server.kill()         # SIGKILL, as a server that dies
    server.start()        # again, on the same port

ser2net opens the device only when a client connects, and then with the
settings of its configuration (9600 even, 7 data bits, 2 stop bits here);
RFC 2217 clients change them from there.
"""

import os
import shlex
import shutil
import signal
import socket
import subprocess
import time

import e2elib

SKIP = e2elib.SKIP


def require_ser2net():
    if shutil.which("ser2net") is None:
        print("ser2net is not installed: check skipped (make install puts it there)")
        raise SystemExit(SKIP)


def free_port():
    """A TCP port nothing listens on at the moment, on 127.0.0.1."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """True when something listens on 127.0.0.1:port (read from the kernel's
    table, so that no connection is made)."""
    wanted = f"0100007F:{port:04X}"
    for table in ("/proc/net/tcp",):
        try:
            with open(table) as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if len(fields) > 3 and fields[1] == wanted and fields[3] == "0A":
                        return True
        except OSError:
            pass
    return False


class Ser2net:
    def __init__(self, workdir, device, protocol="rfc2217", port=None, line="9600e72", name="lk70",
                 chardelay=True):
        require_ser2net()
        self.workdir = workdir
        self.port = port or free_port()
        self.protocol = protocol
        accepter = (f"telnet(rfc2217),tcp,127.0.0.1,{self.port}" if protocol == "rfc2217"
                    else f"tcp,127.0.0.1,{self.port}")
        self.config = os.path.join(workdir, f"ser2net-{name}.yaml")
        self.pidfile = os.path.join(workdir, f"ser2net-{name}.pid")
        self.output_path = os.path.join(workdir, f"ser2net-{name}.out")
        with open(self.config, "w") as f:
            f.write("%YAML 1.1\n---\n"
                    f"connection: &{name}\n"
                    f"  accepter: {accepter}\n"
                    f"  connector: serialdev,{device},{line},local\n"
                    "  options:\n"
                    "    kickolduser: true\n"
                    # false: each character is forwarded the moment it
                    # arrives, as sites set it for the least latency.
                    + ("" if chardelay else "    chardelay: false\n"))
        self.process = None
        e2elib.on_exit(self.stop)

    @property
    def url(self):
        scheme = "rfc2217" if self.protocol == "rfc2217" else "socket"
        return f"{scheme}://127.0.0.1:{self.port}"

    def start(self, timeout=10):
        # -n: foreground; -d: its messages on standard output; -u: no UUCP
        # lock files (none under the system's lock folder).
        command = ["ser2net", "-n", "-d", "-u", "-c", self.config, "-P", self.pidfile]
        e2elib.log("ser2net: " + " ".join(shlex.quote(a) for a in command))
        output = open(self.output_path, "a")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output,
                                        stderr=subprocess.STDOUT, cwd=self.workdir)
        output.close()
        pid = self.process.pid
        e2elib.stop_even_if_killed(
            f"grep -qF {shlex.quote(self.config)} /proc/{pid}/cmdline 2>/dev/null && kill -KILL {pid}")
        e2elib.wait_until(lambda: listening(self.port) or self.process.poll() is not None,
                          timeout, f"ser2net listening on 127.0.0.1:{self.port}",
                          describe=self.transcript)
        if self.process.poll() is not None:
            raise e2elib.CheckFailed(f"ser2net ended at once:\n{self.transcript()}")
        return self

    def kill(self):
        """Ends it outright (SIGKILL), as a server that crashes or loses power."""
        if self.process and self.process.poll() is None:
            e2elib.log("ser2net: killed")
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        wait_gone = time.monotonic() + 5
        while listening(self.port) and time.monotonic() < wait_gone:
            time.sleep(0.05)

    def stop(self):
        e2elib.stop_process(self.process)

    def transcript(self):
        try:
            with open(self.output_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""
