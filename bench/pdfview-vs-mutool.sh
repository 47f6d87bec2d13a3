#!/usr/bin/env bash
# The page view on the 10,000-page benchmark file:
#  - opening it and showing page 1 in a view, against `mutool draw` of page 1
#    at the same resolution (150 dpi), both timed in this run as whole
#    processes; the fastest of REPEAT runs (default 5) of each side counts;
#  - the same file opened as a document into its full window (menus, toolbar,
#    panes, page list, outline) until page 1 is drawn, against the same
#    `mutool draw` run;
#  - the floor under the window's memory: an empty main window of the same
#    size (bench_floor), which no program built on these widget libraries
#    goes below;
#  - scrolling the view from the first page to the last: the longest gap
#    between event-loop iterations (goal: 16 ms) and the maximum RSS.
#
#   bench/pdfview-vs-mutool.sh [BUILD_DIR]      (build with scripts/build.sh --bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
tool=$build/bench/bench_pdfview
repeat=${REPEAT:-5}
[[ -x $tool ]] || { echo "build the benchmarks first ($tool: scripts/build.sh --bench)" >&2; exit 1; }
command -v mutool >/dev/null || { echo "mutool is needed (mupdf-tools)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

python3 "$here/make-text-vector-pdf.py" 10000 "$work/p10000.pdf"

best() {  # best "seconds maxKB" of a command over the repeats
    local t m bt=999999 bm=0
    for ((i = 0; i < repeat; i++)); do
        /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
        read -r t m < <(tail -1 "$work/time")
        if awk -v a="$t" -v b="$bt" 'BEGIN{exit !(a<b)}'; then bt=$t; bm=$m; fi
    done
    echo "$bt $bm"
}

read -r ot om <<<"$(best "$tool" open "$work/p10000.pdf" 150)"
read -r mt mm <<<"$(best mutool draw -q -r 150 -o "$work/m1.png" "$work/p10000.pdf" 1)"
awk -v ot="$ot" -v mt="$mt" -v om="$om" -v mm="$mm" 'BEGIN{
    printf "open 10,000 pages, show page 1 at 150 dpi   view %6.2fs  mutool %6.2fs  ratio %5.2f (limit 1.5)  memory %6.0f/%6.0f KB\n",
           ot, mt, (mt > 0 ? ot / mt : 0), om, mm }'
window=$build/bench/bench_docwindow
if [[ -x $window ]]; then
    read -r wt wm <<<"$(best "$window" "$work/p10000.pdf" 150)"
    awk -v wt="$wt" -v mt="$mt" -v wm="$wm" -v mm="$mm" 'BEGIN{
        printf "open 10,000 pages in the document window     window %6.2fs  mutool %6.2fs  ratio %5.2f (limit 1.2)  memory %6.0f/%6.0f KB\n",
               wt, mt, (mt > 0 ? wt / mt : 0), wm, mm }'
fi
# The floor under the window's memory: an empty main window of the same
# size, with a menu bar, a tool bar and a label, painted once.
floor=$build/bench/bench_floor
if [[ -x $floor ]]; then
    read -r ft fm <<<"$(best "$floor" window 1400 1000)"
    awk -v ft="$ft" -v fm="$fm" -v mm="$mm" 'BEGIN{
        printf "floor: an empty 1400 x 1000 main window        %6.2fs  memory %6.0f KB, %4.2fx the memory of mutool draw\n",
               ft, fm, (mm > 0 ? fm / mm : 0) }'
fi
"$tool" scroll "$work/p10000.pdf"
