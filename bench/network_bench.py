#!/usr/bin/env python3
"""The console's turn-around over a network serial server, next to the same
figure on a local pseudo-terminal: reply "]" to the next request's first
byte, steady polling on the comm/util screen (the most requests a
second) at 9600 baud.

    bench/network_bench.py BUILD --line pty|rfc2217|socket --seconds 60

Both lines are measured at the same place, next to the simulator: this
script relays between the simulator's pseudo-terminal and a second one
(bench/console_bench.py, which describes the relay and its stamps). With
--line pty the console has that second pseudo-terminal as its port; with
--line rfc2217 (or socket) a private ser2net on 127.0.0.1 has it, and the
console is on rfc2217://127.0.0.1:PORT. The network figure therefore holds
ser2net's two hops (device to network after its default "chardelay" of
two characters' time, at least 1 ms; network to device) and the console's
own turn-around. Prints "turnaround_us" with every sample.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
import console_bench  # noqa: E402
import e2elib  # noqa: E402
import ser2netlib  # noqa: E402


class NetworkRun(console_bench.Run):
    protocol = "rfc2217"

    def line_name(self):
        # ser2net takes the relayed pseudo-terminal; the console reaches it
        # through the network.
        self.server = ser2netlib.Ser2net(self.workdir, os.ttyname(self.line_slave), self.protocol).start()
        return self.server.url


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--line", choices=("pty", "rfc2217", "socket"), default="rfc2217")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    if args.line == "pty":
        run = console_bench.Run(build, 9600, "commutil")
    else:
        NetworkRun.protocol = "rfc2217" if args.line == "rfc2217" else "raw"
        run = NetworkRun(build, 9600, "commutil")
    run.wait_output(b"Initial", 15)
    run.key(b"\r")
    run.wait_output(b"Strike", 15)
    run.key(b" ")
    run.wait_output(b"STATUS", 15)
    run.key(console_bench.F3)
    run.wait_frame(r"<3/XFE_ .*answered", 60)
    run.pump(1)
    run.gaps_ns.clear()
    run.pump(args.seconds)
    gaps = list(run.gaps_ns)
    run.key(console_bench.F7)
    run.pump(1)
    run.stop()
    print(f"line {args.line}")
    print("turnaround_us " + " ".join(str(g // 1000) for g in gaps))


if __name__ == "__main__":
    try:
        main()
    except e2elib.CheckFailed as failure:
        print(f"network_bench: {failure}", file=sys.stderr)
        sys.exit(1)
