#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
# Usage: check-format.sh SOURCE_DIR     (fix with: clang-format -i FILE...)
set -euo pipefail
top=${1:?source folder}
cd "$top"
fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$fmt" ]]; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# clang-format names each file it would change in its warnings.
mapfile -t bad < <(printf '%s\0' "${files[@]}" \
  | xargs -0 -P "$(nproc)" -n 16 "$fmt" --dry-run 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [[ ${#bad[@]} -gt 0 ]]; then
  echo "Not formatted (${#bad[@]} files); run: clang-format -i ${bad[*]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files checked"
