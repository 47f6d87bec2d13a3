// Index pages linked to the pages they name: every page number of an index
// line that is a page label of the document becomes a link to that page
// (with "link whole match", the leftmost number together with the entry
// before it). Lines whose numbers continue after a trailing comma are read
// as one line.
#pragma once

#include "outlines/ContentsOutlines.h"

#include <QHash>
#include <QString>

#include <vector>

// One link of an index line: the text to link, where it stands in the line
// and the page it leads to; the entry text (the words before the numbers)
// rides on the leftmost number.
struct VRL_IndexRecord
{
    QString linkText;
    qint64 targetPage = -1;
    QString entryText;
    // The linked characters of the line's text: the number where the walk
    // found it (with link whole match, the leftmost number from the start of
    // the entry).
    qint64 location = -1;
    qint64 length = 0;
};

namespace VRL_IndexLinks {

// The records of one line, rightmost number first. A token that is no page
// label ends the walk; skip (a regular expression, may be empty) cuts the
// line before its first match.
std::vector<VRL_IndexRecord> recordsForLine(
    const QString& lineText, const QHash<QString, qint64>& labels, bool linkWholeMatch, const QString& skip);

// Whether a character separates the words of an index line (white space,
// commas, dashes); the trim set of a line's ends.
bool isSeparator(QChar c);

// Why the skip expression cannot be used; empty when it can.
QString problemWithSkipExpression(const QString& skip);

// Runs the job (main thread): reads the index lines on a worker and adds the
// links in one undo step "Link Index Entries To Target Pages"; done gets the
// number of links made, or -1 when refused or cancelled.
void run(PDFVarnelDocument& document, const VRL_OutlineGenerationRequest& request, bool linkWholeMatch,
    const QString& skip, std::function<void(int)> done = {});

} // namespace VRL_IndexLinks
