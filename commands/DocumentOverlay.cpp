#include "commands/DocumentImports.h"
#include "commands/ImportedPDF.h"
#include "commands/LongRun.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/undo/UndoManager.h"
#include "shapes/PDFPageShape.h"

namespace VRL_DocumentImports {

namespace {

// A new version of the page (a drawing of it that was under way is out of
// date too), and the canvas draws it again.
void redrawPage(PDFVarnelDocument& document, VRL_PDFPage& page)
{
    page.changed();
    if (const auto& changed = document.editingHooks().annotationsChangedOnPage)
        changed(page);
}

// Redraws the pages on the canvas (their cached images included), now and
// whenever the step is undone or redone.
void undoableRefreshPages(PDFVarnelDocument& document, const QList<std::weak_ptr<VRL_PDFPage>>& pages)
{
    if (plat::UndoManager* um = document.undoManager())
        um->registerUndo(&document, [&document, pages] { undoableRefreshPages(document, pages); });
    for (const auto& weak : pages)
        if (const auto page = weak.lock())
            redrawPage(document, *page);
    document.setCanvasNeedsDisplay();
}

} // namespace

VRL_ImportOutcome overlayDocument(PDFVarnelDocument& document, const QString& path)
{
    VRL_ImportOutcome outcome;
    const OpenedPDF opened = openPDF(path);
    if (!opened.document) {
        outcome.failures << opened.failure;
        return outcome;
    }
    ++outcome.filesMet;
    const VRL_PDFDocument& overlay = *opened.document;
    const qint64 overlayPages = overlay.pageCount();
    VRL_LongRun run(document, VRL_LongRun::Kind::Import,
        plat::tr(plat::kDefaultStringsTable, "Overlaying Document"),
        plat::tr(plat::kDefaultStringsTable, "Finished Overlaying Document"), double(overlayPages));
    run.watchFailures(outcome.failures);
    run.setActionName(plat::tr(plat::kDefaultStringsTable, "Overlay document"));
    // Undoing and redoing the step redraw the overlaid pages at both ends.
    // Registered with the first object placed: a run cancelled before it
    // leaves no step to undo and the document unchanged.
    QList<std::weak_ptr<VRL_PDFPage>> targets;
    VRL_LongRun::onMain([&] {
        for (qint64 i = 0; i < std::min<qint64>(overlayPages, document.countOfPages()); ++i)
            targets << document.objectInPagesAtIndex(i);
    });
    for (qint64 i = 0; i < overlayPages; ++i) {
        if (run.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const auto source = overlay.pageAtIndex(i);
        if (!source)
            break;
        // The object copies the page here, off the main thread; it is bound
        // to its page when it is added there. It lies as its file shows the
        // page: turned by the page's rotation (the object draws the page's
        // content unturned), the turned page's lower left corner at the
        // origin, unscaled.
        const QSizeF size = source->boundsForBox(plat::PDFDisplayBox::Media).size();
        const QSizeF shown = source->rotation() % 180 == 0 ? size : size.transposed();
        const auto object = VRL_PDFPageShape::createAsShown(
            nullptr, QPointF(shown.width() / 2, shown.height() / 2), *source);
        bool placed = false;
        VRL_LongRun::onMain([&] {
            const auto target = document.objectInPagesAtIndex(i);
            if (!target)
                return;
            document.progress()->incrementProgressBy(1);
            if (outcome.objectsAdded == 0)
                undoableRefreshPages(document, targets);
            document.undoableAddShape(object, target, false);
            redrawPage(document, *target);
            placed = true;
        });
        if (!placed)
            break;
        ++outcome.objectsAdded;
    }
    VRL_LongRun::onMain([&] {
        if (outcome.objectsAdded > 0)
            undoableRefreshPages(document, targets);
        document.layoutDocumentView();
    });
    return outcome;
}

} // namespace VRL_DocumentImports
