#!/usr/bin/env bash
# The lines of C++ changed since a base, held against .clang-format. Only
# changed lines: the tree was written before the file and is not
# reformatted as a whole, so an old line is left as it stands until it is
# touched.
#
#   tools/check_format.sh [BASE]
#
# BASE (or FORMAT_BASE): a commit. Default: where the branch left main (its
# changes since, committed or not); on main itself, the changes not yet
# committed. Exit status 1, with the changes clang-format asks for, when
# a changed line is not in the tree's style.
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-${FORMAT_BASE:-}}
if [ -z "$base" ]; then
  for main in main origin/main; do
    if git rev-parse -q --verify "$main^{commit}" >/dev/null; then
      # A shallow clone may not reach the fork: then only what is not
      # committed is checked.
      base=$(git merge-base HEAD "$main" 2>/dev/null || true)
      break
    fi
  done
fi
base=${base:-HEAD}

formatter=$(command -v clang-format-diff || command -v clang-format-diff-14 || true)
if [ -z "$formatter" ]; then
  echo "check_format: clang-format-diff is missing (Debian package clang-format)" >&2
  exit 2
fi

changes=$(git diff -U0 --no-color --diff-filter=AMR "$base" -- '*.cpp' '*.h')
if [ -z "$changes" ]; then
  echo "format: no C++ lines changed since $(git rev-parse --short "$base")"
  exit 0
fi
asked=$(printf '%s\n' "$changes" | "$formatter" -p1 -style=file)
files=$(git diff --name-only --diff-filter=AMR "$base" -- '*.cpp' '*.h' | wc -l)
if [ -n "$asked" ]; then
  printf '%s\n' "$asked"
  echo "format: changed lines out of the tree's style (above; clang-format-diff -p1 -i applies it)" >&2
  exit 1
fi
echo "format: the changed lines of $files files since $(git rev-parse --short "$base") are in style"
