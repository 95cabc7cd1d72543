#!/bin/bash
# The console against the simulated equipment, in this terminal.
#
#   tools/demo.sh            (BUILD=build by default; run by "make demo";
#                             DEMO_DIR=build/demo by default)
#
# Starts build/lk70sim (a redundant system: switch unit at address 1, units A
# and B at 2 and 3, 9600 baud, even parity; readings drift and faults come
# and go) on a pseudo-terminal reached through build/demo/com1, prepares
# build/demo/ as the working directory with a trv_lk.ini that matches it, and
# runs build/trv_lk70 there. Answer the first question with Enter to use the
# stored settings. F7 leaves the console; the simulator is stopped with it.
# The simulator's frame log is build/demo/frames.log; its messages are in
# build/demo/lk70sim.out.
# The console serves its live screen, metrics and API over HTTP on
# DEMO_HTTP (127.0.0.1:8070 by default; "off" for none); the URL is
# printed before the console starts and after it ends, and kept in
# build/demo/http.url.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
root=$(pwd)
case $BUILD in /*) build=$BUILD ;; *) build=$root/$BUILD ;; esac
console=$build/trv_lk70
simulator=$build/lk70sim
demo=${DEMO_DIR:-$build/demo}

for program in "$console" "$simulator"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is missing; run 'make build' first" >&2
    exit 1
  fi
done
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: run this in a terminal (the console is full-screen)" >&2
  exit 1
fi
read -r rows columns < <(stty size)
if [ "${rows:-0}" -lt 30 ] || [ "${columns:-0}" -lt 80 ]; then
  echo "demo: the console needs a terminal of at least 80 x 30; this one is ${columns} x ${rows}" >&2
  exit 1
fi

mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
# The settings the simulator matches: redundant system at address 1, COM1,
# 9600 baud (index 0), even parity (index 0), colour display; written as a
# station's DOS PC left it (CR LF, an end-of-file byte at the end).
cp "$root/sim/fixtures/trv_lk.ini" "$demo/trv_lk.ini"

simulator_pid=""
console_pid=""
stop_simulator() {
  if [ -n "$simulator_pid" ]; then
    kill "$simulator_pid" 2>/dev/null || true
    # It ends at once on TERM; make sure it is gone all the same.
    for _ in $(seq 50); do
      kill -0 "$simulator_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
    simulator_pid=""
  fi
}
# A signal to the script (the terminal closed, Ctrl+C, kill) reaches the
# console too, which then gives the terminal back, and the simulator stops.
on_signal() {
  if [ -n "$console_pid" ]; then
    kill "-$1" "$console_pid" 2>/dev/null || true
    # No blocking wait here: in a trap that interrupted the main wait, bash
    # can miss the child's end and wait for ever.
    for _ in $(seq 50); do
      kill -0 "$console_pid" 2>/dev/null || break
      sleep 0.1
    done
    console_pid=""
  fi
  stop_simulator
  exit "$2"
}
trap stop_simulator EXIT
trap 'on_signal TERM 130' INT
trap 'on_signal TERM 143' TERM
trap 'on_signal HUP 129' HUP

rm -f "$demo/com1"
# The simulator also ends when this script does, however it ends (a closed
# terminal can take the script before its traps run).
pdeathsig=()
if command -v setpriv >/dev/null 2>&1; then pdeathsig=(setpriv --pdeathsig TERM); fi
"${pdeathsig[@]}" "$simulator" --demo --address 1 --baud 9600 --parity EV --link "$demo/com1" --no-stdin \
  --log "$demo/frames.log" >"$demo/lk70sim.out" 2>&1 </dev/null &
simulator_pid=$!
for _ in $(seq 100); do
  [ -e "$demo/com1" ] && break
  if ! kill -0 "$simulator_pid" 2>/dev/null; then
    simulator_pid=""
    echo "demo: the simulator did not start:" >&2
    cat "$demo/lk70sim.out" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -e "$demo/com1" ]; then
  echo "demo: the simulator's pseudo-terminal did not appear" >&2
  exit 1
fi

cd "$demo"
http=${DEMO_HTTP:-127.0.0.1:8070}
rm -f "$demo/http.url"
if [ "$http" != off ]; then
  echo "http://$http/" >"$demo/http.url"
  echo "demo: the live screen in a browser: http://$http/ (also /metrics, /api/v1/status, /api/v1/faults)"
  sleep 1
else
  http=""
fi
# The console runs as a child the script waits for, so that the script can
# pass on signals at once; its standard input stays the terminal.
# DEMO_PORT_NAME, when set, names the line instead (tools/demo_network.sh
# puts a network serial server there).
TRV_LK70_COM1="${DEMO_PORT_NAME:-$demo/com1}" TRV_LK70_HTTP="$http" "$console" <&0 &
console_pid=$!
status=0
wait "$console_pid" || status=$?
console_pid=""
stop_simulator
echo "demo: the console ended with status $status; the simulator is stopped."
echo "demo: in $demo:"
echo "  trv_lk.ini (settings), trv_lk.flt (fault log), trv_lk.key (key macros),"
echo "  frames.log (every frame the simulator received)"
if [ -n "$http" ]; then echo "demo: the live screen was at http://$http/"; fi
exit "$status"
