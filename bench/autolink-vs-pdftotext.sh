#!/usr/bin/env bash
# Links by formula over the 10,000-page benchmark file: every match of
# FORMULA (default "Page (\d+) of", one on each page) linked to the page its
# group names, against `pdftotext FILE - | grep -cP FORMULA` for the same
# pattern, both timed in this run as whole processes; the fastest of REPEAT
# runs (default 3) of each side counts (goal: within 1.5x).
#
#   bench/autolink-vs-pdftotext.sh [BUILD_DIR]   (build with scripts/build.sh --bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
tool=$build/bench/bench_autolinks
repeat=${REPEAT:-3}
formula=${FORMULA:-'Page (\d+) of'}
[[ -x $tool ]] || { echo "build the benchmarks first ($tool: scripts/build.sh --bench)" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is needed (poppler-utils)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

python3 "$here/make-text-vector-pdf.py" 10000 "$work/p10000.pdf"

now() { date +%s.%N; }
bp=999999 bg=999999 job=0 ranges=0 links=0 count=0
for ((i = 0; i < repeat; i++)); do
    s=$(now)
    out=$("$tool" "$work/p10000.pdf" "$formula")
    e=$(now)
    read -r _ r _ l _ j <<<"$out"
    t=$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')
    if awk -v a="$t" -v b="$bp" 'BEGIN{exit !(a<b)}'; then bp=$t; job=$j; ranges=$r; links=$l; fi
    s=$(now)
    count=$(pdftotext "$work/p10000.pdf" - | grep -cP "$formula" || true)
    e=$(now)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')
    if awk -v a="$t" -v b="$bg" 'BEGIN{exit !(a<b)}'; then bg=$t; fi
done
awk -v p="$bp" -v g="$bg" -v r="$ranges" -v l="$links" -v c="$count" -v j="$job" -v f="$formula" 'BEGIN{
    printf "link \"%s\" in 10,000 pages   program %6.2fs (%d ranges, %d links; run alone %.2fs)  pdftotext|grep -c %6.2fs (%d lines)  ratio %5.2f (goal 1.5)\n",
           f, p, r, l, j / 1000, g, c, (g > 0 ? p / g : 0) }'
