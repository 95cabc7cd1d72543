#!/usr/bin/env bash
# Runs one test of the unit-test program as the unprivileged user nobody, in
# a scratch folder of its own: a test of what the system refuses (a
# read-only file) proves nothing as root, who may write any file, and CI
# runs as root.
#   run_unprivileged.sh UNIT_TESTS TEST_NAME
set -euo pipefail
program=$1
test_name=$2
if [ "$(id -u)" != 0 ]; then
  echo "not run as root: $test_name ran unprivileged in the unit tests"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir "$scratch/tmp"
chown nobody: "$scratch/tmp"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
# The build tree may be closed to others (a clone under /root): a copy then.
if ! "${as_nobody[@]}" test -x "$program"; then
  cp "$program" "$scratch/unit_tests"
  chmod 755 "$scratch/unit_tests"
  program=$scratch/unit_tests
fi
cd "$scratch/tmp"
output=$(TMPDIR="$scratch/tmp" "${as_nobody[@]}" "$program" --gtest_filter="$test_name" 2>&1) || {
  echo "$output"
  exit 1
}
echo "$output"
# A skip here would hide the very case this run is for.
if grep -q '^\[  SKIPPED \]' <<<"$output" || ! grep -q '^\[  PASSED  \] 1 test' <<<"$output"; then
  echo "$test_name did not run and pass as nobody"
  exit 1
fi
