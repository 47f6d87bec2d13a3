#include "commands/DocumentImports.h"
#include "commands/ImportRun.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "shapes/PDFPageShape.h"

namespace VRL_DocumentImports {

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
    ImportRun run(document, plat::tr(plat::kDefaultStringsTable, "Overlaying Document"),
        plat::tr(plat::kDefaultStringsTable, "Finished Overlaying Document"), double(overlayPages));
    run.setActionName(plat::tr(plat::kDefaultStringsTable, "Overlay document"));
    // Undoing and redoing the step redraw the canvas at both ends.
    onMain([&] { document.undoableRedrawPDFView(); });
    for (qint64 i = 0; i < overlayPages; ++i) {
        if (run.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const auto source = overlay.pageAtIndex(i);
        if (!source)
            break;
        // The object copies the page here, off the main thread; it is bound
        // to its page when it is added there.
        const QRectF bounds(QPointF(0, 0), source->boundsForBox(plat::PDFDisplayBox::Media).size());
        const auto object = VRL_PDFPageShape::create(nullptr, bounds, *source);
        object->setRotationToValue(-double(source->rotation()));
        bool placed = false;
        onMain([&] {
            const auto target = document.objectInPagesAtIndex(i);
            if (!target)
                return;
            document.progress()->incrementProgressBy(1);
            document.undoableAddShape(object, target, false);
            placed = true;
        });
        if (!placed)
            break;
        ++outcome.objectsAdded;
    }
    onMain([&] {
        document.undoableRedrawPDFView();
        document.layoutDocumentView();
    });
    return outcome;
}

} // namespace VRL_DocumentImports
