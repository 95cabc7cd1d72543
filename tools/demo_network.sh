#!/bin/bash
# The demo through a network serial server, in this terminal:
#
#   lk70sim on a pseudo-terminal (build/demo-network/com1)
#     <- ser2net on 127.0.0.1:PORT (telnet with RFC 2217, or raw TCP)
#       <- the console on rfc2217://127.0.0.1:PORT (or socket://...)
#
#   tools/demo_network.sh    (run by "make demo-network"; BUILD=build,
#                             DEMO_DIR=build/demo-network, DEMO_PROTOCOL=rfc2217
#                             or socket, DEMO_NET_PORT=a free port by default)
#
# ser2net gets a configuration of its own in the demo folder
# (ser2net.yaml) and runs in the foreground (-n) without UUCP lock files
# (-u); it opens the pseudo-terminal when the console connects, at 9600 even,
# 7 data bits, 2 stop bits, and the console's RFC 2217 requests change that
# from there (terminal mode's Alt+B and Alt+P reach the pseudo-terminal).
# Kill ser2net meanwhile (its pid is in ser2net.pid) and start it again with
# the command in ser2net.cmd to watch the console find it again by itself.
# Everything else is tools/demo.sh: F7 leaves the console and both
# servers stop with it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
root=$(pwd)
case $BUILD in /*) build=$BUILD ;; *) build=$root/$BUILD ;; esac
demo=${DEMO_DIR:-$build/demo-network}
protocol=${DEMO_PROTOCOL:-rfc2217}

if ! command -v ser2net >/dev/null; then
  echo "demo-network: ser2net is not installed (make install puts it there)" >&2
  exit 1
fi
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
port=${DEMO_NET_PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')}
case $protocol in
  rfc2217) accepter="telnet(rfc2217),tcp,127.0.0.1,$port" ;;
  socket) accepter="tcp,127.0.0.1,$port" ;;
  *) echo "demo-network: DEMO_PROTOCOL is rfc2217 or socket" >&2; exit 1 ;;
esac
cat >"$demo/ser2net.yaml" <<YAML
%YAML 1.1
---
connection: &lk70
  accepter: $accepter
  connector: serialdev,$demo/com1,9600e72,local
  options:
    kickolduser: true
YAML
command="ser2net -n -u -c $demo/ser2net.yaml -P $demo/ser2net.pid"
echo "$command" >"$demo/ser2net.cmd"

ser2net_pid=""
stop_ser2net() {
  if [ -n "$ser2net_pid" ]; then
    kill "$ser2net_pid" 2>/dev/null || true
    wait "$ser2net_pid" 2>/dev/null || true
  fi
  # A ser2net started again by hand from ser2net.cmd has the same pid file.
  if [ -s "$demo/ser2net.pid" ]; then
    pid=$(cat "$demo/ser2net.pid")
    if grep -qF "$demo/ser2net.yaml" "/proc/$pid/cmdline" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  fi
}
trap stop_ser2net EXIT
$command >"$demo/ser2net.out" 2>&1 </dev/null &
ser2net_pid=$!
sleep 0.3
if ! kill -0 "$ser2net_pid" 2>/dev/null; then
  ser2net_pid=""
  echo "demo-network: ser2net did not start:" >&2
  cat "$demo/ser2net.out" >&2
  exit 1
fi
echo "demo-network: ser2net on 127.0.0.1:$port in front of $demo/com1; the console on $protocol://127.0.0.1:$port"
status=0
DEMO_DIR=$demo DEMO_PORT_NAME="$protocol://127.0.0.1:$port" BUILD=$build bash tools/demo.sh || status=$?
exit "$status"
