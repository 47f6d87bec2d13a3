#!/usr/bin/env bash
# Configures and builds PDF Varnel. Usage: scripts/build.sh [--sanitize|--tsan] [--bench] [target...]
# Build folders: build/ (default), build-asan/ (--sanitize), build-tsan/ (--tsan).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build"
opts=()
targets=()
for a in "$@"; do
  case "$a" in
    --sanitize) dir="$here/build-asan"; opts+=(-DVARNEL_SANITIZE=ON) ;;
    --tsan) dir="$here/build-tsan"; opts+=(-DVARNEL_TSAN=ON) ;;
    --bench) opts+=(-DVARNEL_BUILD_BENCH=ON) ;;
    *) targets+=("$a") ;;
  esac
done
# CI keeps line tables only: failures still show files and lines, and a clean
# build is lighter.
if [[ -n "${CI:-}" ]]; then
  opts+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
fi
jobs=${VARNEL_JOBS:-$(nproc)}
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S "$here" -B "$dir" -G Ninja "${opts[@]}"
elif [[ ${#opts[@]} -gt 0 ]]; then
  cmake "$dir" "${opts[@]}" >/dev/null
fi
if [[ ${#targets[@]} -gt 0 ]]; then
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$jobs"
fi
