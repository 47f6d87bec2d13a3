#!/usr/bin/env bash
# Appearance drawing of 1,000 filled text fields (bench_appearances), beside
# the same benchmark built from another tree (the figure to stay within:
# build main's with `scripts/build.sh --bench bench_appearances` in its own
# checkout and name its binary) and beside MuPDF's own appearance synthesis
# of the same fields (mutool run, setting each value and updating it).
#
#   bench/appearances.sh OTHER_BENCH_APPEARANCES [RUNS]
#
# Prints the medians of RUNS alternating runs (default 7) and the ratios.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
ours="$here/build/bench/bench_appearances"
other=${1:?usage: bench/appearances.sh OTHER_BENCH_APPEARANCES [RUNS]}
runs=${2:-7}
[[ -x "$ours" ]] || { echo "build it first: scripts/build.sh --bench bench_appearances" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$ours" form "$tmp/form.pdf"
cat >"$tmp/fill.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var n = 0;
var start = Date.now();
for (var p = 0; p < doc.countPages(); ++p) {
  var widgets = doc.loadPage(p).getWidgets();
  for (var i = 0; i < widgets.length; ++i, ++n) {
    widgets[i].setTextValue("Value " + n + " of the form");
    widgets[i].update();
  }
}
print(Date.now() - start);
JS
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
: >"$tmp/ours"; : >"$tmp/other"; : >"$tmp/mixed"; : >"$tmp/mutool"
for ((i = 0; i < runs; ++i)); do
  "$ours" latin 1 >>"$tmp/ours"
  "$other" latin 1 >>"$tmp/other"
  "$ours" mixed 1 >>"$tmp/mixed"
  mutool run "$tmp/fill.js" "$tmp/form.pdf" >>"$tmp/mutool"
done
o=$(median <"$tmp/ours"); b=$(median <"$tmp/other"); m=$(median <"$tmp/mixed"); p=$(median <"$tmp/mutool")
echo "1,000 fields, Latin values:            this tree $o ms, the other $b ms"
echo "1,000 fields, a quarter in other scripts: this tree $m ms"
echo "MuPDF's own synthesis (mutool run):     $p ms"
awk -v o="$o" -v b="$b" -v p="$p" 'BEGIN {
  printf "ratio this tree / the other: %.2f\n", (b > 0 ? o / b : 0)
  printf "ratio this tree / mutool:    %.2f\n", (p > 0 ? o / p : 0) }'
