#!/usr/bin/env bash
# Text the program draws into saved pages (bench_textwrite): 100 pages, each
# with a text box in Latin, Arabic and Devanagari and a turned watermark,
# saved with the text in the writer's own fonts (text that reads back as
# typed) beside the same pages drawn straight onto Qt's PDF writer (as
# before): time at most 1.5 times, the file no larger. The text of both
# files is read back with pdftotext, and pdffonts counts their fonts.
#
#   bench/text-writing.sh [RUNS]
#
# Prints the medians of RUNS alternating runs (default 5) and the ratios.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bench="$here/build/bench/bench_textwrite"
runs=${1:-5}
[[ -x "$bench" ]] || { echo "build it first: scripts/build.sh --bench bench_textwrite" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
: >"$tmp/own"; : >"$tmp/painter"
for ((i = 0; i < runs; ++i)); do
  "$bench" own "$tmp/own.pdf" 1 >>"$tmp/own"
  "$bench" painter "$tmp/painter.pdf" 1 >>"$tmp/painter"
done
o=$(cut -d' ' -f1 <"$tmp/own" | median); p=$(cut -d' ' -f1 <"$tmp/painter" | median)
os=$(stat -c %s "$tmp/own.pdf"); ps=$(stat -c %s "$tmp/painter.pdf")
echo "100 pages saved, own fonts:      $o ms, $os bytes, $(pdffonts "$tmp/own.pdf" | tail -n +3 | wc -l) fonts"
echo "100 pages saved, Qt's PDF writer: $p ms, $ps bytes, $(pdffonts "$tmp/painter.pdf" | tail -n +3 | wc -l) fonts"
hindi='हिन्दी में एक वाक्य'
echo "pages whose text reads back (pdftotext, Devanagari line): own $(pdftotext "$tmp/own.pdf" - | grep -c "$hindi" || true), Qt's $(pdftotext "$tmp/painter.pdf" - | grep -c "$hindi" || true)"
awk -v o="$o" -v p="$p" -v os="$os" -v ps="$ps" 'BEGIN {
  printf "ratio time own / Qt'"'"'s writer: %.2f (at most 1.50)\n", (p > 0 ? o / p : 0)
  printf "ratio size own / Qt'"'"'s writer: %.2f (at most 1.00)\n", (ps > 0 ? os / ps : 0) }'
