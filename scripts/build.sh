#!/usr/bin/env bash
# Configures and builds PDF Varnel. Usage: scripts/build.sh [--sanitize|--tsan|--fuzz] [--bench] [target...]
# Build folders: build/ (default), build-asan/ (--sanitize), build-tsan/ (--tsan),
# build-fuzz/ (--fuzz: the fuzz targets with clang 14 and libFuzzer, see scripts/fuzz.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build"
opts=()
targets=()
for a in "$@"; do
  case "$a" in
    --sanitize) dir="$here/build-asan"; opts+=(-DVARNEL_SANITIZE=ON) ;;
    --tsan) dir="$here/build-tsan"; opts+=(-DVARNEL_TSAN=ON) ;;
    --fuzz) dir="$here/build-fuzz"; opts+=(-DVARNEL_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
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
# The processor time the configure and build steps took (user + system, all
# jobs together): what a machine with fewer cores pays for this build.
times >"$dir/.build-times"   # (in this shell: a subshell would count none)
read -r user sys < <(tail -1 "$dir/.build-times")
awk -v u="$user" -v s="$sys" 'function sec(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t }
  BEGIN { us = sec(u); ss = sec(s); printf "Build CPU time: %.1f min (user %.0f s + system %.0f s)\n", (us + ss) / 60, us, ss }'
