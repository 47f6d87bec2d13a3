#!/usr/bin/env bash
# Checks that every function of the program run on a thread of its own or on
# a pool starts through plat::Dispatch (platform/base/Dispatch.h): start(),
# global(), longJob(), thread() and qthread() run it under Dispatch::guard,
# which catches what it throws (std::exception and anything else) and hands
# it to the main thread as a message. An exception that leaves a thread ends
# the program with every unsaved document.
#
# Found as starting a thread elsewhere: std::thread or std::jthread made with
# a function, std::async, pthread_create, QThread::create, QtConcurrent, a
# subclass of QThread or QRunnable, a pool's start/tryStart given a runnable
# or a function, a vector of threads filled with functions.
#
# allowed.txt lists files where a thread is started otherwise on purpose,
# each with the reason (where the guard is proven).
# Usage: check-threads.sh [SOURCE_ROOT]
set -uo pipefail
root=${1:-.}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root" || exit 2

mapfile -t layers < <(awk '/^set\(VARNEL_LAYERS/{on=1; next} on && /^\)/{exit} on && $2 ~ /^(plat_|varnel_)/ {print $1}' cmake/Varnel.cmake)
if (( ${#layers[@]} == 0 )); then echo "threads: cannot read VARNEL_LAYERS"; exit 2; fi
dirs=()
for d in "${layers[@]}" tools; do [[ -d "$d" ]] && dirs+=("$d"); done

allowed=$(grep -vE '^\s*(#|$)' "$here/allowed.txt" | awk '{print $1}' | sed 's/:$//')
is_allowed() { grep -qxF "$1" <<<"$allowed"; }

# The one place threads are started, and its guard.
home=platform/base/Dispatch.cpp
header=platform/base/Dispatch.h
fail=0
if ! grep -q 'Dispatch::guard(nullptr, m_fn)' "$home" \
   || ! grep -qE 'std::thread\(\[job, fn = std::move\(fn\)\] \{ guard\(job, fn\); \}\)' "$home" \
   || ! grep -qE 'QThread::create\(\[job, fn = std::move\(fn\)\] \{ guard\(job, fn\); \}\)' "$home"; then
  echo "$home: the pool's jobs and the threads it starts no longer run under Dispatch::guard"
  fail=1
fi

pattern='std::j?thread\s*[({]|std::j?thread\s+[A-Za-z_][A-Za-z0-9_]*\s*[({]|std::async\b|pthread_create|QThread::create|QtConcurrent|public\s+(QThread|QRunnable)\b|(\.|->)\s*start\s*\(\s*(new\b|\[|std::move\(\s*(fn|job|work|task|runnable))|tryStart\s*\('
hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' "$pattern" "${dirs[@]}" \
       | grep -vE '^[^:]+:[0-9]+:\s*//' || true)
# A vector of threads filled with functions.
vec=$(grep -rlE --include='*.h' --include='*.hpp' --include='*.cpp' 'std::vector<std::j?thread>' "${dirs[@]}" || true)
for f in $vec; do
  more=$(grep -nE 'emplace_back\s*\(\s*(\[|[A-Za-z_][A-Za-z0-9_]*\s*\))' "$f" | grep -v 'Dispatch::thread' | sed "s|^|$f:|" || true)
  [[ -n "$more" ]] && hits+=$'\n'"$more"
done

bad=""
while IFS= read -r line; do
  [[ -z "$line" ]] && continue
  file=${line%%:*}
  [[ "$file" == "$home" || "$file" == "$header" ]] && continue
  # The guarded ways in.
  grep -qE 'Dispatch::(thread|qthread|start)\(' <<<"$line" && continue
  is_allowed "$file" && continue
  bad+="$line"$'\n'
done <<<"$hits"

if [[ -n "$bad" ]]; then
  echo "Threads started outside plat::Dispatch (use Dispatch::thread, qthread, start, global or longJob,"
  echo "which catch what the function throws; or list the file in tests/threads/allowed.txt with the reason):"
  printf '%s' "$bad"
  fail=1
fi

# An allowed file that starts no thread any more is taken off the list.
while IFS= read -r f; do
  [[ -z "$f" ]] && continue
  if [[ ! -f "$f" ]] || ! grep -qE "$pattern|std::vector<std::j?thread>" "$f"; then
    echo "tests/threads/allowed.txt: $f starts no thread: take it off the list"
    fail=1
  fi
done <<<"$allowed"

exit $fail
