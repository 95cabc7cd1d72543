#!/usr/bin/env bash
# clang-tidy's checks (.clang-tidy) over every translation unit of a build
# of the tree: what it finds, and how many, without the per-file lines.
#
#   tools/run_tidy.sh BUILD [JOBS]
#
# BUILD holds compile_commands.json (CMake writes it at configure time).
# Exit status 1 when anything is found.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/run_tidy.sh BUILD [JOBS]}
jobs=${2:-4}
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [ -z "$runner" ] || [ ! -f "$build/compile_commands.json" ]; then
  echo "run_tidy: needs run-clang-tidy (Debian package clang-tidy) and $build/compile_commands.json" >&2
  exit 2
fi
units=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$build/compile_commands.json")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" -p "$build" -j "$jobs" -quiet "$PWD/(src|sim|tools|bench|tests)/" >"$log" 2>&1 || status=$?
# The runner's own lines: the command of each unit, the count of the
# warnings clang-tidy left out (system headers, checks not asked for).
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
grep -vE '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Enabled checks:|^Running clang-tidy' "$log" || true
found=$(grep -cE '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$log" || true)
echo "clang-tidy: $found findings in $units translation units of $build"
[ "$found" -eq 0 ] && [ "$status" -eq 0 ]
