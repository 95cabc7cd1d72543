#!/usr/bin/env python3
"""Every command the README shows is run somewhere.

    tests/check_readme_commands.py BUILD

The commands are the lines of its shell blocks (```sh), the lines after a
"$ " prompt in any block, and the inline code that starts with a program and
has an argument (`trv_lk70 --faults FOLDER`).
Each must match a row of one of the tables below:
- RUN_BY: a test or the demo runs it; the file named must exist and still
  hold the text given (the option or form the command shows), so that a
  test that stops running it shows here;
- RUN_HERE: harmless, so this check runs it (against BUILD) and wants exit
  status 0 and the output given;
- FRONT_DOOR: the Makefile's own targets that no test can run inside
  another (the whole test run, the benchmarks, the fuzzing, the package):
  make resolves each without running it (make -n);
- ON_THE_HOST: steps that change the host (users, /etc, systemd units) or
  read its journal, which no test may do or count on; the units they use
  are checked by install_layout.
A command no row knows fails the check, and so does a row that no command of
the README matches any more.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# (command pattern, file that runs it, text that file holds)
RUN_BY = [
    (r"make demo", "tools/demo.sh", '"$simulator" --demo'),
    (r"make demo-network", "tools/demo_network.sh", "rfc2217"),
    (r"(sudo )?make install( PREFIX=\S+)?", "tests/check_install.py", '"--install"'),
    (r"TRV_LK70_COM1=rfc2217://\S+ build/trv_lk70", "tests/e2e/check_network_rfc2217.py", "rfc2217://"),
    (r"TRV_LK70_COM1=socket://\S+ build/trv_lk70", "tests/e2e/check_network_socket.py", "socket://"),
    (r"build/lk70sim --link /tmp/lk70 --demo( &)?", "tools/demo.sh", "--demo --address 1 --baud 9600 --parity EV --link"),
    (r"TRV_LK70_COM1=/tmp/lk70 build/trv_lk70", "tests/e2e/e2elib.py", '"TRV_LK70_COM1": self.port_name or self.sim.link'),
    (r"trv_lk70 --faults \[FOLDER\]", "tests/e2e/check_fault_history.py", '"--faults", folder'),
    (r"trv_lk70 --monitor-only", "tests/console/command_line_test.cpp", "--monitor-only"),
    (r"socat - UNIX-CONNECT:PATH", "tests/sim/sim_program_test.cpp", "AF_UNIX"),
    (r"lk70sim( --link /tmp/lk70)? --replay( line\.log)?", "tests/e2e/check_line_recorder.py", '"--replay", line_log'),
    (r"(sudo -u trvop )?tmux -L trv_lk70 attach", "tests/e2e/check_watch_read_only.py", "attach"),
    (r"ssh -t trvop@station tmux -L trv_lk70 attach -r", "tests/e2e/check_watch_read_only.py", "attach -r"),
    (r"man (trv_lk70|lk70sim)", "tests/check_install.py", '"groff", "-man"'),
    (r"export MIBDIRS=\S+ MIBS=\S+|snmp(walk|table) .*", "tests/e2e/check_readme_snmp.py",
     r'\$ (export |snmp(walk|table|bulkwalk|get) )'),
]

# (command pattern, make target)
FRONT_DOOR = [
    (r"make test", "test"),
    (r"make bench", "bench"),
    (r"make deb", "deb"),
]

# (command pattern, argv with {build} and {folder} (a scratch folder), texts
# the output holds, files put in the folder first)
HISTORY = "03/05/26\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n" \
          "03/05/26\t14:07:10\tUnit A\tLNA:  Low Noise Amplifier fault\r\n"
RUN_HERE = [
    (r"trv_lk70 --help", ["{build}/trv_lk70", "--help"], ["Usage: trv_lk70"], {}),
    (r"trv_lk70 --list-ports", ["{build}/trv_lk70", "--list-ports"], ["COM ports", "Serial devices found:"], {}),
    (r"build/lk70sim --help", ["{build}/lk70sim", "--help"], ["Usage: lk70sim"], {}),
    (r"build/screenshot --help", ["{build}/screenshot", "--help"], ["usage: screenshot"], {}),
    (r"trv_lk70 --faults /var/lib/trv_lk70 --device=B --since=2026-03-01",
     ["{build}/trv_lk70", "--faults", "{folder}", "--device=B", "--since=2026-03-01"],
     ["TIME                 DEVICE  CODE  FAULT\n2026-03-05T14:07:09  Unit B  HPA   High Power Amplifier fault\n"],
     {"trv_lk.flt": HISTORY}),
]

# (command pattern, why no test runs it)
ON_THE_HOST = [
    (r"journalctl (-u trv_lk70@tty2|-u trv_lk70-shared|-t trv_lk70)", "reads the host's journal"),
    (r"sudo systemd-(sysusers|tmpfiles --create)", "adds the operator account and its folder to the host"),
    (r"make deb && sudo apt install \./build/deb/trv-lk70_\*_amd64\.deb", "installs a package on the host"),
    (r"sudo cp /usr/share/doc/trv-lk70/examples/snmpd-trv_lk70\.conf /etc/snmp/snmpd\.conf\.d/trv_lk70\.conf",
     "changes the host's snmpd"),
    (r"sudo systemctl restart snmpd", "restarts the host's snmpd"),
    (r"cd /var/lib/trv_lk70 && sudo -u trvop .*", "runs as the station's user in its folder"),
    (r"sudo systemctl (daemon-reload|edit trv_lk70@tty2|enable --now trv_lk70(@tty2|-shared))",
     "changes the host's systemd set-up"),
    (r"sudo systemctl (edit trv_lk70@ttyS[01]|enable --now trv_lk70@ttyS0 trv_lk70@ttyS1)",
     "changes the host's systemd set-up"),
]

PROGRAM = re.compile(r"^(?:\w+=\S+\s+)*(?:make|trv_lk70|lk70sim|build/\S+|tools/\S+|bench/\S+|socat|ser2net|"
                     r"snmpwalk|snmpget|sudo|cd|ssh|systemctl|journalctl|man)\s+\S")


def commands(readme):
    """(line number, command) for every command the README shows."""
    found = []
    block = None
    with open(readme, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fence = re.match(r"^```(\S*)", line)
            if fence:
                block = None if block is not None else fence.group(1)
                continue
            prompt = re.match(r"^\s*\$ (.*)", line)
            if prompt:
                found.append((number, prompt.group(1).strip()))
                continue
            if block is not None:
                text = re.sub(r"\s+#\s.*$", "", line).strip()
                if block in ("sh", "bash", "shell") and text and not text.startswith("#"):
                    found.append((number, text))
                continue
            for span in re.findall(r"`([^`\n]+)`", line):
                if PROGRAM.match(span.strip()):
                    found.append((number, span.strip()))
    return found


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    shown = commands(os.path.join(ROOT, "README.md"))
    rows = [(p, "by", r) for p, *r in RUN_BY] + [(p, "here", r) for p, *r in RUN_HERE] + \
           [(p, "make", r) for p, *r in FRONT_DOOR] + [(p, "host", r) for p, *r in ON_THE_HOST]
    used = set()
    failures = []
    for number, command in shown:
        row = next((i for i, (pattern, _, _) in enumerate(rows) if re.fullmatch(pattern, command)), None)
        if row is None:
            failures.append(f"README.md:{number}: {command}: run by no test (add it to a table here)")
            continue
        used.add(row)
        _, kind, rest = rows[row]
        if kind == "by":
            path, text = rest
            try:
                with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                    holds = text in f.read()
            except OSError:
                holds = False
            if not holds:
                failures.append(f"README.md:{number}: {command}: {path} does not run it (no {text!r})")
            else:
                print(f"README.md:{number}: {command}  <- {path}")
        elif kind == "here":
            argv, texts, files = rest
            with tempfile.TemporaryDirectory(prefix="readme-") as scratch:
                for name, content in files.items():
                    with open(os.path.join(scratch, name), "w", encoding="utf-8", newline="") as f:
                        f.write(content)
                done = subprocess.run([a.format(build=build, folder=scratch) for a in argv], cwd=scratch,
                                      capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
            if done.returncode != 0 or not all(t in done.stdout for t in texts):
                failures.append(f"README.md:{number}: {command}: exit {done.returncode}, {done.stdout[:60]!r}")
            else:
                print(f"README.md:{number}: {command}  <- run here")
        elif kind == "make":
            done = subprocess.run(["make", "-n", "-s", rest[0]], cwd=ROOT, capture_output=True, text=True,
                                  timeout=60, stdin=subprocess.DEVNULL)
            if done.returncode != 0:
                failures.append(f"README.md:{number}: {command}: make -n {rest[0]}: {done.stderr.strip()[:80]}")
            else:
                print(f"README.md:{number}: {command}  <- the Makefile's target {rest[0]}")
        else:
            print(f"README.md:{number}: {command}  <- not run: {rest[0]}")
    for i, (pattern, kind, _) in enumerate(rows):
        if i not in used:
            failures.append(f"no command of the README matches {pattern!r} any more: drop the row")
    for f in failures:
        print("FAIL " + f)
    print(f"{len(shown)} commands, {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
