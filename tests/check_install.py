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
  reads, every data file, every Alt key of the key tables, its exit
  statuses, and ser2net(8) and snmpd(8); groff finds nothing to warn about.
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
              "lib/systemd/system/trv_lk70-shared.service"]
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
                    "DeviceAllow=/dev/ttyS0 rw", "DeviceAllow=/dev/%I rw"):
        if setting not in lines:
            problem(f"the unit lacks {setting}")
    if shutil.which("systemd-analyze") is None:
        print("systemd-analyze is not installed: the unit is not verified")
        return
    shared_path = os.path.join(root, "usr/lib/systemd/system/trv_lk70-shared.service")
    with open(shared_path) as f:
        shared = f.read()
    if " /usr/bin/trv_lk70 " not in shared:
        problem("the shared unit does not run /usr/bin/trv_lk70")
    # verify looks for the program and the manual page on this host: copies
    # of the units that name them in the scratch tree.
    with tempfile.TemporaryDirectory(prefix="trv-unit-") as folder:
        for name, text in (("trv_lk70@.service", unit), ("trv_lk70-shared.service", shared)):
            copy = os.path.join(folder, name)
            with open(copy, "w") as f:
                f.write(text.replace("ExecStart=/usr/bin/trv_lk70", f"ExecStart={root}/usr/bin/trv_lk70"))
            verify = subprocess.run(["systemd-analyze", "verify", copy], capture_output=True, text=True,
                                    env=dict(os.environ, MANPATH=os.path.join(root, "usr/share/man") + ":"))
            # Another package's page (tmux(1)) may be absent from a host
            # without manual pages; ours must be found.
            complaints = [l for l in verify.stderr.splitlines()
                          if l.strip() and not re.search(r"Command 'man (?!trv_lk70)", l)]
            if complaints:
                problem(f"systemd-analyze verify {name}: " + "\n".join(complaints))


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
    for needed in (".SH EXIT STATUS", ".SH NETWORK SERIAL PORTS", ".BR ser2net (8)", ".BR snmpd (8)"):
        if needed not in page:
            problem(f"trv_lk70(1) lacks {needed}")
    if shutil.which("groff"):
        for page_name in ("trv_lk70.1", "lk70sim.1"):
            lint = subprocess.run(["groff", "-man", "-ww", "-z", os.path.join(pages, page_name)],
                                  capture_output=True, text=True)
            if lint.returncode != 0 or lint.stderr:
                problem(f"{page_name}: {lint.stderr}")


with tempfile.TemporaryDirectory(prefix="trv-install-") as destdir:
    install = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], capture_output=True, text=True,
                             env=dict(os.environ, DESTDIR=destdir))
    if install.returncode != 0:
        print(f"cmake --install failed:\n{install.stdout}{install.stderr}")
        sys.exit(1)
    check_layout(destdir)
    check_unit(destdir)
    check_manual(destdir)
    if os.path.isfile(os.path.join(destdir, "usr/lib/trv_lk70/trv_lk70_agentx.so")):
        check_module_found(destdir)

if problems:
    print("\n".join(problems))
    sys.exit(1)
print("installed under /usr as Debian has it; the unit verified; the manual page complete")
