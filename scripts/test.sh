#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless through ctest.
# Usage: scripts/test.sh [--sanitize|--tsan] [--suite=NAME ...] [ctest arguments, e.g. -R plat_pdf]
# --suite=NAME (repeatable) builds only that suite's test program (and what it
# needs) and runs only it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_args=()
ctest_args=()
suites=()
dir="$here/build"
for a in "$@"; do
  case "$a" in
    --sanitize) build_args+=(--sanitize); dir="$here/build-asan" ;;
    --suite=*) suites+=("${a#--suite=}") ;;
    --tsan) build_args+=(--tsan); dir="$here/build-tsan" ;;
    *) ctest_args+=("$a") ;;
  esac
done
targets=()
for s in "${suites[@]}"; do
  targets+=("test_$s")
done
if [[ ${#suites[@]} -gt 0 ]]; then
  ctest_args+=(-R "^($(IFS='|'; echo "${suites[*]}"))\$")
fi
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "${build_args[@]}" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
if [[ " ${build_args[*]} " == *" --sanitize "* ]]; then
  # MuPDF is built without frame pointers: the slower full unwinding gives
  # leak reports (and the suppressions in lsan.supp) the whole stack.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/support/lsan.supp}
fi
if [[ " ${build_args[*]} " == *" --tsan "* ]]; then
  # The system's Qt is not built with ThreadSanitizer: its pools and queues
  # lock with futexes the sanitizer cannot see, so the memory its own code
  # copies and frees through the sanitizer's hooks would show as races. Only
  # accesses made from our instrumented code are checked. The suites start
  # qpdf, mutool and the like from threaded processes: the child only execs,
  # so the sanitizer need not stop it at the fork.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:die_after_fork=0:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$here/tests/support/tsan.supp}
fi
cd "$dir"
# Each suite appends how many corpus files it used; the sum shows a run that
# had no corpus.
export VARNEL_CORPUS_REPORT="$dir/corpus-use.tsv"
rm -f "$VARNEL_CORPUS_REPORT"
status=0
ctest --output-on-failure -j "${VARNEL_JOBS:-$(nproc)}" "${ctest_args[@]}" || status=$?
if [[ -f "$VARNEL_CORPUS_REPORT" ]]; then
  awk -F'\t' '{ if ($2 != "") d = $2; if ($3 != "") used[$3] = 1 } END {
    n = 0; for (f in used) n++;
    if (d == "") print "Corpus: none found; 0 corpus files used (set VARNEL_CORPUS_DIR)";
    else printf "Corpus: %d corpus files used from %s\n", n, d }' "$VARNEL_CORPUS_REPORT"
fi
exit $status
