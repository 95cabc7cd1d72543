#!/usr/bin/env python3
"""Browser-like readers of the console's live screen for bench/http_bench.py:
N connections to /screen/events read as a browser's EventSource reads them,
and S stalled ones that ask for the stream and never read. Runs until
SIGTERM, then prints "name value" lines: the readers that got their first
screen, the updates they received (fewest, median), and how many stalled
connections the server dropped.

    bench/http_clients.py PORT N S
"""

import os
import select
import signal
import socket
import statistics
import sys

REQUEST = b"GET /screen/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n"


def connect(port, receive_buffer=None):
    s = socket.socket()
    if receive_buffer:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    s.connect(("127.0.0.1", port))
    s.sendall(REQUEST)
    s.setblocking(False)
    return s


def main():
    port, readers, stalled = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    stalls = [connect(port, 4096) for _ in range(stalled)]
    # Connections beyond the server's limit wait in its listening queue and
    # are served when a place frees: they are opened all the same.
    sockets = [connect(port) for _ in range(readers)]
    updates = {s.fileno(): 0 for s in sockets}
    tails = {s.fileno(): b"" for s in sockets}
    open_ = {s.fileno(): s for s in sockets}
    print("ready", flush=True)
    while not stop and open_:
        try:
            ready, _, _ = select.select(list(open_.values()), [], [], 0.5)
        except InterruptedError:
            continue
        for s in ready:
            try:
                data = s.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                del open_[s.fileno()]
                continue
            text = tails[s.fileno()] + data
            updates[s.fileno()] += text.count(b"event: screen\n")
            tails[s.fileno()] = text[-20:]
    dropped = 0
    for s in stalls:
        try:
            while s.recv(1 << 20):
                pass
        except BlockingIOError:
            continue  # still open: data waits, no end
        except OSError:
            pass
        dropped += 1
    counts = sorted(c for c in updates.values() if c > 0)  # the readers served
    print(f"readers {readers}")
    print(f"readers_served {len(counts)}")
    print(f"updates_fewest {counts[0] if counts else 0}")
    print(f"updates_median {statistics.median(counts) if counts else 0}")
    print(f"stalled {stalled}")
    print(f"stalled_dropped {dropped}")


if __name__ == "__main__":
    main()
