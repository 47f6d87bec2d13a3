/*
 * Each lookup climbs from the annotation or page to its undo manager, canvas host or document. A
 * step that finds nothing ends it with a null result, a scale of 0 or no action, so callers need
 * no checks of their own beforehand.
 */
#include "model/AnnotationOwner.h"

#include "model/DocumentDelegate.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"

#include <cmath>

plat::UndoManager* VRL_undoManagerForAnnotation(const plat::PDFAnnotation& annotation)
{
    return VRL_undoManager(&annotation);
}

plat::UndoManager* VRL_undoManagerForDocument(const plat::PDFDocument* document)
{
    return VRL_undoManager(document);
}

double VRL_canvasScaleFactorForPage(const plat::PDFPage* page)
{
    VRL_CanvasHost* c = VRL_canvasHost(page);
    // The 0 means no canvas; put it through VRL_usableScale before dividing by it.
    if (!c || !c->hasPreviewCanvas())
        return 0.0;
    return c->canvasScaleFactor();
}

double VRL_canvasScaleFactorForAnnotation(const plat::PDFAnnotation& annotation)
{
    const auto page = annotation.page();
    return VRL_canvasScaleFactorForPage(page.get());
}

void VRL_markDocumentDirtyForAnnotation(const plat::PDFAnnotation& annotation)
{
    const auto page = annotation.page();
    if (!page)
        return;
    if (auto* doc = dynamic_cast<VRL_PDFDocument*>(page->document()))
        doc->setDirty(true);
}

void VRL_refreshLayoutsForAnnotation(const plat::PDFAnnotation& annotation)
{
    if (VRL_CanvasHost* c = VRL_canvasHost(&annotation))
        c->refreshLayouts();
}

double VRL_usableScale(double scale)
{
    // Infinity passes the > 0 test, so isfinite has to reject it.
    return (std::isfinite(scale) && scale > 0) ? scale : 1.0;
}
