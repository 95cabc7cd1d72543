#!/bin/bash
# The console's benchmarks against the simulator, printed as a table.
#
#   bench/run.sh             (run by "make bench"; BUILD=build by default)
#
# Environment: BENCH_KEY_SCENARIOS (the scenarios of bench/key_response.py,
# default "normal silent master-stopped"), BENCH_SECONDS (steady polling measured per run, default 60),
# BENCH_LATENCY_SECONDS (the comm/util run that gathers most turn-around
# samples, default 150), BENCH_IDLE_SECONDS (idle_cpu.sh, default 30),
# BENCH_FAULT_RECORDS (the large fault log of the start-up runs, default
# 1000000, and twice as many), BENCH_HISTORY_RECORDS (the fault history
# report's files, default 2000000), BENCH_KILLS (kills per start of the fault log's kill test,
# default 500), BENCH_NOISE_SECONDS and BENCH_NOISE_RUNS (bench/noise_bench.cpp,
# default 600 and 5).
#
# After the console's runs (so as not to disturb their CPU figures) come the
# fault log's figures (bench/fault_log_bench.py, in virtual time, and
# bench/fault_record_bench.py, the console binary against the simulator),
# the fault history report (bench/history_bench.py) and the kill test
# (bench/kill_test.py), each printing a table of its own, and SNMP
# publication (bench/snmp_bench.py).
#
# The runs are independent (each its own simulator, line and terminal) and
# run side by side; they spend nearly all their time waiting, so they do
# not disturb each other's figures noticeably. How each figure is measured
# is written at the top of bench/console_bench.py.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SECONDS_PER_RUN=${BENCH_SECONDS:-60}
LATENCY_SECONDS=${BENCH_LATENCY_SECONDS:-150}
IDLE_SECONDS=${BENCH_IDLE_SECONDS:-30}
FAULT_RECORDS=${BENCH_FAULT_RECORDS:-1000000}
KILLS=${BENCH_KILLS:-500}

if ! command -v picocom >/dev/null; then
  echo "bench: picocom is missing (make bench installs it)" >&2
  exit 1
fi
for program in trv_lk70 lk70sim fault_log_driver noise_bench; do
  if [ ! -x "$BUILD/$program" ]; then
    echo "bench: $BUILD/$program is missing; run 'make build' first" >&2
    exit 1
  fi
done

# shellcheck source=bench/side_by_side.sh
source bench/side_by_side.sh

echo "bench: measuring for about $((LATENCY_SECONDS + 40)) s ..."
python3 bench/console_bench.py "$BUILD" --baud 9600 --seconds "$SECONDS_PER_RUN" --picocom --screen-change \
  --screen-changes --term tmux-256color >"$out/9600" 2>"$out/9600.err" &
pids+=($!)
# The terminal bytes on the other usual terminals (tmux-256color is the run above).
for term in xterm-256color screen linux; do
  python3 bench/console_bench.py "$BUILD" --baud 9600 --seconds "$SECONDS_PER_RUN" --screen-changes --term "$term" \
    >"$out/term-$term" 2>"$out/term-$term.err" &
  pids+=($!)
done
python3 bench/console_bench.py "$BUILD" --baud 19200 --seconds "$SECONDS_PER_RUN" >"$out/19200" 2>"$out/19200.err" &
pids+=($!)
python3 bench/console_bench.py "$BUILD" --baud 9600 --screen commutil --seconds "$LATENCY_SECONDS" \
  >"$out/commutil" 2>"$out/commutil.err" &
pids+=($!)
python3 bench/console_bench.py "$BUILD" --baud 9600 --seconds 0 --fault-records "$FAULT_RECORDS" \
  >"$out/biglog" 2>"$out/biglog.err" &
pids+=($!)
python3 bench/console_bench.py "$BUILD" --baud 9600 --seconds 0 --fault-records $((2 * FAULT_RECORDS)) \
  >"$out/biglog2" 2>"$out/biglog2.err" &
