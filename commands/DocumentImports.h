// Pages from other files put into the document: importing PDFs and images
// at a page index, and interleaving the pages of other PDFs between the
// document's pages. Each runs on the calling thread (the commands call them
// from a worker) as one long operation with the progress ribbon and its
// Cancel; every insertion is made on the main thread through the document's
// undoable pages collection, and one run is one undo step.
#pragma once

#include "commands/FilesOutcome.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

class PDFVarnelDocument;
class QTextDocument;

namespace plat {
class PDFAction;
class PDFAnnotation;
class PDFPage;
} // namespace plat

struct VRL_ImportOutcome
{
    int filesMet = 0; // files of a kind that is imported (readable or not)
    int pagesInserted = 0;
    // Drawing objects or annotations put on the document's pages.
    int objectsAdded = 0;
    bool cancelled = false;
    // One line per file that gave no page, and why.
    QStringList failures;
    // One line per file imported without some of its parts, and which.
    QStringList leftOut;

    // The outcome as the commands report it: ok without failures; what was
    // left out comes as notices, or with the failures when there are any.
    VRL_FilesOutcome reported() const;
};

namespace VRL_DocumentImports {

// Whether the file is imported as a PDF, as an image, as text, or not at all.
enum class FileKind { None, PDF, Image, Text };
FileKind kindOfFile(const QString& path);

// The types (or bare extensions) the import panel offers: PDF, the images
// the program reads, and the text it reads.
QStringList importableFileTypes();

// The files sorted by name, numbers compared by value ("file 2" before
// "file 10").
QStringList inNameOrder(QStringList paths);

// Inserts the pages of the files before the page at startIndex (the page
// count appends), the files in the order given: every page of a PDF (source
// name: its title without extension, else the file name without extension;
// always the file name with useFileNames), one page per image, and text
// flowed onto as many pages of the document's paper size as it needs (named
// after the file). Locked PDFs and unreadable files insert nothing and are
// listed; other kinds are skipped (listed too with tellSkipped). Undo name
// "Import document" or "Import documents".
VRL_ImportOutcome importFiles(PDFVarnelDocument& document, const QStringList& paths, qint64 startIndex,
    bool useFileNames = false, bool tellSkipped = false);

// Text read from a file to import: plain text (UTF-8, or UTF-16 or UTF-32
// with a byte-order mark, else Latin-1), HTML, Markdown, rich text (RTF,
// and the RTF inside an RTFD folder) and word-processor documents (.doc,
// .docx, .odt, by their content). cancelled stops the conversion of a
// .doc early.
struct ReadText
{
    std::unique_ptr<QTextDocument> text;
    QString failure; // why there is no text
    QStringList leftOut; // what the file holds that the text does not, one line each
};
ReadText readTextFile(const QString& path, const std::function<bool()>& cancelled = {});

// Where the text breaks into pages whose text box (of the size) shows it:
// each page the whole lines that fit its height from the top, a line
// taller than the box on a page of its own. Ranges of character positions
// [first, end); one empty range for an empty text.
struct TextPageRange
{
    int first = 0;
    int end = 0;
};
QList<TextPageRange> textPageRanges(const QTextDocument& text, const QSizeF& box);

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

// Lays the pages of the PDF at path over the document's pages, page i on
// page i for every i below both page counts: each becomes a drawing object
// showing the whole page, at the page's origin in the size of its media box
// (never scaled), turned back by the page's rotation, on top of the page's
// objects. One undo step "Overlay document" (which also redraws the canvas
// when undone or redone); a cancel keeps the pages already overlaid. A file
// that is not a readable PDF changes nothing and is listed.
VRL_ImportOutcome overlayDocument(PDFVarnelDocument& document, const QString& path);

// Recreates the annotations of other PDFs on the document's pages: those of
// page i of a file go to page i here, for every i below both page counts,
// the files from the last to the first (so on a page the first file's come
// last), each merged annotation added after those already there. One undo
// step "Merge annotations". Files that are not readable PDFs are listed.
VRL_ImportOutcome mergeAnnotations(PDFVarnelDocument& document, const QStringList& paths);

// This document's page of an index, or none beyond its last page.
using PageAtIndex = std::function<std::shared_ptr<plat::PDFPage>(qint64 index)>;

// A new annotation made from one of another file's, of the same kind, with
// the properties the kind keeps (notes, free text, buttons, squares,
// circles, lines, choice fields, ink, stamps, and links that lead somewhere);
// null for the kinds that are not merged (text fields, mark-up, pop-ups, …).
std::shared_ptr<plat::PDFAnnotation> recreatedAnnotation(
    const plat::PDFAnnotation& other, const PageAtIndex& pageAt);

// A new action made from another file's: a go-to leads to the page of the
// same index here (no destination beyond the last page), named, remote
// go-to and reset-form actions are made again, and addresses only for the
// web and mail. Scripts, launches and file addresses give none.
std::shared_ptr<plat::PDFAction> recreatedAction(const plat::PDFAction* other, const PageAtIndex& pageAt);

} // namespace VRL_DocumentImports
