// Writing imposed sheets: a new PDF whose pages are printing-sheet sides,
// each drawing pages of a source document placed by a transform and clipped.
// Every source page (per box) becomes one Form XObject, written once and
// drawn from every place that shows it, with the source's shared resources
// (fonts, images) copied once for the whole file.
#pragma once

#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PDFTypes.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plat {

class PDFDocument;
class UnicodeTextFonts;

struct ImposedPlacement
{
    // Which of the documents given to writeImposedPdf the page comes from;
    // -1 draws no page (only `after`).
    int document = 0;
    int sourcePage = 0;
    PDFDisplayBox box = PDFDisplayBox::Media; // the part of the page drawn
    QTransform transform; // the source page's user space to the sheet's
    QRectF clip; // in the sheet's user space; none when empty
    // PDF content drawn right after the page (its marks, numbers, slug
    // line), in the sheet's user space.
    QByteArray after;
};

struct ImposedSheetSide
{
    QRectF mediaBox;
    std::array<std::optional<QRectF>, 4> boxes; // crop, bleed, trim, art
    std::vector<ImposedPlacement> placements; // in drawing order
    QByteArray overContent; // PDF content drawn over the pages (marks, text), in the sheet's user space
    // overContent shows text in /VHelv (Helvetica, WinAnsi) and in the fonts
    // of the write's UnicodeTextFonts, and fills translucent text through the
    // graphics state /VTr of this alpha.
    bool overContentShowsText = false;
    double overContentAlpha = 1;
};

// Writes the sheet sides to path, the pages of each placement taken from
// documents[placement.document], atomically (a file beside it renamed over
// the target; the target is untouched on failure) with mode 0644. progress is
// called before each sheet side with its index and stops the write (an
// Aborted failure) when it answers false. Placements of pages the source
// does not have, and placements or boxes that are not finite, are left out.
// Runs on any thread; the source document is locked only while a page is
// copied.
// Placements of a document that is not there (none given) are left out.
// A page's annotations are drawn flat with it (their normal appearances,
// hidden ones and pop-ups left out): a sheet side has no annotations.
// textFonts are the fonts the sides' text was encoded in (embedded once,
// subset, and given to every side that shows text).
PDFResult<void> writeImposedPdf(const QString& path,
    const std::vector<std::shared_ptr<PDFDocument>>& documents, const std::vector<ImposedSheetSide>& sides,
    const std::function<bool(int)>& progress = {}, const UnicodeTextFonts* textFonts = nullptr);

} // namespace plat
