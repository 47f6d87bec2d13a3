#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless through ctest.
# Usage: scripts/test.sh [--sanitize] [--suite=NAME ...] [ctest arguments, e.g. -R plat_pdf]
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
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/support/lsan.supp}
fi
cd "$dir"
ctest --output-on-failure -j "${VARNEL_JOBS:-$(nproc)}" "${ctest_args[@]}"
