#!/usr/bin/env bash
# A script over a whole book: open the 117-page corpus book, read every
# page's text, add a rectangle to each page and save the book as a new file,
# run as `pdf-varnel --script … --no-window`, against the same job in MuPDF's
# own JavaScript runner (`mutool run`). Both are timed in this run as whole
# processes; the fastest of REPEAT runs (default 5) of each side counts. The
# written files are checked with qpdf. After the runs per file come their
# floors: the same loop starting programs that do nothing of their own
# (bench_floor, bench_floor_script), and pdf-varnel answering --version.
# Last, a mark-up job: every "the" of 20 corpus files highlighted and saved,
# by time and by peak memory.
#
#   bench/script-vs-mutool.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
program=$build/app/pdf-varnel
book=${BOOK:-$here/../../shared/corpus/geotopo-book-117-pages.pdf}
repeat=${REPEAT:-5}
[[ -x $program ]] || { echo "build pdf-varnel first ($program)" >&2; exit 1; }
[[ -f $book ]] || { echo "the corpus book is missing ($book)" >&2; exit 1; }
command -v mutool >/dev/null || { echo "mutool is needed (mupdf-tools)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

cat >"$work/job.js" <<JS
var d = app.documents.item(1), chars = 0;
d.pages.forEach(function (p) {
    chars += p.unstyledTextForScripting.length;
    p.rectangles.make({scriptingBounds: [36, 36, 100, 50]});
});
d.save({File: "$work/ours.pdf"});
[d.pageCount, chars]
JS
cat >"$work/mutool-job.js" <<'JS'
var doc = new Document(scriptArgs[0]), chars = 0, n = doc.countPages();
for (var i = 0; i < n; ++i) {
    var page = doc.loadPage(i), text = "";
    page.toStructuredText().walk({ onChar: function (c) { text += c; } });
    chars += text.length;
    var a = page.createAnnotation("Square");
    a.setRect([36, 36, 136, 86]);
    a.update();
}
if (scriptArgs[1]) doc.save(scriptArgs[1]);
print(n + " " + chars);
JS

least() {  # best seconds and smallest peak memory (KB) of a command over the repeats
    local t m bt=999999 bm=999999999
    for ((i = 0; i < repeat; i++)); do
        /usr/bin/time -o "$work/time" -f "%e %M" "$@" >"$work/out" 2>/dev/null || { echo "failed: $*" >&2; exit 1; }
        read -r t m < <(tail -1 "$work/time")
        if awk -v a="$t" -v b="$bt" 'BEGIN{exit !(a<b)}'; then bt=$t; fi
        ((m < bm)) && bm=$m
    done
    echo "$bt $bm"
}
best() {  # best seconds of a command over the repeats
    local t m
    read -r t m < <(least "$@")
    echo "$t"
}

pt=$(best "$program" --script "$work/job.js" --no-window "$book")
echo "pdf-varnel: $(cat "$work/out")"
ms=$(best mutool run "$work/mutool-job.js" "$book" "$work/saved.pdf")
echo "mutool: $(cat "$work/out")"
if command -v qpdf >/dev/null; then
    for f in ours saved; do
        qpdf --check "$work/$f.pdf" >/dev/null 2>&1 || [[ $? == 3 ]] || { echo "qpdf rejects $f.pdf" >&2; exit 1; }
    done
fi
awk -v pt="$pt" -v ms="$ms" 'BEGIN{
    printf "script job with saving: pdf-varnel %.2f s, mutool run %.2f s: ratio %.2f (goal: within 2x)\n",
        pt, ms, pt / ms }'

# The same job over 20 corpus files (the first 20 of the manifest that are
# neither encrypted nor damaged, of at most 20 pages): every page's text read
# and a rectangle added, each file saved as a new one. Once as one run over
# all 20 files, once as one run per file.
corpus=$(dirname "$book")
mapfile -t files < <(awk -F'\t' -v d="$corpus" 'NR > 1 && $6 == "none" && $8 ~ /^no/ && $5 + 0 <= 20 { print d "/" $1 }' \
    "$corpus/MANIFEST.tsv" | head -20)
