#!/usr/bin/env bash
# Fuzzes the readers of outside input that are ours (tests/fuzz/).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#       Builds the fuzz targets (build-fuzz/, clang 14 with libFuzzer,
#       AddressSanitizer and UndefinedBehaviorSanitizer) and runs every target
#       (or those named) for SECONDS each (default 60), one after the other,
#       at the lowest priority. FUZZ_PARALLEL=N runs N targets at once (one
#       job each). New inputs gather in build-fuzz/fuzz-corpus/TARGET (the
#       saved seeds are read, never written); a finding is saved in
#       build-fuzz/fuzz-findings/TARGET/ and printed. Exits non-zero when a
#       target found anything (crash, leak, undefined behaviour, hang, memory).
#       --no-build runs what build-fuzz/ holds (another run is building).
#
#   scripts/fuzz.sh --regression [--build-dir DIR] [TARGET...]
#       Runs every target once over its saved inputs (tests/fuzz/TARGET/seeds
#       and crashes), no search: the programs of DIR/tests/fuzz (default
#       build-fuzz, after building it), libFuzzer's or the plain ones of a
#       sanitizer build (the test "fuzz").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
all_targets=(plist keyed_archive state_archive rtf qfilter imposition_templates ocr_languages
  contents_lines index_lines script_values pdf word_document word97_html)

regression=0
build_dir=""
seconds=60
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --regression) regression=1 ;;
    --build-dir) build_dir=$2; shift ;;
    --no-build) build_dir="$here/build-fuzz" ;;
    [0-9]*) seconds=$1 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:use_unaligned=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/fuzz/lsan.supp}
export QT_QPA_PLATFORM=offscreen

if [[ -z "$build_dir" ]]; then
  build_dir="$here/build-fuzz"
  programs=()
  for t in "${targets[@]}"; do programs+=("fuzz_$t"); done
  "$here/scripts/build.sh" --fuzz "${programs[@]}"
fi

# Saved inputs of a target: its seeds and the inputs of mended findings.
saved() {
  local d
  for d in "$here/tests/fuzz/$1/seeds" "$here/tests/fuzz/$1/crashes"; do
    [[ -d "$d" ]] && echo "$d"
  done
  return 0
}

if [[ $regression == 1 ]]; then
  status=0
  for t in "${targets[@]}"; do
    program="$build_dir/tests/fuzz/fuzz_$t"
    mapfile -t dirs < <(saved "$t")
    start=$(date +%s%N)
    if [[ -f "$build_dir/CMakeCache.txt" ]] && grep -q '^VARNEL_FUZZ:BOOL=ON' "$build_dir/CMakeCache.txt"; then
      # libFuzzer: -runs=0 reads the folders, runs every input once, stops.
      args=(-runs=0 -rss_limit_mb=2560 -timeout=60 -artifact_prefix="$build_dir/" "${dirs[@]}")
    else
      args=("${dirs[@]}")
    fi
    if "$program" "${args[@]}" >"$build_dir/fuzz-$t.log" 2>&1; then
      n=$(find "${dirs[@]}" -type f | wc -l)
      ms=$(( ($(date +%s%N) - start) / 1000000 ))
      printf '%-22s %4d inputs  %d.%03d s\n' "$t" "$n" $((ms / 1000)) $((ms % 1000))
    else
      echo "FAILED: $t (log: $build_dir/fuzz-$t.log)"
      tail -60 "$build_dir/fuzz-$t.log"
      status=1
    fi
  done
  exit $status
fi

run_one() {
  local t=$1
  local program="$build_dir/tests/fuzz/fuzz_$t"
  local corpus="$build_dir/fuzz-corpus/$t"
  local findings="$build_dir/fuzz-findings/$t"
  local log="$build_dir/fuzz-logs/$t.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # A hang is an input that runs longer than the program's own bounds allow:
  # the PDF layer gives a page's text a minute.
  local timeout=25
  [[ $t == pdf ]] && timeout=150
  local args=(-max_total_time="$seconds" -rss_limit_mb=2560 -timeout=$timeout -max_len=1048576
    -print_final_stats=1 -artifact_prefix="$findings/")
  [[ -f "$here/tests/fuzz/$t.dict" ]] && args+=(-dict="$here/tests/fuzz/$t.dict")
  local dirs
  mapfile -t dirs < <(saved "$t")
  if nice -n 19 "$program" "${args[@]}" "$corpus" "${dirs[@]}" >"$log" 2>&1; then
    echo "$t: $(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1)"
    grep -E '^stat::number_of_executed_units' "$log" || true
    return 0
  fi
  echo "FINDING: $t (log: $log)"
  grep -E 'ERROR: |runtime error|fuzz: check failed|SUMMARY' "$log" | head -5 || true
  local f
  for f in $(grep -oE "(crash|leak|timeout|oom)-[0-9a-f]+" "$log" | sort -u); do
    echo "input: $findings/$f"
    od -A x -t x1z -v "$findings/$f" | head -40
  done
  return 1
}

status=0
parallel=${FUZZ_PARALLEL:-1}
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [[ ${#pids[@]} -ge $parallel ]]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do
  wait "$p" || status=1
done
exit $status
