// Pages from other files put into the document: importing PDFs and images
// at a page index, and interleaving the pages of other PDFs between the
// document's pages. Each runs on the calling thread (the commands call them
// from a worker) as one long operation with the progress ribbon and its
// Cancel; every insertion is made on the main thread through the document's
// undoable pages collection, and one run is one undo step.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <set>

class PDFVarnelDocument;

struct VRL_ImportOutcome
{
    int filesMet = 0; // files of a kind that is imported (readable or not)
    int pagesInserted = 0;
    bool cancelled = false;
    // One line per file that gave no page, and why.
    QStringList failures;
};

namespace VRL_DocumentImports {

// Whether the file is imported as a PDF, as an image, or not at all.
enum class FileKind { None, PDF, Image };
FileKind kindOfFile(const QString& path);

// Inserts the pages of the files before the page at startIndex (the page
// count appends), the files in the order given: every page of a PDF (source
// name: its title without extension, else the file name without extension;
// always the file name with useFileNames), one page per image. Locked PDFs
// and unreadable files insert nothing and are listed; other kinds are
// skipped. Undo name "Import document" or "Import documents".
VRL_ImportOutcome importFiles(
    PDFVarnelDocument& document, const QStringList& paths, qint64 startIndex, bool useFileNames = false);

// Where the groups of an interleave go: the page indexes of the places and
// whether a group goes after its place's page (else before it). No selected
// page: every page, before; one: it and every page after it, after; several:
// those, after.
struct InterleavePlaces
{
    QList<qint64> places;
    bool after = false;
};
InterleavePlaces interleavePlaces(qint64 pageCount, const std::set<qint64>& selection);

// The page order an interleave makes: document pages as their index (0…n-1),
// imported pages as -1-k for imported page k. Pure; used by interleaveFiles.
QList<qint64> interleaveOrder(
    qint64 pageCount, const std::set<qint64>& selection, qint64 importedCount, quint64 groupSize);

// Interleaves the pages of each PDF in groups of groupSize (0 counts as 1)
// with the places the selection gives; after each file the selection is the
// first place. Undo name "Interleave document" or "Interleave documents".
VRL_ImportOutcome interleaveFiles(
    PDFVarnelDocument& document, const QStringList& paths, quint64 groupSize, std::set<qint64> selection);

} // namespace VRL_DocumentImports
