#!/bin/bash
# CPU time of an idle console against a silent serial line. A pseudo-
# terminal stands in for the line: its far end reads and discards what is
# sent and never answers. Prints the CPU seconds used in the run (target
# below 0.3 s for 30 s).
#
#   bench/idle_cpu.sh [seconds]      (BUILD=build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUN_SECONDS=${1:-30}
driver=$BUILD/idle_driver
if [ ! -x "$driver" ]; then
  echo "idle_cpu: $driver is missing; run 'make build' first" >&2
  exit 1
fi

work=$(mktemp -d)
cleanup() {
  [ -n "${far_end:-}" ] && kill "$far_end" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The far end: opens the pty, tells its name, then swallows what arrives.
python3 -c '
import os, pty, select, sys
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
while True:
    select.select([master], [], [])
    try:
        os.read(master, 4096)
    except OSError:
        break
' >"$work/pty" &
far_end=$!
for _ in $(seq 50); do [ -s "$work/pty" ] && break; sleep 0.1; done
device=$(head -n 1 "$work/pty")
[ -n "$device" ] || { echo "idle_cpu: no pseudo-terminal" >&2; exit 1; }

result=$(TRV_LK70_COM1="$device" "$driver" "$RUN_SECONDS")
cpu=$(echo "$result" | awk '/^cpu_seconds/ {print $2}')
echo "$result" | grep -v '^cpu_seconds' | sed 's/^/idle_cpu: /'
echo "idle_cpu: ${RUN_SECONDS} s idle on a silent line used ${cpu} CPU seconds (target < 0.3)"
