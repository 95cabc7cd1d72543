#!/usr/bin/env python3
"""The console's metrics in a real Prometheus: Debian's prometheus with its
own configuration and storage in the work directory scrapes the console
every second through file-based discovery; promtool check metrics passes
on a scrape; a fault raised in the simulator reads active in Prometheus's
query API within 3 s of the console showing it and raises the shipped
rules' alert, and a device made silent reads down within 3 s of the console
saying so."""

import subprocess
import time

import e2elib
import httplib
from e2elib import CheckFailed, expect, log

FAULT = 'trv_lk70_fault_active{device="Unit A",indicator="HPA"}'
UP_B = 'trv_lk70_device_up{device="Unit B"}'


def check():
    httplib.require("prometheus", "promtool")
    rig = e2elib.Rig("http-prometheus", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    port = httplib.free_port()
    httplib.start_console_with_http(rig, port)
    tmux = rig.tmux
    tmux.wait(lambda s: s.has(7, 23, "OK ") and s.has(7, 49, "OK ") and s.has(7, 75, "OK "), 30,
              "the fault indicators of all three devices")

    status, headers, body = httplib.get(port, "/metrics")
    expect(status == 200 and headers["content-type"].startswith("text/plain; version=0.0.4"),
           f"/metrics: {status} {headers.get('content-type')}")
    lint = subprocess.run(["promtool", "check", "metrics"], input=body, capture_output=True)
    expect(lint.returncode == 0 and not lint.stdout.strip() and not lint.stderr.strip(),
           f"promtool check metrics: {lint.returncode}\n{lint.stdout.decode()}{lint.stderr.decode()}")
    log(f"promtool check metrics: clean ({len(body)} bytes)")

    prometheus = httplib.Prometheus(rig.workdir, [port])
    prometheus.start()
    e2elib.wait_until(lambda: prometheus.value(f'up{{job="trv_lk70",instance="127.0.0.1:{port}"}}') == 1, 15,
                      "Prometheus to scrape the console", interval=0.2, describe=prometheus.transcript)
    expect(prometheus.value(FAULT) == 0, f"{FAULT} is {prometheus.value(FAULT)} before the fault")

    rig.sim.control("fault A HPA on")
    tmux.wait_text(12, 49, "FLT", 30)
    shown = time.monotonic()
    e2elib.wait_until(lambda: prometheus.value(FAULT) == 1, 3, f"{FAULT} == 1 in Prometheus", interval=0.1)
    log(f"fault active in Prometheus {time.monotonic() - shown:.1f} s after the console showed it")
    # The shipped rules, loaded by this Prometheus, raise their alert.
    firing = 'ALERTS{alertname="TrvLk70FaultActive",alertstate="firing",device="Unit A",indicator="HPA"}'
    e2elib.wait_until(lambda: prometheus.value(firing) == 1, 5, "the TrvLk70FaultActive alert", interval=0.2)
    log("TrvLk70FaultActive firing")

    rig.sim.control("mode B silent")
    tmux.wait_text(2, 63, "No Communication", 40)
    shown = time.monotonic()
    e2elib.wait_until(lambda: prometheus.value(UP_B) == 0, 3, f"{UP_B} == 0 in Prometheus", interval=0.1)
    log(f"unit B down in Prometheus {time.monotonic() - shown:.1f} s after the console showed it")
    expect(prometheus.value('trv_lk70_device_up{device="Unit A"}') == 1, "unit A reads down as well")
    timeouts = prometheus.value('trv_lk70_timeouts_total{device="Unit B"}')
    expect(timeouts is not None and timeouts > 0, f"unit B's time-outs: {timeouts}")

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
