#!/usr/bin/env python3
"""make install's rules, into a scratch prefix: the two programs, both manual
pages and the example systemd unit land where they belong; the pages are
well-formed (groff's warnings, where groff is installed) and the installed
console answers --version."""

import os
import shutil
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
with tempfile.TemporaryDirectory(prefix="trv-install-") as prefix:
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    wanted = ["bin/trv_lk70", "bin/lk70sim", "bin/trv_lk70_agentx.so", "share/man/man1/trv_lk70.1",
              "share/man/man1/lk70sim.1", "share/doc/trv_lk70/examples/trv_lk70@.service"]
    missing = [w for w in wanted if not os.path.isfile(os.path.join(prefix, w))]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(1)
    version = subprocess.run([os.path.join(prefix, "bin/trv_lk70"), "--version"],
                             capture_output=True, text=True)
    if version.returncode != 0 or not version.stdout.startswith("trv_lk70 "):
        print(f"installed trv_lk70 --version: {version.returncode} {version.stdout!r}")
        sys.exit(1)
    if shutil.which("groff"):
        for page in ("trv_lk70.1", "lk70sim.1"):
            lint = subprocess.run(["groff", "-man", "-ww", "-z",
                                   os.path.join(prefix, "share/man/man1", page)],
                                  capture_output=True, text=True)
            if lint.returncode != 0 or lint.stderr:
                print(f"{page}: {lint.stderr}")
                sys.exit(1)
print("installed: " + ", ".join(wanted))
