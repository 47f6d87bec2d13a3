#!/usr/bin/env bash
# Recognising 20 image-only pages made from the corpus's text pages at 300
# dpi: the program's run (bench_ocr: the document's OCR over every page, made
# searchable, read back with pdftotext) against the tesseract command run on
# the same images one after the other. Word accuracy of each: the share of
# the original page's words (pdftotext of the corpus page) found among the
# recognised words. Targets: the program within 1 point of tesseract's
# accuracy, in at most 0.5x its wall time.
#
#   bench/ocr-vs-tesseract.sh [BUILD_DIR] [CORPUS_DIR]   (scripts/build.sh --bench)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
corpus=${2:-${VARNEL_CORPUS_DIR:-$here/../../shared/corpus}}
tool=$build/bench/bench_ocr
pages=${PAGES:-20}
[[ -x $tool ]] || { echo "build the benchmarks first ($tool: scripts/build.sh --bench)" >&2; exit 1; }
for c in tesseract pdftotext mutool; do
    command -v $c >/dev/null || { echo "$c is needed" >&2; exit 1; }
done

work=$(mktemp -d)
# KEEP=1 keeps the images and texts (the folder is printed) for a closer look.
if [[ ${KEEP:-0} == 1 ]]; then echo "work folder $work"; else trap 'rm -rf "$work"' EXIT; fi
export QT_QPA_PLATFORM=offscreen

# The text pages of the corpus: a page whose text layer holds at least 50
# words, in a readable file (not encrypted, damaged or hostile) written in a
# Latin script (the run recognises English), at most 4 pages from one file so
# that the set mixes producers; files in the order of the manifest, pages in
# their order.
n=0
chosen=()
while IFS=$'\t' read -r file _ _ _ count encrypted features damaged _; do
    [[ $file == file ]] && continue
    [[ $encrypted == none && $damaged == no* ]] || continue
    [[ ,$features, != *,hostile,* && ,$features, != *,cjk,* && ,$features, != *,rtl-text,* ]] || continue
    [[ $count =~ ^[0-9]+$ ]] || continue
    taken=0
    for ((p = 1; p <= count && n < pages && taken < 4; p++)); do
        truth=$(pdftotext -f $p -l $p "$corpus/$file" - 2>/dev/null | wc -w) || continue
        ((truth >= 50)) || continue
        pdftotext -f $p -l $p "$corpus/$file" "$work/truth-$n.txt" 2>/dev/null
        mutool draw -q -r 300 -o "$work/page-$n.png" "$corpus/$file" $p 2>/dev/null || continue
        chosen+=("$file:$p")
        n=$((n + 1))
        taken=$((taken + 1))
    done
    ((n < pages)) || break
done <"$corpus/MANIFEST.tsv"
((n > 0)) || { echo "no text pages found in $corpus" >&2; exit 1; }

images=()
for ((i = 0; i < n; i++)); do images+=("$work/page-$i.png"); done
"$tool" make "$work/scan.pdf" "${images[@]}"

# Share of the truth's words found in the text (each found word used once).
accuracy() {
    python3 - "$1" "$2" <<'P'
import re, sys, collections
truth = re.findall(r"\w+", open(sys.argv[1], encoding="utf-8", errors="replace").read())
got = collections.Counter(re.findall(r"\w+", open(sys.argv[2], encoding="utf-8", errors="replace").read()))
found = 0
for w in truth:
    if got[w] > 0:
        got[w] -= 1
        found += 1
print(f"{100.0 * found / max(len(truth), 1):.2f}")
P
}

now() { date +%s.%N; }
load_start=$(uptime | sed 's/.*load average: //')
: >"$work/truth.txt"
for ((i = 0; i < n; i++)); do cat "$work/truth-$i.txt" >>"$work/truth.txt"; done

s=$(now)
"$tool" run "$work/scan.pdf" "$work/out.pdf" "$work/engine.txt" >"$work/run.txt"
e=$(now)
program=$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')
pdftotext "$work/out.pdf" "$work/program.txt"

s=$(now)
: >"$work/tesseract.txt"
for ((i = 0; i < n; i++)); do
    tesseract "$work/page-$i.png" - 2>/dev/null >>"$work/tesseract.txt"
done
e=$(now)
tess=$(awk -v s="$s" -v e="$e" 'BEGIN{print e - s}')

pa=$(accuracy "$work/truth.txt" "$work/program.txt")
ea=$(accuracy "$work/truth.txt" "$work/engine.txt")
ta=$(accuracy "$work/truth.txt" "$work/tesseract.txt")
echo "pages $n: ${chosen[*]}"
echo "load at the start: $load_start; at the end: $(uptime | sed 's/.*load average: //')"
echo "program:   accuracy $pa %  wall ${program} s  ($(cat "$work/run.txt"); engine's text before saving $ea %)"
echo "tesseract: accuracy $ta %  wall ${tess} s"
awk -v a="$pa" -v b="$ta" -v p="$program" -v t="$tess" 'BEGIN{
    printf "accuracy difference %.2f points (target >= -1)\n", a - b
    printf "time ratio %.2f (target <= 0.5)\n", p / t }'
