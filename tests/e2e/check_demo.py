#!/usr/bin/env python3
"""The demo (tools/demo.sh, run by "make demo"): the console comes up on the
live status screen of the simulated redundant system, its live screen
served over HTTP at the URL the script prints, and after F7 the script ends
with the console's status 0 and leaves no simulator running."""

import os
import urllib.request

import e2elib
from e2elib import expect, log


def processes_using(path):
    """Process ids whose command line or environment mentions path: the
    simulator (--link) and the console (TRV_LK70_COM1)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        for part in ("cmdline", "environ"):
            try:
                with open(f"/proc/{pid}/{part}", "rb") as f:
                    if path.encode() in f.read():
                        found.append(int(pid))
                        break
            except OSError:
                pass
    return found


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def check():
    build = e2elib.build_dir()
    e2elib.require_tools(build)
    workdir = e2elib.make_workdir("demo")
    demo_dir = os.path.join(workdir, "demo")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "demo.sh")
    tmux = e2elib.Tmux("demo")
    port = free_port()
    command = (f"DEMO_HTTP=127.0.0.1:{port} BUILD={build} DEMO_DIR={demo_dir} bash {os.path.abspath(script)}; "
               "echo $? > demo.status; exec sleep 3600")
    tmux.start(f"sh -c '{command}'", workdir)
    link = os.path.join(demo_dir, "com1")

    tmux.wait_contains("Use last values for program initialization", 15)
    expect(processes_using(link), "no simulator is running during the demo")
    tmux.keys("Enter")
    tmux.wait_contains("Strike any key when ready", 10)
    tmux.keys("Space")
    tmux.wait_text(1, 20, "REDUNDANT CONFIGURATION - STATUS SCREEN", 15)
    tmux.wait(lambda s: "No Communication" not in s.lines[1] and s.text(7, 35, 8) != "XXXX.XXX",
              30, "live values from the simulator")
    with open(os.path.join(demo_dir, "http.url")) as f:
        url = f.read().strip()
    expect(url == f"http://127.0.0.1:{port}/", f"the demo's URL: {url}")
    with urllib.request.urlopen(url, timeout=5) as page:
        expect(page.status == 200 and b"screen.js" in page.read(), "the live screen's page is not served")
    with open(os.path.join(demo_dir, "trv_lk.ini"), "rb") as f:
        expect(f.read().startswith(b"redundant_flag = 1\r\n"), "trv_lk.ini is not in the console's format")

    tmux.keys("F7")
    status_file = os.path.join(workdir, "demo.status")
    e2elib.wait_until(lambda: os.path.exists(status_file) and os.path.getsize(status_file), 15,
                      "the demo to end", describe=lambda: tmux.screen().dump())
    with open(status_file) as f:
        status = int(f.read())
    expect(status == 0, f"the demo ended with status {status}", tmux.screen())
    expect(tmux.screen().contains(f"the live screen was at {url}"), "the URL is not printed", tmux.screen())
    e2elib.wait_until(lambda: not processes_using(link), 5, "the simulator to stop")
    expect(not os.path.exists(link), "the simulator's link is left behind")
    log("demo ended with status 0, simulator stopped")

    # Closing the terminal while the demo runs stops the console and the
    # simulator as well.
    tmux = e2elib.Tmux("demo-hangup")
    tmux.start(f"DEMO_HTTP=off BUILD={build} DEMO_DIR={demo_dir} bash {os.path.abspath(script)}", workdir)
    tmux.wait_contains("Use last values for program initialization", 15)
    expect(len(processes_using(link)) >= 2, "the console and the simulator are not both running")
    tmux.kill()
    e2elib.wait_until(lambda: not processes_using(link), 10,
                      "the console and the simulator to end after the terminal closed",
                      describe=lambda: f"still running: {processes_using(link)}")
    log("closing the terminal ended the console and the simulator")


if __name__ == "__main__":
    e2elib.main(check)
