// File names of the exports that write several files into a folder: one
// safe file-name component made from document data (titles, labels, source
// names), the names of exploded files, of the even and odd pages, and the
// checks the folder and save panels make of a confirmed name.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

namespace VRL_ExportNames {

// The first-number value that means "number the files with page labels".
inline constexpr qint64 UsePageLabels = std::numeric_limits<qint64>::max();

// Names taken from document data become one file-name component: path
// separators become "-", control characters are dropped, surrounding blanks
// trimmed, a name made only of dots ("." or "..") or an empty one becomes the
// fallback, and the result is cut to at most maxBytes bytes of UTF-8 (never
// in the middle of a character).
inline constexpr int MaxComponentBytes = 200;
QString safeComponent(const QString& name, const QString& fallback, int maxBytes = MaxComponentBytes);

// One file of an explode: the pages [first, first + count) of the document
// and the path the file is written to.
struct PageGroup
{
    QString path;
    QString title;
    qint64 first = 0;
    qint64 count = 0;
    bool operator==(const PageGroup&) const = default;
};

// The files of exploding pageCount pages into groups of pagesPerFile (at
// least 1) next to basePath (the document-named file in the target folder).
// A file is named after the document ("Report 1-3.pdf") or, with
// sourceNameOf, after its first page's source name ("Scan 1-3.pdf"); the
// numbers are firstNumber + page index, or the page labels when firstNumber is
// UsePageLabels. A group of one page has no range part.
struct ExplodeNaming
{
    qint64 firstNumber = 1;
    std::function<QString(qint64 index)> labelOf;
    std::function<QString(qint64 index)> sourceNameOf; // empty: the document's name
};
QList<PageGroup> explodeGroups(
    const QString& basePath, qint64 pageCount, quint64 pagesPerFile, const ExplodeNaming& naming);

// The two files of the even-and-odd export beside basePath: the file holding
// pages 1, 3, 5… as the user counts them ends in " [Odd Pages].pdf", the
// other in " [Even Pages].pdf". A base already ending in either suffix does
// not get it twice.
struct EvenOddPaths
{
    QString odd;
    QString even;
};
EvenOddPaths evenOddPaths(const QString& basePath);

// One row of the outline list as the outline export sees it: the title and
// the raw index of its destination page (-1 without a destination).
struct OutlineRow
{
    QString title;
    qint64 pageIndex = -1;
};
// The plan of exploding by outlines: one group per chosen row (rows in list
// order; all rows when none is chosen), from its destination page up to the
// page where the next chosen row begins, plus that page when appendNextFirst.
// Rows without a destination, and rows whose next chosen row begins before
// them, make no file and are listed in `skipped` with the reason. Two rows of
// the same title get distinct names ("Title", "Title 2", …).
struct OutlinePlan
{
    QList<PageGroup> groups;
    QStringList skipped;
};
OutlinePlan outlineGroups(const QString& folder, const QList<OutlineRow>& rows, QList<int> chosenRows,
    qint64 pageCount, bool appendNextFirst);

// The name the export of the selected pages invents in a folder: the first
// page's source name, its number and, when the selection spans more than one
// row, "-" and the last one's: "Report 3-7.pdf".
QString selectionFileName(const QString& sourceName, qint64 firstRow, qint64 lastRow);

// The paths of those files that already exist.
QStringList existingFiles(const QList<PageGroup>& groups);
QStringList existingFiles(const QStringList& paths);

} // namespace VRL_ExportNames
