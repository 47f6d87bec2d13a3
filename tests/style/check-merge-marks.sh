#!/usr/bin/env bash
# Fails when a file of the tree still holds the marks a merge leaves around a
# conflict (files that are not built in every configuration, such as the
# benchmarks', would otherwise carry them unnoticed).
# Usage: check-merge-marks.sh SOURCE_DIR
set -euo pipefail
top=${1:?source folder}
cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  found=$(git grep -n -I -E '^(<<<<<<<|>>>>>>>) ' -- . || true)
else
  found=$(grep -rn -I -E '^(<<<<<<<|>>>>>>>) ' --exclude-dir='build*' . || true)
fi
if [[ -n "$found" ]]; then
  echo "Merge conflict marks left in:" >&2
  echo "$found" >&2
  exit 1
fi
echo "merge marks: none"
