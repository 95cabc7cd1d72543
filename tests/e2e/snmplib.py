"""A private snmpd (AgentX master) and snmptrapd for the end-to-end checks:
their own configuration, state and AgentX socket in the work directory,
listening on free loopback ports only, stopped on exit."""

import os
import shlex
import shutil
import socket
import subprocess
import time

import e2elib
from e2elib import CheckFailed, log

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Our MIB and the SMIv2 base modules it imports (Debian ships none).
MIB_PATH = ":".join([os.path.join(SOURCE, "mibs", "base"), os.path.join(SOURCE, "mibs")])
COMMUNITY = "trvtest"
ROOT = ".1.3.6.1.4.1.32473.70"


def require_snmp_tools():
    missing = [p for p in ("snmpd", "snmptrapd", "snmpwalk") if shutil.which(p) is None
               and not os.access(f"/usr/sbin/{p}", os.X_OK)]
    if missing:
        print(f"not installed: {', '.join(missing)}: SNMP check skipped")
        raise SystemExit(e2elib.SKIP)


def program(name):
    return shutil.which(name) or f"/usr/sbin/{name}"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tool_environment(workdir):
    """No host configuration, state or MIB files for any net-snmp program."""
    env = dict(os.environ)
    env.update(SNMP_PERSISTENT_DIR=os.path.join(workdir, "snmp-state"), SNMPCONFPATH=workdir,
               MIBDIRS=MIB_PATH, MIBS="")
    return env


class Daemon:
    def __init__(self, name, command, env, workdir):
        self.name, self.command, self.env, self.workdir = name, command, env, workdir
        self.output = os.path.join(workdir, f"{name}.out")
        self.process = None
        e2elib.on_exit(self.stop)

    def start(self):
        log(f"{self.name}: " + " ".join(shlex.quote(a) for a in self.command))
        with open(self.output, "a") as out:
            self.process = subprocess.Popen(self.command, env=self.env, cwd=self.workdir, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        pid = self.process.pid
        e2elib.stop_even_if_killed(f"kill -9 {pid} 2>/dev/null")
        time.sleep(0.2)
        if self.process.poll() is not None:
            raise CheckFailed(f"{self.name} ended at once:\n{self.transcript()}")

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stop(self):
        e2elib.stop_process(self.process)

    def transcript(self):
        try:
            with open(self.output, errors="replace") as f:
                return f.read()[-3000:]
        except FileNotFoundError:
            return ""


class SnmpStation:
    """snmpd as AgentX master on udp:127.0.0.1:PORT with its AgentX socket in
    the work directory, forwarding notifications to snmptrapd on another
    loopback port, which logs them to a file."""

    def __init__(self, workdir, config=None):
        """config: the whole snmpd.conf (with its AgentX socket at
        self.agentx and no listening address: the loopback port is given
        on the command line); None for the private one below."""
        require_snmp_tools()
        self.workdir = workdir
        self.port = free_udp_port()
        self.trap_port = free_udp_port()
        while self.trap_port == self.port:
            self.trap_port = free_udp_port()
        self.agentx = os.path.join(workdir, "agentx")
        self.trap_log = os.path.join(workdir, "traps.log")
        os.makedirs(os.path.join(workdir, "snmp-state"), exist_ok=True)
        self.env = tool_environment(workdir)
        conf = os.path.join(workdir, "snmpd.conf")
        with open(conf, "w") as f:
            f.write(config if config is not None else
                    "master agentx\n"
                    f"agentXSocket unix:{self.agentx}\n"
                    f"rocommunity {COMMUNITY} 127.0.0.1\n"
                    f"trap2sink 127.0.0.1:{self.trap_port} {COMMUNITY}\n")
        trap_conf = os.path.join(workdir, "snmptrapd.conf")
        with open(trap_conf, "w") as f:
            f.write("disableAuthorization yes\n")
        self.snmpd = Daemon("snmpd", [program("snmpd"), "-f", "-C", "-c", conf, "-Lf",
                                      os.path.join(workdir, "snmpd.log"), f"udp:127.0.0.1:{self.port}"],
                            self.env, workdir)
        self.trapd = Daemon("snmptrapd", [program("snmptrapd"), "-f", "-C", "-c", trap_conf, "-Lf", self.trap_log,
                                          "-M", MIB_PATH, "-m", "TRV-LK70-MIB", f"udp:127.0.0.1:{self.trap_port}"],
                            self.env, workdir)

    def start(self):
        self.trapd.start()
        self.start_snmpd()

    def start_snmpd(self):
        self.snmpd.start()
        e2elib.wait_until(lambda: os.path.exists(self.agentx), 10, "snmpd's AgentX socket",
                          describe=self.snmpd.transcript)

    def walk(self, numeric=True, oid=ROOT, community=COMMUNITY):
        """(oid, value) pairs of the subtree; values as snmpwalk prints them
        with -Oqv-style quoting removed."""
        options = ["-OnqeU"] if numeric else ["-Oq"]
        result = subprocess.run([program("snmpwalk"), "-v2c", "-c", community, "-t", "2", "-r", "1",
                                 "-M", MIB_PATH, "-m", "TRV-LK70-MIB", *options, f"127.0.0.1:{self.port}", oid],
                                env=self.env, capture_output=True, text=True, errors="replace")
        pairs = []
        for line in result.stdout.splitlines():
            name, _, value = line.partition(" ")
            if not name.startswith(ROOT if numeric else "TRV-LK70-MIB::"):
                continue
            if value.startswith('"') and value.endswith('"') and len(value) >= 2:
                value = value[1:-1]
            pairs.append((name, value))
        return pairs

    def walk_text(self):
        """The subtree as an operator's snmpwalk prints it, with names."""
        return subprocess.run([program("snmpwalk"), "-v2c", "-c", COMMUNITY, "-M", MIB_PATH, "-m", "TRV-LK70-MIB",
                               f"127.0.0.1:{self.port}", ROOT], env=self.env, capture_output=True, text=True,
                              errors="replace").stdout

    def trap_blocks(self):
        """snmptrapd's log, one text per notification (a header line and
        its varbinds)."""
        blocks = []
        for line in self.traps().splitlines():
            if line and not line[0].isspace() and line[:4].isdigit():
                blocks.append(line)
            elif blocks:
                blocks[-1] += "\n" + line
        return blocks

    def traps(self):
        try:
            with open(self.trap_log, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""
