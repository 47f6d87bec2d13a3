#!/usr/bin/env bash
# Finding a word on every page of the 10,000-page benchmark file: the
# document window's find (all matches listed and highlighted, ignoring case)
# against `pdftotext FILE - | grep -oi WORD | wc -l`, both timed in this run
# as whole processes; the fastest of REPEAT runs (default 3) of each side
# counts (target: within 1.5x). Also the time from the start of the find to
# the first match shown highlighted.
#
#   bench/find-vs-pdftotext.sh [BUILD_DIR]      (build with scripts/build.sh --bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
tool=$build/bench/bench_find
repeat=${REPEAT:-3}
word=${WORD:-benchmark}
[[ -x $tool ]] || { echo "build the benchmarks first ($tool: scripts/build.sh --bench)" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is needed (poppler-utils)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

python3 "$here/make-text-vector-pdf.py" 10000 "$work/p10000.pdf"

now() { date +%s.%N; }
bf=999999 bp=999999 bfirst=0 bfind=0 matches=0 count=0
for ((i = 0; i < repeat; i++)); do
    s=$(now)
    out=$("$tool" "$work/p10000.pdf" "$word")
    e=$(now)
    read -r _ matches _ first _ all <<<"$out"
    f=$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')
    if awk -v a="$f" -v b="$bf" 'BEGIN{exit !(a<b)}'; then bf=$f; bfirst=$first; bfind=$all; fi
    s=$(now)
    count=$(pdftotext "$work/p10000.pdf" - | grep -oi "$word" | wc -l)
    e=$(now)
    p=$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')
    if awk -v a="$p" -v b="$bp" 'BEGIN{exit !(a<b)}'; then bp=$p; fi
done
awk -v f="$bf" -v p="$bp" -v m="$matches" -v c="$count" -v first="$bfirst" -v all="$bfind" -v w="$word" 'BEGIN{
    printf "find \"%s\" in 10,000 pages   program %6.2fs (%d matches; find alone %.2fs)  pdftotext|grep %6.2fs (%d matches)  ratio %5.2f (target 1.5)\n",
           w, f, m, all / 1000, p, c, (p > 0 ? f / p : 0)
    printf "first match highlighted after %d ms\n", first }'
