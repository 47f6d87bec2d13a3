#!/bin/sh
# Makes skewed-text.pdf: page 1 of the corpus's latex-minimal-document.pdf as a
# one-bit scan at 150 dpi, turned 3 degrees clockwise, as an image-only page.
# The source page is CC-BY-SA-4.0 (py-pdf/sample-files), and so is the fixture.
# Needs poppler-utils, ImageMagick and mupdf-tools; run it from this folder.
set -e
corpus=${VARNEL_CORPUS_DIR:?set VARNEL_CORPUS_DIR to the corpus folder}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pdftoppm -r 150 -png -f 1 -l 1 "$corpus/latex-minimal-document.pdf" "$tmp/page"
convert "$tmp/page-1.png" -colorspace Gray -background white -rotate 3 -gravity center \
    -extent 1241x1754 -threshold 60% -type bilevel -units PixelsPerInch -density 150 "$tmp/skewed.png"
mutool convert -O compress -o skewed-text.pdf "$tmp/skewed.png"
