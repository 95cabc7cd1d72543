#!/usr/bin/env python3
"""make install as a station's administrator runs it: PREFIX=/usr into a
scratch DESTDIR.

- The layout: the programs in usr/bin and nothing else there; the AgentX
  module in usr/lib/trv_lk70/, and the installed program loads it from
  there; the manual pages; every MIB file of mibs/ (TRV-LK70-MIB under
  usr/share/snmp/mibs, the base modules of mibs/base under
  usr/share/trv_lk70/mibs); the unit in usr/lib/systemd/system.
- The unit names the installed program, carries what a unit on a text
  console carries, and passes systemd-analyze verify (where systemd-analyze
  is installed).
- The console's manual page names every environment variable the program
  reads, every data file, every Alt key of the key tables, every option of
  its --help, its exit statuses, both units, and ser2net(8) and snmpd(8);
  lk70sim's page every option of lk70sim --help; groff finds nothing to
  warn about. Both --help texts fit 80 columns; the console's names every
  variable.
- The units allow serial devices by class (a replugged adapter under
  another number still opens); systemd-analyze security --offline rates
  them no worse than 1.5 and 2.2.
- The sysusers.d entry, applied by systemd-sysusers to a scratch root,
  makes the operator account with its home and the dialout group, and the
  group that the snmpd drop-in gives the AgentX socket to.
- The bash completion is where bash-completion looks for it: loaded on
  demand in bash -i, it completes "trv_lk70 --fa" to --faults.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
problems = []


def problem(text):
    problems.append(text)


def source_names(pattern, files):
    found = set()
    for path in files:
        with open(path, errors="replace") as f:
            found.update(re.findall(pattern, f.read()))
    return found


def check_layout(root):
    usr = os.path.join(root, "usr")
    wanted = ["bin/trv_lk70", "bin/lk70sim", "lib/trv_lk70/trv_lk70_agentx.so", "share/man/man1/trv_lk70.1",
              "share/man/man1/lk70sim.1", "lib/systemd/system/trv_lk70@.service",
              "lib/systemd/system/trv_lk70-shared.service", "libexec/trv_lk70/trv_lk70-shared",
              "lib/sysusers.d/trv_lk70.conf", "lib/tmpfiles.d/trv_lk70.conf",
              "share/bash-completion/completions/trv_lk70", "share/bash-completion/completions/lk70sim",
              "share/doc/trv-lk70/README.md", "share/doc/trv-lk70/examples/snmpd-trv_lk70.conf",
              "share/doc/trv-lk70/examples/trv_lk.ini", "share/doc/trv-lk70/examples/ser2net-trv_lk70.yaml"]
    for mib in glob.glob(os.path.join(SOURCE, "mibs", "*.txt")):
        wanted.append("share/snmp/mibs/" + os.path.basename(mib))
    for mib in glob.glob(os.path.join(SOURCE, "mibs", "base", "*")):
        wanted.append("share/trv_lk70/mibs/" + os.path.basename(mib))
    for shipped in glob.glob(os.path.join(SOURCE, "share", "trv_lk70", "prometheus", "*")):
        wanted.append("share/trv_lk70/prometheus/" + os.path.basename(shipped))
    for w in wanted:
        if not os.path.isfile(os.path.join(usr, w)):
            problem(f"not installed: /usr/{w}")
    strays = sorted(set(os.listdir(os.path.join(usr, "bin"))) - {"trv_lk70", "lk70sim"})
    if strays:
        problem(f"in /usr/bin besides the programs: {', '.join(strays)}")


def check_module_found(root):
    """The installed program, started with an AgentX socket, loads the
    module from its library folder (the dynamic loader's own account of it;
    with no terminal the console then ends, which does not matter here)."""
    with tempfile.TemporaryDirectory(prefix="trv-install-run-") as folder:
        env = dict(os.environ, LD_DEBUG="files", TRV_LK70_AGENTX=os.path.join(folder, "no-master"),
                   TRV_LK70_SYSLOG_FACILITY="off")
        run = subprocess.run([os.path.join(root, "usr/bin/trv_lk70")], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, errors="replace", env=env, cwd=folder, timeout=30)
    module = os.path.join(root, "usr/lib/trv_lk70/trv_lk70_agentx.so")
    if f"file={module} [0];  dynamically loaded" not in run.stderr:
        problem(f"the installed trv_lk70 did not load {module}:\n"
                + "\n".join(l for l in run.stderr.splitlines() if "agentx" in l or "ERROR" in l))


def check_unit(root):
    path = os.path.join(root, "usr/lib/systemd/system/trv_lk70@.service")
    if not os.path.isfile(path):
        return
    with open(path) as f:
        unit = f.read()
    lines = set(unit.splitlines())
    for setting in ("ExecStart=/usr/bin/trv_lk70", "Type=idle", "Conflicts=getty@%i.service",
                    "TTYVTDisallocate=yes", "IgnoreOnIsolate=yes", "Documentation=man:trv_lk70(1)",
                    "StateDirectory=trv_lk70", "ProtectSystem=strict", "DevicePolicy=closed",
                    "DeviceAllow=/dev/%I rw"):
        if setting not in lines:
            problem(f"the unit lacks {setting}")
    shared_path = os.path.join(root, "usr/lib/systemd/system/trv_lk70-shared.service")
    with open(shared_path) as f:
        shared = f.read()
    for name, text in (("trv_lk70@.service", unit), ("trv_lk70-shared.service", shared)):
        for device_class in ("char-ttyS", "char-ttyUSB", "char-ttyACM"):
            if f"DeviceAllow={device_class} rw" not in text.splitlines():
                problem(f"{name} does not allow {device_class}")
    for setting in ("ExecStart=/usr/libexec/trv_lk70/trv_lk70-shared", "KillMode=mixed",
                    "RuntimeDirectory=trv_lk70-shared", "User=trvop"):
        if setting not in shared.splitlines():
            problem(f"the shared unit lacks {setting}")
    with open(os.path.join(root, "usr/libexec/trv_lk70/trv_lk70-shared")) as f:
        if "console=/usr/bin/trv_lk70\n" not in f.read():
            problem("the shared unit's script does not run /usr/bin/trv_lk70")
    if shutil.which("systemd-analyze") is None:
        print("systemd-analyze is not installed: the unit is not verified")
        return
    # verify looks for the program and the manual page on this host: copies
    # of the units that name them in the scratch tree.
    with tempfile.TemporaryDirectory(prefix="trv-unit-") as folder:
        for name, text in (("trv_lk70@.service", unit), ("trv_lk70-shared.service", shared)):
            copy = os.path.join(folder, name)
            with open(copy, "w") as f:
                f.write(text.replace("ExecStart=/usr/", f"ExecStart={root}/usr/"))
            verify = subprocess.run(["systemd-analyze", "verify", copy], capture_output=True, text=True,
                                    env=dict(os.environ, MANPATH=os.path.join(root, "usr/share/man") + ":"))
            # Another package's page (tmux(1)) may be absent from a host
            # without manual pages; ours must be found.
            complaints = [l for l in verify.stderr.splitlines()
                          if l.strip() and not re.search(r"Command 'man (?!trv_lk70)", l)]
            if complaints:
                problem(f"systemd-analyze verify {name}: " + "\n".join(complaints))
            # Before the units allowed serial devices by class: 1.5 and 2.2.
            limit = 1.5 if name.startswith("trv_lk70@") else 2.2
            security = subprocess.run(["systemd-analyze", "security", "--offline=true", copy],
                                      capture_output=True, text=True)
            level = re.search(r"Overall exposure level for \S+: (\d+\.\d+)", security.stdout)
            if level is None or float(level.group(1)) > limit:
                problem(f"systemd-analyze security {name}: {level.group(1) if level else security.stderr}"
                        f" (was {limit})")
            else:
                print(f"systemd-analyze security --offline=true {name}: {level.group(1)}")


def check_manual(root):
    pages = os.path.join(root, "usr/share/man/man1")
    page_path = os.path.join(pages, "trv_lk70.1")
    if not os.path.isfile(page_path):
        return
    with open(page_path) as f:
        page = f.read().replace("\\-", "-")
    sources = glob.glob(os.path.join(SOURCE, "src", "**", "*.cpp"), recursive=True)
    sources += glob.glob(os.path.join(SOURCE, "src", "**", "*.h"), recursive=True)
    variables = source_names(r'"(TRV_LK70_[A-Z0-9_]*[A-Z0-9])', sources)
    variables |= {"TRV_LK70_COM1", "TRV_LK70_COM4"} if "TRV_LK70_COM" in variables else set()
    variables.discard("TRV_LK70_COM")
    for name in sorted(variables | {"TERM", "NO_COLOR"}):
        if name not in page:
            problem(f"trv_lk70(1) does not name the environment variable {name}")
    for name in sorted(source_names(r"trv_lk\.[a-z]{3}", sources)):
        if name not in page:
            problem(f"trv_lk70(1) does not name the file {name}")
    tables = [os.path.join(SOURCE, "src/input/key_dispatcher_tables.cpp")]
    for key in sorted(source_names(r"scan::Alt([A-Z0-9])\b", tables)):
        if f"Alt+{key}" not in page:
            problem(f"trv_lk70(1) does not name Alt+{key}")
    for needed in (".SH EXIT STATUS", ".SH NETWORK SERIAL PORTS", ".BR ser2net (8)", ".BR snmpd (8)",
                   "trv_lk70@.service", "trv_lk70-shared.service", "lib/trv_lk70/trv_lk70_agentx.so",
                   "/usr/lib/x86_64-linux-gnu/trv_lk70/trv_lk70_agentx.so",
                   "/usr/share/doc/trv-lk70/examples/snmpd-trv_lk70.conf", "sysusers.d"):
        if needed not in page:
            problem(f"trv_lk70(1) lacks {needed}")
    for program, page_name in (("trv_lk70", "trv_lk70.1"), ("lk70sim", "lk70sim.1")):
        usage = subprocess.run([os.path.join(root, "usr/bin", program), "--help"], capture_output=True,
                               text=True).stdout
        wide = [l for l in usage.splitlines() if len(l) > 80]
        if wide:
            problem(f"{program} --help: {len(wide)} lines wider than 80 columns, e.g. {wide[0]!r}")
        with open(os.path.join(pages, page_name)) as f:
            text = f.read().replace("\\-", "-")
        for option in sorted(set(re.findall(r"^\s+(?:-\w, )?(--[a-z][a-z-]*)", usage, re.M))):
            if option not in text:
                problem(f"{page_name} does not name {option}")
        if program == "trv_lk70":
            for name in sorted(variables | {"TERM", "NO_COLOR"}):
                if name not in usage and not (name[-1] in "1234" and f"{name[:-1]}1" in usage):
                    problem(f"trv_lk70 --help does not name the environment variable {name}")
    if shutil.which("groff"):
        for page_name in ("trv_lk70.1", "lk70sim.1"):
            lint = subprocess.run(["groff", "-man", "-ww", "-z", os.path.join(pages, page_name)],
                                  capture_output=True, text=True)
            if lint.returncode != 0 or lint.stderr:
                problem(f"{page_name}: {lint.stderr}")


def check_sysusers(root):
    """systemd-sysusers applies the entry to a scratch root: the account,
    its home, its groups, and the group the snmpd drop-in names."""
    if shutil.which("systemd-sysusers") is None:
        print("systemd-sysusers is not installed: the sysusers.d entry is not applied")
        return
    with tempfile.TemporaryDirectory(prefix="trv-sysusers-") as scratch:
        os.makedirs(os.path.join(scratch, "etc"))
        entry = os.path.join(root, "usr/lib/sysusers.d/trv_lk70.conf")
        run = subprocess.run(["systemd-sysusers", f"--root={scratch}", entry], capture_output=True, text=True)
        if run.returncode != 0:
            problem(f"systemd-sysusers {entry}: {run.stderr}")
            return
        with open(os.path.join(scratch, "etc/passwd")) as f:
            users = {l.split(":")[0]: l.rstrip("\n").split(":") for l in f if l.strip()}
        with open(os.path.join(scratch, "etc/group")) as f:
            groups = {l.split(":")[0]: l.rstrip("\n").split(":") for l in f if l.strip()}
    user = users.get("trvop")
    if user is None or user[5] != "/var/lib/trv_lk70":
        problem(f"systemd-sysusers made no account trvop with its home /var/lib/trv_lk70: {user}")
    if "trvop" not in groups.get("dialout", ["", "", "", ""])[3].split(","):
        problem(f"trvop is not in the dialout group: {groups.get('dialout')}")
    with open(os.path.join(root, "usr/share/doc/trv-lk70/examples/snmpd-trv_lk70.conf")) as f:
        perms = re.search(r"^agentXPerms \S+ \S+ \S+ (\S+)$", f.read(), re.M)
    if perms is None or perms.group(1) not in groups:
        problem(f"the snmpd drop-in's group is not made by the sysusers.d entry: {perms and perms.group(1)}")


def check_completion(root):
    """bash-completion's own loader, looking where it looks (XDG_DATA_DIRS)
    in an interactive bash, finds the script and completes --fa."""
    loader = "/usr/share/bash-completion/bash_completion"
    if not os.path.isfile(loader):
        print("bash-completion is not installed: the completion is not tried")
        return
    script = (f". {loader}; __load_completion trv_lk70 || echo 'not found'; "
              "COMP_WORDS=(trv_lk70 --fa); COMP_CWORD=1; COMP_LINE='trv_lk70 --fa'; COMP_POINT=${#COMP_LINE}; "
              "$(complete -p trv_lk70 | sed 's/.*-F \\([^ ]*\\) .*/\\1/') trv_lk70 --fa trv_lk70; "
              "printf 'reply:%s\\n' \"${COMPREPLY[@]}\"")
    env = dict(os.environ, XDG_DATA_DIRS=os.path.join(root, "usr/share"), HOME=root)
    run = subprocess.run(["bash", "--norc", "--noprofile", "-i", "-c", script], capture_output=True, text=True,
                         env=env, stdin=subprocess.DEVNULL)
    if "reply:--faults" not in run.stdout.splitlines():
        problem(f"bash -i does not complete 'trv_lk70 --fa' to --faults: {run.stdout!r} {run.stderr[-300:]!r}")


def check_ser2net_example(root):
    """ser2net takes the example as it is: started on it (its port moved to
    a free one of 127.0.0.1, its device to a scratch path), it listens."""
    ser2net = shutil.which("ser2net") or "/usr/sbin/ser2net"
    if not os.access(ser2net, os.X_OK):
        print("ser2net is not installed: its example is not tried")
        return
    import socket
    import time
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    with open(os.path.join(root, "usr/share/doc/trv-lk70/examples/ser2net-trv_lk70.yaml")) as f:
        example = f.read()
    if "accepter: telnet(rfc2217),tcp,7001\n" not in example or "connector: serialdev,/dev/ttyS0," not in example:
        problem("the ser2net example no longer has its accepter on port 7001 and its device /dev/ttyS0")
        return
    with tempfile.TemporaryDirectory(prefix="trv-ser2net-") as scratch:
        config = os.path.join(scratch, "ser2net.yaml")
        with open(config, "w") as f:
            f.write(example.replace("tcp,7001\n", f"tcp,127.0.0.1,{port}\n")
                    .replace("serialdev,/dev/ttyS0,", f"serialdev,{scratch}/line,"))
        daemon = subprocess.Popen([ser2net, "-n", "-u", "-c", config, "-P", os.path.join(scratch, "pid")],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            listening = False
            for _ in range(50):
                if daemon.poll() is not None:
                    break
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                    listening = True
                    break
                except OSError:
                    time.sleep(0.1)
        finally:
            daemon.kill()
            output = daemon.communicate()[0]
        if not listening:
            problem(f"ser2net does not take the example: {output}")


with tempfile.TemporaryDirectory(prefix="trv-install-") as destdir:
    install = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], capture_output=True, text=True,
                             env=dict(os.environ, DESTDIR=destdir))
    if install.returncode != 0:
        print(f"cmake --install failed:\n{install.stdout}{install.stderr}")
        sys.exit(1)
    check_layout(destdir)
    check_unit(destdir)
    check_manual(destdir)
    check_sysusers(destdir)
    check_completion(destdir)
    check_ser2net_example(destdir)
    if os.path.isfile(os.path.join(destdir, "usr/lib/trv_lk70/trv_lk70_agentx.so")):
        check_module_found(destdir)

if problems:
    print("\n".join(problems))
    sys.exit(1)
print("installed under /usr as Debian has it; the unit verified; the manual page complete")
