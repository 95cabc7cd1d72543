#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp target with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer against the console's sources, and runs each
# for the given number of seconds (default 60).
#
#   fuzz/run.sh [SECONDS [TARGET...]]
#
# With target names (such as dispatch_reply_fuzz) only those are run.
# FUZZ_WORKERS (default 4) processes fuzz each target at once, sharing its
# corpus; FUZZ_PARALLEL=1 runs the targets at the same time instead of one
# after another. Each target's executions per second (all workers together)
# are printed at its end.
# Objects, programs, corpora and findings go to build-fuzz/ at the top of the
# checkout. A target's seeds are taken from fuzz/corpus/<target>/ and its
# dictionary from fuzz/<target>.dict when they exist. The script ends with a
# non-zero status when a target fails to build or a run finds a fault.
set -euo pipefail

SECONDS_PER_TARGET="${1:-60}"
shift || true
ONLY=("$@")
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/build-fuzz"
JOBS="${JOBS:-$(nproc)}"
WORKERS="${FUZZ_WORKERS:-4}"
PARALLEL="${FUZZ_PARALLEL:-0}"

if ! command -v clang++ >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing clang"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang >/dev/null
  else
    echo "clang++ is missing; please install it: sudo apt-get install clang" >&2
    exit 1
  fi
fi

CXX="${CXX_FUZZ:-clang++}"
CXXFLAGS=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$ROOT/src" -I"$ROOT/sim"
          -fsanitize=address,undefined -fno-sanitize-recover=undefined)
LIBS=($(pkg-config --libs ncursesw 2>/dev/null || echo -lncursesw) $(pkg-config --libs termkey 2>/dev/null || echo -ltermkey) -lpng -lz -lutil -lpthread)

mkdir -p "$OUT/obj"

# The console's sources (not the program's main) and the simulator's library
# sources, compiled once per change. Objects of deleted sources are dropped.
mapfile -t SOURCES < <(cd "$ROOT" && find src sim -name '*.cpp' ! -path src/main.cpp ! -path 'sim/program/*' ! -path 'src/station/agentx/*' 2>/dev/null | sort)
OBJECTS=()
build_object() {
  local src="$1" obj="$2"
  mkdir -p "$(dirname "$obj")"
  "$CXX" "${CXXFLAGS[@]}" -fsanitize=fuzzer-no-link -MMD -MF "$obj.d" -c "$ROOT/$src" -o "$obj"
}
# An object is stale when it or one of the headers it read is older than
# the source (the .d file lists them).
stale() {
  local src="$1" obj="$2"
  [ -f "$obj" ] && [ -f "$obj.d" ] || return 0
  [ "$ROOT/$src" -nt "$obj" ] && return 0
  local dep
  for dep in $(sed -e 's/\\$//' -e 's/^[^:]*://' "$obj.d"); do
    [ -f "$dep" ] || return 0
    [ "$dep" -nt "$obj" ] && return 0
  done
  return 1
}
pids=()
for src in "${SOURCES[@]}"; do
  obj="$OUT/obj/${src%.cpp}.o"
  OBJECTS+=("$obj")
  if stale "$src" "$obj"; then
    build_object "$src" "$obj" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$JOBS" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

# Runs one built target with its workers; prints its figures; the exit
# status tells whether a fault was found.
run_target() {
  local name="$1"
  local corpus="$OUT/corpus/$name" findings="$OUT/findings/$name"
  mkdir -p "$corpus" "$findings"
  local args=(-max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$ROOT/fuzz/$name.dict" ] && args+=(-dict="$ROOT/fuzz/$name.dict")
  local dirs=("$corpus")
  [ -d "$ROOT/fuzz/corpus/$name" ] && dirs+=("$ROOT/fuzz/corpus/$name")
  echo "== $name: running for ${SECONDS_PER_TARGET}s with $WORKERS workers"
  # Each target runs in a scratch working directory (its workers' logs, any
  # data file), removed afterwards; the targets keep their own data files on
  # tmpfs.
  local scratch
  scratch="$(mktemp -d)"
  local pids=() w failed=0
  for ((w = 0; w < WORKERS; w++)); do
    (cd "$scratch" && exec env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       "$OUT/$name" "${args[@]}" "${dirs[@]}") >"$scratch/worker-$w.log" 2>&1 &
    pids+=($!)
  done
  for ((w = 0; w < WORKERS; w++)); do
    if ! wait "${pids[$w]}"; then failed=1; fi
  done
  cat "$scratch"/worker-*.log >"$OUT/$name.log"
  if [ "$failed" != 0 ]; then
    echo "== $name: FAULT FOUND; see $OUT/$name.log and $findings/" >&2
    grep -h -A 30 -E '^==[0-9]+==ERROR|runtime error|deadly signal' "$scratch"/worker-*.log | head -n 60 >&2 || true
  fi
  awk -v name="$name" '
    /^stat::number_of_executed_units:/ { runs += $2 }
    /^stat::average_exec_per_sec:/ { rate += $2 }
    END { printf "== %s: %d runs, %d executions per second (all workers)\n", name, runs, rate }' "$OUT/$name.log"
  rm -rf "$scratch"
  return "$failed"
}

status=0
names=()
for target_src in "$ROOT"/fuzz/*_fuzz.cpp; do
  [ -e "$target_src" ] || continue
  name="$(basename "$target_src" .cpp)"
  if [ "${#ONLY[@]}" -gt 0 ] && [[ " ${ONLY[*]} " != *" $name "* ]]; then continue; fi
  echo "== $name: building"
  if ! "$CXX" "${CXXFLAGS[@]}" -fsanitize=fuzzer "$target_src" "${OBJECTS[@]}" "${LIBS[@]}" -o "$OUT/$name"; then
    echo "== $name: build failed" >&2
    status=1
    continue
  fi
  names+=("$name")
done
if [ "$PARALLEL" = 1 ]; then
  pids=()
  for name in "${names[@]}"; do run_target "$name" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
else
  for name in "${names[@]}"; do run_target "$name" || status=1; done
fi
exit "$status"
