#!/usr/bin/env python3
"""The README's snmpwalk and snmptable commands, run as printed against
what make install puts in place: the build installed into a scratch
prefix (the README's /usr/local), a private snmpd on a loopback port (the
README's localhost) configured as a Debian station has it: a copy of the
snmpd.conf the snmpd package installs, unchanged but for its listening
address and its includeDir, and in that folder the package's snmpd drop-in
as the README has it copied (its AgentX socket moved into the work folder,
its group the test's own); the console as its AgentX subagent. The
community is the stock file's "public", as printed. Where the stock file
cannot be had as installed (not root: it is root's and Debian-snmp's; or
edited on this host), the commands run against the private configuration
of the other SNMP checks, and the log says so.
Every line of output the README shows (but its "…") comes out, in order;
nothing is said on standard error (but a first run's "Created directory"); smilint -l 6 finds nothing in the
installed MIB with the installed base modules."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile

import grp
import hashlib
import pwd

import e2elib
import snmplib
from e2elib import CheckFailed, expect, log
from snmplib import ROOT

README = os.path.join(snmplib.SOURCE, "README.md")
PRINTED_PREFIX = "/usr/local"


def readme_commands():
    """[(command, [shown output lines])] of every "$ snmp..." in the README's
    code blocks."""
    found = []
    in_block = False
    with open(README, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("```"):
                in_block = not in_block
                found.append(None)  # the shown output ends with its block
                continue
            if not in_block:
                continue
            if re.match(r"\$ (export |snmp(walk|table|bulkwalk|get) )", line):
                found.append((line[2:], []))
            elif line.startswith("$ "):
                found.append(None)  # another command ends the shown output
            elif found and found[-1] is not None:
                found[-1][1].append(line)
    return [f for f in found if f is not None]


STOCK = "/etc/snmp/snmpd.conf"


def stock_snmpd_conf():
    """The snmpd package's own snmpd.conf, as it installed it (its md5sum
    the one dpkg recorded), or None with the reason."""
    listed = subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}", "snmpd"], capture_output=True, text=True)
    recorded = {f.split()[0]: f.split()[1] for f in listed.stdout.splitlines() if len(f.split()) >= 2}
    if STOCK not in recorded:
        return None, "dpkg knows no snmpd.conf of the snmpd package"
    try:
        with open(STOCK, "rb") as f:
            text = f.read()
    except OSError as error:
        return None, f"{STOCK} cannot be read ({error.strerror}; it is root's and Debian-snmp's)"
    if hashlib.md5(text).hexdigest() != recorded[STOCK]:
        return None, f"{STOCK} is not the stock file any more (edited on this host)"
    return text.decode(), None


def station_config(stock, dropin_path, workdir, agentx):
    """The stock file with the drop-in folder in the work folder holding the
    installed drop-in; no listening address of its own (the loopback port is
    given on the command line: the stock 127.0.0.1:161 would be the host's)."""
    folder = os.path.join(workdir, "snmpd.conf.d")
    os.makedirs(folder, exist_ok=True)
    with open(dropin_path) as f:
        dropin = f.read()
    expect("agentXSocket unix:/var/agentx/master" in dropin, "the drop-in has no agentXSocket /var/agentx/master")
    expect(re.search(r"^agentXPerms \S+ \S+ root trvop$", dropin, re.M),
           "the drop-in gives the socket to no group trvop")
    user = pwd.getpwuid(os.getuid()).pw_name
    group = grp.getgrgid(os.getgid()).gr_name
    dropin = dropin.replace("unix:/var/agentx/master", f"unix:{agentx}").replace(" root trvop", f" {user} {group}")
    with open(os.path.join(folder, "trv_lk70.conf"), "w") as f:
        f.write(dropin)
    includes = re.findall(r"^includeDir (\S+)$", stock, re.M)
    expect(includes == ["/etc/snmp/snmpd.conf.d"], f"the stock snmpd.conf reads other folders: {includes}")
    config = stock.replace("includeDir /etc/snmp/snmpd.conf.d", f"includeDir {folder}")
    return re.sub(r"^agentaddress .*$", "# agentaddress: the command line's", config, flags=re.M)


def words(line):
    return " ".join(line.split())


def shown_in(expected, output):
    """The first shown line that is not in the output (in order), or None.
    Blanks between words are not compared: a table's columns are as wide as
    its widest value at the moment."""
    lines = [words(line) for line in output.splitlines()]
    at = 0
    for want in expected:
        if want.strip() in ("", "…"):
            continue
        while at < len(lines) and lines[at] != words(want):
            at += 1
        if at == len(lines):
            return want
        at += 1
    return None


def check():
    commands = readme_commands()
    expect(any(c.startswith("snmpwalk") for c, _ in commands) and any(c.startswith("snmptable") for c, _ in commands),
           f"the README shows no snmpwalk and snmptable commands: {commands}")
    rig = e2elib.Rig("readme-snmp", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    prefix = tempfile.mkdtemp(prefix="trv-prefix-")
    e2elib.on_exit(lambda: shutil.rmtree(prefix, ignore_errors=True))
    subprocess.run(["cmake", "--install", rig.build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)

    if shutil.which("smilint"):
        mibs = os.path.join(prefix, "share", "snmp", "mibs")
        base = os.path.join(prefix, "share", "trv_lk70", "mibs")
        lint = subprocess.run(["smilint", "-l", "6", "-s", os.path.join(mibs, "TRV-LK70-MIB.txt")],
                              capture_output=True, text=True, env=dict(os.environ, SMIPATH=f"{base}:{mibs}"))
        expect(not lint.stdout and not lint.stderr, f"smilint -l 6 on the installed MIB:\n{lint.stdout}{lint.stderr}")
        log("smilint -l 6: nothing to say")

    stock, why = stock_snmpd_conf()
    community = "public"
    if stock is None:
        # Still the commands, against the private configuration of the
        # other SNMP checks and its community.
        log(f"{why}: the commands run against a private snmpd.conf, not the stock one with the drop-in")
        config, community = None, snmplib.COMMUNITY
    else:
        dropin = os.path.join(prefix, "share", "doc", "trv-lk70", "examples", "snmpd-trv_lk70.conf")
        config = station_config(stock, dropin, rig.workdir, os.path.join(rig.workdir, "agentx"))
    station = snmplib.SnmpStation(rig.workdir, config)
    station.start()
    rig.start_with_stored_settings(env={"TRV_LK70_AGENTX": f"unix:{station.agentx}"})
    rig.tmux.wait(lambda s: s.has(7, 23, "OK ") and s.has(7, 49, "OK ") and s.has(7, 75, "OK "), 30,
                  "the fault indicators of all three devices")
    e2elib.wait_until(lambda: len(station.walk(oid=f"{ROOT}.1.4", community=community)) > 100, 10,
                      "the reading table", interval=0.25)

    # The host's own net-snmp configuration, as on the station (Debian's
    # snmp.conf), but no state written into the user's home.
    env = dict(os.environ, SNMP_PERSISTENT_DIR=os.path.join(rig.workdir, "snmp-state"))
    env.pop("MIBS", None)
    env.pop("MIBDIRS", None)
    for printed, shown in commands:
        if printed.startswith("export "):
            for assignment in shlex.split(printed[len("export "):]):
                name, _, value = assignment.partition("=")
                env[name] = value.replace(PRINTED_PREFIX, prefix)
            continue
        command = printed.replace(PRINTED_PREFIX, prefix).replace(" localhost ", f" 127.0.0.1:{station.port} ")
        command = command.replace(" -c public ", f" -c {community} ")
        result = subprocess.run(shlex.split(command), capture_output=True, text=True, env=env, errors="replace")
        missing = shown_in(shown, result.stdout)
        # A first run in a fresh state folder says that it made one.
        errors = "\n".join(l for l in result.stderr.splitlines() if not l.startswith("Created directory:"))
        if missing is not None or result.returncode != 0 or errors:
            raise CheckFailed(f"{printed}\nexit {result.returncode}, standard error:\n{result.stderr[:2000]}\n"
                              f"the README shows {missing!r}; the output is:\n{result.stdout[:4000]}")
        log(f"as printed: {printed}")

    rig.tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