[[ ${#files[@]} == 20 ]] || { echo "the corpus has fewer than 20 such files" >&2; exit 1; }
mkdir -p "$work/ours" "$work/theirs"
cat >"$work/batch.js" <<JS
var out = [];
for (var i = 1; i <= app.documents.length; ++i) {
    var d = app.documents.item(i), chars = 0;
    d.pages.forEach(function (p) {
        chars += p.unstyledTextForScripting.length;
        p.rectangles.make({scriptingBounds: [36, 36, 100, 50]});
    });
    d.save({File: "$work/ours/" + i + ".pdf"});
    out.push(d.pageCount);
}
out.join(" ")
JS
cat >"$work/mutool-batch.js" <<JS
var out = [];
for (var f = 0; f < scriptArgs.length; ++f) {
    var doc = new Document(scriptArgs[f]), chars = 0, n = doc.countPages();
    for (var i = 0; i < n; ++i) {
        var page = doc.loadPage(i), text = "";
        page.toStructuredText().walk({ onChar: function (c) { text += c; } });
        chars += text.length;
        var a = page.createAnnotation("Square");
        a.setRect([36, 36, 136, 86]);
        a.update();
    }
    doc.save("$work/theirs/" + f + ".pdf");
    out.push(n);
}
print(out.join(" "));
JS
{
    echo 'for f in "$@"; do "'"$program"'" --script "'"$work/batch.js"'" --no-window "$f" >/dev/null || exit 1; done'
} >"$work/per-file-ours.sh"
{
    echo 'for f in "$@"; do mutool run "'"$work/mutool-batch.js"'" "$f" >/dev/null || exit 1; done'
} >"$work/per-file-mutool.sh"
# The floors under a run per file: the same loop starting a program that only
# loads the widget libraries and returns (bench_floor start), one that also
# makes the application object and runs a line of JavaScript
# (bench_floor_script), and pdf-varnel answering --version (all its libraries
# loaded, nothing made).
if [[ -x $build/bench/bench_floor && -x $build/bench/bench_floor_script ]]; then
    echo 'for f in "$@"; do "'"$build/bench/bench_floor"'" start || exit 1; done' >"$work/per-file-floor.sh"
    echo 'for f in "$@"; do "'"$build/bench/bench_floor_script"'" || exit 1; done' >"$work/per-file-floor-script.sh"
fi
echo 'for f in "$@"; do "'"$program"'" --version >/dev/null || exit 1; done' >"$work/per-file-version.sh"
bt=$(best "$program" --script "$work/batch.js" --no-window "${files[@]}")
bm=$(best mutool run "$work/mutool-batch.js" "${files[@]}")
ft=$(best bash "$work/per-file-ours.sh" "${files[@]}")
fm=$(best bash "$work/per-file-mutool.sh" "${files[@]}")
awk -v bt="$bt" -v bm="$bm" -v ft="$ft" -v fm="$fm" 'BEGIN{
    printf "20 files in one run: pdf-varnel %.2f s, mutool run %.2f s: ratio %.2f (goal: at most 1.2)\n", bt, bm, bt / bm
    printf "20 files, one run each: pdf-varnel %.2f s, mutool run %.2f s: ratio %.2f (goal: at most 1.5)\n", ft, fm, ft / fm }'
# Marking up: every "the" of 20 corpus files highlighted and each file saved
# as a new one, in one run each side. The files: the 20 with the most
# occurrences of "the" (pdftotext, without regard to case) among those
# neither encrypted nor of more than 20 pages (a file pdftotext cannot read
# in 20 s, such as a hostile one, counts none). Time and peak memory (the
# smallest of the repeats) are compared.
if command -v pdftotext >/dev/null; then
    mapfile -t marked < <(for f in $(awk -F'\t' 'NR > 1 && $6 == "none" && $5 + 0 <= 20 { print $1 }' "$corpus/MANIFEST.tsv"); do
            printf '%s %s\n' "$(timeout 20 pdftotext "$corpus/$f" - 2>/dev/null | grep -oi the | wc -l)" "$corpus/$f"
        done | sort -k1,1rn -k2 | head -20 | cut -d' ' -f2-)
    mkdir -p "$work/marked-ours" "$work/marked-theirs"
    cat >"$work/mark.js" <<JS
var out = [];
for (var i = 1; i <= app.documents.length; ++i) {
    var d = app.documents.item(i), marks = 0;
    d.pages.forEach(function (page) {
        page.selectText({occurrences: "the"});
        if (d.previewCanvas.currentSelection !== null) {
            var before = page.annotationMarkups.length;
            page.highlight({markupColor: "#ffe066"});
            marks += page.annotationMarkups.length - before;
        }
    });
    d.save({File: "$work/marked-ours/" + i + ".pdf"});
    out.push(marks);
}
out.join(" ")
JS
    cat >"$work/mutool-mark.js" <<JS
var out = [];
for (var f = 0; f < scriptArgs.length; ++f) {
    var doc = new Document(scriptArgs[f]), n = doc.countPages(), marks = 0;
    for (var i = 0; i < n; ++i) {
        var page = doc.loadPage(i), hits = page.search("the", 100000);
        for (var h = 0; h < hits.length; ++h) {
            var a = page.createAnnotation("Highlight");
            a.setColor([1, 0.878, 0.4]);
            a.setQuadPoints(hits[h]);
            a.update();
            ++marks;
        }
    }
    doc.save("$work/marked-theirs/" + f + ".pdf");
    out.push(marks);
}
print(out.join(" "));
JS
    read -r mt mm < <(least "$program" --script "$work/mark.js" --no-window "${marked[@]}")
    ours=$(tr -d '"' <"$work/out")
    read -r nt nm < <(least mutool run "$work/mutool-mark.js" "${marked[@]}")
    theirs=$(cat "$work/out")
    if command -v qpdf >/dev/null; then
        for f in "$work"/marked-ours/*.pdf; do
            qpdf --check "$f" >/dev/null 2>&1 || [[ $? == 3 ]] || { echo "qpdf rejects $f" >&2; exit 1; }
        done
    fi
    awk -v ours="$ours" -v theirs="$theirs" 'BEGIN{
        n = split(ours, a, " "); s = 0; for (i = 1; i <= n; i++) s += a[i]
        n = split(theirs, b, " "); t = 0; for (i = 1; i <= n; i++) t += b[i]
        printf "highlights made: pdf-varnel %d, mutool run %d\n", s, t }'
    awk -v mt="$mt" -v mm="$mm" -v nt="$nt" -v nm="$nm" 'BEGIN{
        printf "highlight job, 20 files in one run: pdf-varnel %.2f s %.1f MB, mutool run %.2f s %.1f MB: time ratio %.2f (goal: at most 1.5), memory ratio %.2f (goal: at most 2)\n",
            mt, mm / 1024, nt, nm / 1024, mt / nt, mm / nm }'
fi
vt=$(best bash "$work/per-file-version.sh" "${files[@]}")
if [[ -f $work/per-file-floor.sh ]]; then
    lt=$(best bash "$work/per-file-floor.sh" "${files[@]}")
    st=$(best bash "$work/per-file-floor-script.sh" "${files[@]}")
    awk -v lt="$lt" -v st="$st" -v fm="$fm" 'BEGIN{
        printf "floor: 20 starts of a program that only loads the widget libraries %.2f s: %.2fx mutool run per file\n", lt, lt / fm
        printf "floor: 20 starts of one that also runs a line of JavaScript without a display %.2f s: %.2fx\n", st, st / fm }'
fi
awk -v vt="$vt" -v fm="$fm" 'BEGIN{
    printf "floor: 20 starts of pdf-varnel --version (its libraries loaded) %.2f s: %.2fx mutool run per file\n", vt, vt / fm }'
