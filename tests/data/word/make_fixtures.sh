#!/bin/sh
# Makes Report.doc, a Word 97-2003 document, from Report.fodt (a flat
# OpenDocument text written by hand: a title in a style of its own, red
# italics, a centred line, a bold run, Greek and Cyrillic words, a bulleted
# and a numbered list, a two-by-two table, a link, a 60 by 30 pixel picture
# shown 1.5 by 0.75 inches, and a footnote). The conversion needs a word
# processor that saves Word 97-2003 files; it is run once by hand, never by
# the tests, and the result is kept here.
set -e
cd "$(dirname "$0")"
soffice --headless --convert-to 'doc:MS Word 97' Report.fodt
