// The exports of a document that write files: the selected pages as one
// PDF, files of N pages, the odd and the even pages, one file per outline
// entry, page images, text and form data. Each runs on the calling thread
// (the commands call them from a worker), as one long operation of the
// document: busy, the progress ribbon counting pages, the ribbon's Cancel
// looked at between pages. Each checks the permission it needs on the PDF
// itself and refuses without it.
//
// PDFs are written through the document's writer (its save options, the
// program's drawing put into the pages, each file atomically) with the filter
// file chosen in the export's panel (an empty path: no filter); images and
// text through a temporary file and a rename. Existing files are replaced only
// when the options say so (the commands ask the user first); otherwise such a
// file is reported as not written and the others are written.
#pragma once

#include "commands/ExportNames.h"
#include "commands/FilesOutcome.h"
#include "model/VRL_PDFPage.h"
#include "platform/ui/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

class PDFVarnelDocument;

namespace plat {
class PDFSelection;
}

namespace VRL_DocumentExports {

// "Failed to save document." with the failures (or "Reason: unknown.").
plat::Error failureError(const VRL_FilesOutcome& outcome);

// The pages at the indexes, in ascending order, as one PDF file (needs owner
// rights).
VRL_FilesOutcome exportPages(PDFVarnelDocument& document, std::set<qint64> indexes, const QString& path,
    const QString& filterPath = {});
// The pages at the indexes in the order given, repeats included (indexes
// outside the document are left out), as one PDF file.
VRL_FilesOutcome exportPageSequence(
    PDFVarnelDocument& document, QList<qint64> indexes, const QString& path, const QString& filterPath = {});

// Writes the groups of pages, one PDF each, in order (the explode, outline
// and even-and-odd exports end here). `command` names the permission.
VRL_FilesOutcome writeGroups(PDFVarnelDocument& document, const QList<VRL_ExportNames::PageGroup>& groups,
    bool replaceExisting, const QString& endMessage, const QString& filterPath = {});

// Files of pagesPerFile pages (at least 1) beside basePath, numbered from
// firstNumber or by page labels (VRL_ExportNames::UsePageLabels), named after
// the document or after each file's first page's source name.
QList<VRL_ExportNames::PageGroup> explodePlan(PDFVarnelDocument& document, const QString& basePath,
    quint64 pagesPerFile, qint64 firstNumber, bool useSourceName);
VRL_FilesOutcome explode(PDFVarnelDocument& document, const QString& basePath, quint64 pagesPerFile,
    qint64 firstNumber, bool useSourceName, bool replaceExisting, const QString& filterPath = {});

// Pages 1, 3, 5… into "… [Odd Pages].pdf", pages 2, 4, 6… into
// "… [Even Pages].pdf" beside basePath; a file that would hold no page is
// not written.
QList<VRL_ExportNames::PageGroup> evenOddPlan(PDFVarnelDocument& document, const QString& basePath);
VRL_FilesOutcome exportEvenOdd(PDFVarnelDocument& document, const QString& basePath, bool replaceExisting,
    const QString& filterPath = {});

// The rows of the outline as a list shows them with every entry expanded
// that is open in the PDF (depth first).
QList<VRL_ExportNames::OutlineRow> outlineRows(PDFVarnelDocument& document);
VRL_FilesOutcome explodeOutlines(PDFVarnelDocument& document, const VRL_ExportNames::OutlinePlan& plan,
    bool replaceExisting, const QString& filterPath = {});

// ---- page images
// "tif", "bmp", "gif", "jpg", "png", "jp2".
QString bitmapExtension(VRL_PDFPage::BitmapType type);
// The image files of the pages beside basePath ("Report 2.png").
QStringList bitmapPaths(
    const QString& basePath, const std::set<qint64>& indexes, VRL_PDFPage::BitmapType type);
// The box page images show: the one given, else the window's, else the crop
// box a window shows pages with when it opens (a document without window).
plat::PDFDisplayBox bitmapBox(const PDFVarnelDocument& document, std::optional<plat::PDFDisplayBox> box = {});
// The largest resolution at which every page of the indexes fits the PDF
// layer's largest bitmap.
int maximumBitmapResolution(PDFVarnelDocument& document, const std::set<qint64>& indexes,
    std::optional<plat::PDFDisplayBox> box = {});
// Needs copying and printing. A resolution outside 1 … the maximum is refused.
// The filter's colour conversion and image downsampling apply to each page
// image.
VRL_FilesOutcome exportBitmaps(PDFVarnelDocument& document, std::set<qint64> indexes, const QString& basePath,
    VRL_PDFPage::BitmapType type, int dpi, bool transparentBackground, bool replaceExisting,
    const QString& filterPath = {}, std::optional<plat::PDFDisplayBox> box = {});

// ---- text
enum class TextFormat { Plain = 0, Rich = 1 };
enum class TextSource { All = 0, Highlighted = 1, Selected = 2, AnnotationText = 3 };
// The path with the format's extension ("txt", "rtf") in place of its own.
QString textExportPath(const QString& path, TextFormat format);
// Needs copying. Plain text is UTF-16 with a byte-order mark. An empty text
// writes nothing and fails with "Nothing to export.".
VRL_FilesOutcome exportText(PDFVarnelDocument& document, const QString& path, TextFormat format,
    TextSource source, const plat::PDFSelection* canvasSelection);

// ---- form data (one record a line: name,value or name,on-state,state)
QString formDataText(PDFVarnelDocument& document);
VRL_FilesOutcome exportFormData(PDFVarnelDocument& document, const QString& path);
// Writes records made by formDataText (UTF-8, atomically).
VRL_FilesOutcome writeFormDataText(const QString& records, const QString& path);
// Empties the form and applies the records; undoable as one step "Import
// Form Data". A file that cannot be read changes nothing.
plat::Error importFormData(PDFVarnelDocument& document, const QString& path);
void applyFormData(PDFVarnelDocument& document, const QString& text);

} // namespace VRL_DocumentExports
