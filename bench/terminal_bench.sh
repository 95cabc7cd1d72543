#!/bin/bash
# The terminal rows of "make bench" alone: steady polling and every change
# between the screens of F1 to F5 on the four usual terminals, against the
# fewest bytes each terminfo entry allows (bench/terminal_table.py).
#
#   bench/terminal_bench.sh      (BUILD=build, BENCH_SECONDS=60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SECONDS_PER_RUN=${BENCH_SECONDS:-60}
for program in trv_lk70 lk70sim; do
  if [ ! -x "$BUILD/$program" ]; then
    echo "bench: $BUILD/$program is missing; run 'make build' first" >&2
    exit 1
  fi
done
# shellcheck source=bench/side_by_side.sh
source bench/side_by_side.sh

# bench/terminal_table.py reads tmux-256color from "9600", as bench/run.sh writes it.
for term in tmux-256color xterm-256color screen linux; do
  name=term-$term
  [ "$term" = tmux-256color ] && name=9600
  python3 bench/console_bench.py "$BUILD" --baud 9600 --seconds "$SECONDS_PER_RUN" --screen-changes --term "$term" \
    >"$out/$name" 2>"$out/$name.err" &
  pids+=($!)
done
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
python3 bench/terminal_table.py "$out"
