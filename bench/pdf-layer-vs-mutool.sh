#!/usr/bin/env bash
# Times the PDF layer (through varnel-pdf) against mutool on generated
# text-and-vector PDFs and prints each case as a ratio (ours / mutool).
# Each case runs REPEAT times (default 3); the fastest run of each side counts.
#
#   bench/pdf-layer-vs-mutool.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
tool=$build/tools/varnel-pdf/varnel-pdf
repeat=${REPEAT:-3}
[[ -x $tool ]] || { echo "build varnel-pdf first ($tool)" >&2; exit 1; }
command -v mutool >/dev/null || { echo "mutool is needed (mutool-tools)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

python3 "$here/make-text-vector-pdf.py" 1000 "$work/a1000.pdf"
cp "$work/a1000.pdf" "$work/b1000.pdf"
python3 "$here/make-text-vector-pdf.py" 10000 "$work/p10000.pdf"

# best "seconds maxKB" of a command over the repeats
best() {
    local t m bt=999999 bm=0
    for ((i = 0; i < repeat; i++)); do
        /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
        read -r t m < <(tail -1 "$work/time")
        if awk -v a="$t" -v b="$bt" 'BEGIN{exit !(a<b)}'; then bt=$t; bm=$m; fi
    done
    echo "$bt $bm"
}

report() {  # name limit ours mutool
    local name=$1 limit=$2
    read -r ot om <<<"$3"
    read -r mt mm <<<"$4"
    awk -v n="$name" -v l="$limit" -v ot="$ot" -v mt="$mt" -v om="$om" -v mm="$mm" 'BEGIN{
        r = (mt > 0) ? ot / mt : 0;
        printf "%-44s ours %7.2fs  mutool %7.2fs  ratio %5.2f (limit %s)  memory %6.0f/%6.0f KB = %4.2f\n",
               n, ot, mt, r, l, om, mm, (mm > 0 ? om / mm : 0) }'
}

# Ours draws several pages at once (THREADS, default 4: varnel-pdf's own
# default on a machine with at least 4 processors); mutool draw renders its
# pages one after another on one thread (it uses threads only for bands of
# one page, -B with -T).
threads=${THREADS:-4}
rm -f "$work"/o*.png "$work"/m*.png
report "render 100 pages at 150 dpi" 0.5 \
    "$(best "$tool" render "$work/a1000.pdf" 1-100 150 "$work/o%d.png" --threads "$threads")" \
    "$(best mutool draw -q -r 150 -o "$work/m%d.png" "$work/a1000.pdf" 1-100)"
echo "  (threads drawing pages: ours $threads, mutool 1)"
report "open 10,000 pages, count, render page 1" "1.5 (memory 2)" \
    "$(best "$tool" render "$work/p10000.pdf" 1 150 "$work/one.png")" \
    "$(best mutool draw -q -r 150 -o "$work/mone.png" "$work/p10000.pdf" 1)"
report "text with geometry of 1,000 pages" "1.3 (memory 3)" \
    "$(best "$tool" text "$work/a1000.pdf" 1-1000)" \
    "$(best mutool draw -q -F stext -o /dev/null "$work/a1000.pdf" 1-1000)"
report "write 10,000 pages with AES-256" "1.2 (memory 2)" \
    "$(best "$tool" write "$work/p10000.pdf" "$work/enc.pdf" --user-password u --owner-password o)" \
    "$(best mutool clean -E aes-256 -U u -O o "$work/p10000.pdf" "$work/menc.pdf")"
report "merge two 1,000-page files and write" 2 \
    "$(best "$tool" merge "$work/merged.pdf" "$work/a1000.pdf" "$work/b1000.pdf")" \
    "$(best mutool merge -o "$work/mmerged.pdf" "$work/a1000.pdf" "$work/b1000.pdf")"
