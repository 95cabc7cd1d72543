#!/bin/bash
# Reply "]" to the next request over a network serial server (ser2net on
# 127.0.0.1, RFC 2217) next to the same figure on a local pseudo-terminal,
# measured side by side in the same run (bench/network_bench.py).
#
#   bench/network_latency.sh   (called by bench/run.sh; BUILD=build,
#                               BENCH_NETWORK_SECONDS=90 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SECONDS_PER_RUN=${BENCH_NETWORK_SECONDS:-90}
if ! command -v ser2net >/dev/null; then
  echo "bench: ser2net is not installed; network rows left out" >&2
  exit 0
fi
# shellcheck source=bench/side_by_side.sh
source bench/side_by_side.sh
for line in pty rfc2217; do
  python3 bench/network_bench.py "$BUILD" --line "$line" --seconds "$SECONDS_PER_RUN" \
    >"$out/$line" 2>"$out/$line.err" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
pids=()
if [ "$failed" != 0 ]; then
  for f in "$out"/*.err; do [ -s "$f" ] && { echo "--- $(basename "$f" .err)"; grep -v '^\[' "$f" || true; } >&2; done
  echo "bench: a network run failed" >&2
  exit 1
fi
python3 - "$out" <<'PY'
import statistics, sys
out = sys.argv[1]

def gaps(name):
    with open(f"{out}/{name}") as f:
        for line in f:
            key, _, value = line.strip().partition(" ")
            if key == "turnaround_us":
                return sorted(int(v) for v in value.split())
    return []

def p99(values):
    return values[min(len(values) - 1, int(round(0.99 * (len(values) - 1))))]

rows = []
for name, label in (("pty", "local pseudo-terminal"), ("rfc2217", "rfc2217:// through ser2net on 127.0.0.1")):
    g = gaps(name)
    if not g:
        rows.append((f'Reply "]" to next request, {label}', "no samples", ""))
        continue
    rows.append((f'Reply "]" to next request, {label}',
                 f"{statistics.median(g) / 1000:.2f} ms / {p99(g) / 1000:.2f} ms",
                 f"median / 99th percentile, {len(g)} requests, max {g[-1] / 1000:.2f} ms"))
widths = [max(len(r[i]) for r in rows + [("Figure", "Value", "Notes")]) for i in range(3)]
fmt = "  ".join("{:<%d}" % w for w in widths)
print(fmt.format("Figure", "Value", "Notes"))
print(fmt.format(*("-" * w for w in widths)))
for r in rows:
    print(fmt.format(*r))
PY