pids+=($!)
# Key response in each scenario of bench/key_response.py.
KEY_SCENARIOS=${BENCH_KEY_SCENARIOS:-normal silent master-stopped}
for scenario in $KEY_SCENARIOS; do
  python3 bench/key_response.py "$BUILD" --scenario "$scenario" >"$out/keys-$scenario" 2>"$out/keys-$scenario.err" &
  pids+=($!)
done
idle=""
if [ -x "$BUILD/idle_driver" ] && [ -f bench/idle_cpu.sh ]; then
  BUILD=$BUILD bash bench/idle_cpu.sh "$IDLE_SECONDS" >"$out/idle" 2>"$out/idle.err" &
  pids+=($!)
  idle=$out/idle
fi

failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
pids=()
if [ "$failed" != 0 ]; then
  for f in "$out"/*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f" .err)"; grep -v '^\[' "$f" || true; } >&2
  done
  echo "bench: a run failed" >&2
  exit 1
fi

python3 - "$out" "$idle" "$SECONDS_PER_RUN" "$IDLE_SECONDS" "$KEY_SCENARIOS" <<'EOF'
import statistics, sys

out, idle, seconds, idle_seconds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
key_scenarios = sys.argv[5].split()

def read(name):
    figures = {}
    with open(f"{out}/{name}") as f:
        for line in f:
            key, _, value = line.strip().partition(" ")
            figures[key] = value
    return figures

runs = {name: read(name) for name in ("9600", "19200", "commutil")}
biglog = read("biglog")
biglog2 = read("biglog2")
gaps = []
for figures in runs.values():
    gaps += [int(v) for v in figures.get("turnaround_us", "").split()]
gaps.sort()

def percentile(values, p):
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

rows = []
for baud in ("9600", "19200"):
    r = runs[baud]
    rows.append((f"CPU per minute of steady polling, {baud} baud",
                 f"{float(r['cpu_seconds_per_minute']):.3f} s", "< 0.5 s",
                 f"{r['seconds']} s, {r['requests']} requests"))
r = runs["9600"]
if "picocom_cpu_seconds_per_minute" in r:
    console, pico = float(r["cpu_seconds_per_minute"]), float(r["picocom_cpu_seconds_per_minute"])
    rows.append(("CPU against picocom, same bytes both ways, same run",
                 f"{console / pico:.2f} x ({console:.4f} s / {pico:.4f} s per minute)", "<= 1.0 x picocom",
                 f"9600 baud, all threads, {r['line_bytes_to_console']} bytes to each in {r['seconds']} s"))
for baud in ("9600", "19200"):
    r = runs[baud]
    if "syscalls_per_received_byte" in r:
        peer = (f", picocom {r['picocom_syscalls_per_received_byte']}"
                if "picocom_syscalls_per_received_byte" in r else "")
        rows.append((f"System calls per received byte, steady polling, {baud} baud",
                     f"{r['syscalls_per_received_byte']}{peer}", "<= 0.5",
                     f"perf stat, all threads, {r['received_bytes']} bytes received"))
if idle:
    with open(idle) as f:
        text = f.read()
    cpu = [l for l in text.splitlines() if "CPU seconds" in l]
    value = cpu[-1].split(" used ")[1].split(" CPU")[0] if cpu else "?"
    rows.append((f"CPU idle on a silent line, {idle_seconds} s", f"{value} s", "< 0.3 s per 30 s", "bench/idle_cpu.sh"))
if gaps:
    rows.append(('Reply "]" to next request, median', f"{statistics.median(gaps) / 1000:.2f} ms",
                 "< 2 ms", f"{len(gaps)} requests"))
    rows.append(('Reply "]" to next request, 99th percentile', f"{percentile(gaps, 99) / 1000:.2f} ms",
                 "", f"max {gaps[-1] / 1000:.2f} ms"))
def ratio(sent, fewest):
    return f"{int(sent) / int(fewest):.2f}" if int(fewest) else "-"

for baud in ("9600", "19200"):
    r = runs[baud]
    rows.append((f"Terminal bytes per poll cycle, steady, {baud} baud",
                 f"{r['terminal_bytes_per_cycle']} (fewest {r.get('steady_fewest_per_cycle', '?')}, "
                 f"{ratio(r['steady_update_bytes'], r['steady_fewest_bytes'])} x)",
                 "<= 1.05 x fewest",
                 f"{r['terminal_bytes']} bytes in {r['poll_cycles']} cycles, "
                 f"{r['cursor_blink_bytes']} of them cursor switches"))
r = runs["9600"]
if "screen_change_bytes" in r:
    rows.append(("Terminal bytes of a screen change (F1 from comm/util)",
                 f"{r['screen_change_bytes']} (fewest {r['screen_change_fewest_bytes']}, "
                 f"{ratio(r['screen_change_bytes'], r['screen_change_fewest_bytes'])} x)",
                 "<= 1.05 x fewest", "the first update after the key"))
for name, figures in (("0", runs["9600"]), (f"{int(biglog['fault_records']):,}", biglog),
                      (f"{int(biglog2['fault_records']):,}", biglog2)):
    rows.append((f"Key to status screen on the terminal, {name} fault records",
                 f"{figures['key_to_status_ms']} ms", "< 50 ms", "the banner's key"))
    rows.append((f"Key to first request, {name} fault records",
                 f"{figures['key_to_request_ms']} ms ({figures.get('key_request_past_second_ms', '?')} ms past "
                 "the second)", "< 200 ms",
                 "key at .90-.95 s; the loop starts at the next second"))
for scenario in key_scenarios:
    k = read(f"keys-{scenario}")
    rows.append((f"Key response (F5, F1), {k['description']}",
                 f"median {k['key_response_median_ms']} ms, max {k['key_response_max_ms']} ms", "< 50 ms",
                 f"{k['presses']} presses, key to the new screen's last byte"))
peak = max(int(r["peak_rss_kb"]) for r in runs.values())
rows.append(("Peak resident memory (VmHWM)", f"{peak / 1024:.1f} MB", "< 10 MB", "largest of the runs"))
exits = {name: r.get("exit_status") for name, r in runs.items()}

widths = [max(len(row[i]) for row in rows + [("Figure", "Value", "Target", "Notes")]) for i in range(4)]
line = "  ".join("{:<%d}" % w for w in widths)
print(line.format("Figure", "Value", "Target", "Notes"))
print(line.format(*("-" * w for w in widths)))
for row in rows:
    print(line.format(*row))
if any(v != "0" for v in exits.values()):
    print(f"note: exit status after F7 per run: {exits}")
EOF

echo
python3 bench/fault_log_bench.py "$BUILD"
echo
# Its progress (the simulator's controls) goes to a file, shown only if it fails.
python3 bench/fault_record_bench.py "$BUILD" 2>"$out/fault-record.err" || { cat "$out/fault-record.err" >&2; exit 1; }
echo
python3 bench/history_bench.py "$BUILD" "${BENCH_HISTORY_RECORDS:-2000000}"
echo
python3 bench/kill_test.py "$BUILD" "$KILLS"

# Terminal bytes against the fewest each terminal's terminfo entry allows,
# steady polling and every change between the screens of F1 to F5.
python3 bench/terminal_table.py "$out"

# The line through a network serial server, next to the local one.
echo
BUILD=$BUILD bash bench/network_latency.sh

# Line noise: false fault records, wrong values shown, and how soon a real
# fault is recorded, at three byte error rates (virtual time, a few seconds).
echo
"$BUILD/noise_bench" "${BENCH_NOISE_SECONDS:-600}" "${BENCH_NOISE_RUNS:-5}"

# SNMP publication: the master running and stopped (SIGSTOP), bulk walks of
# the console's subtree next to snmpd's own table.
echo
python3 bench/snmp_bench.py "$BUILD"

# HTTP: no reader, one, and 100 readers of the live screen with stalled
# connections beside them.
echo
python3 bench/http_bench.py "$BUILD"
