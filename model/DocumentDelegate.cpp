/*
 * Finds the roles of the document that owns a page or annotation by walking from annotation to
 * page to document to delegate. A missing link anywhere gives nullptr, so callers test only the
 * final result.
 */
#include "model/DocumentDelegate.h"

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"

VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFDocument* document)
{
    // The cast also gives nullptr for a document without a delegate and for one whose delegate is
    // of another class.
    return document ? dynamic_cast<VRL_DocumentDelegate*>(document->delegate()) : nullptr;
}

VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFPage* page)
{
    return page ? VRL_documentDelegate(page->document()) : nullptr;
}

VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFAnnotation* annotation)
{
    if (!annotation)
        return nullptr;
    // Held in a local so the page lives through the lookup; an annotation on no page passes a null
    // pointer on to the page overload.
    const std::shared_ptr<plat::PDFPage> page = annotation->page();
    return VRL_documentDelegate(page.get());
}

namespace {
// Shared last step of the three VRL_undoManager overloads; it accepts a null delegate and a
// delegate without an undo host.
plat::UndoManager* undoManagerOf(const VRL_DocumentDelegate* d)
{
    VRL_UndoHost* host = d ? d->undoHost() : nullptr;
    return host ? host->undoManager() : nullptr;
}
} // namespace

VRL_CanvasHost* VRL_canvasHost(const plat::PDFPage* page)
{
    const VRL_DocumentDelegate* d = VRL_documentDelegate(page);
    return d ? d->canvasHost() : nullptr;
}

VRL_CanvasHost* VRL_canvasHost(const plat::PDFAnnotation* annotation)
{
    const VRL_DocumentDelegate* d = VRL_documentDelegate(annotation);
    return d ? d->canvasHost() : nullptr;
}

const VRL_DrawingSettingsSource* VRL_drawingSettingsSource(const plat::PDFPage* page)
{
    const VRL_DocumentDelegate* d = VRL_documentDelegate(page);
    return d ? d->drawingSettingsSource() : nullptr;
}

plat::UndoManager* VRL_undoManager(const plat::PDFDocument* document)
{
    return undoManagerOf(VRL_documentDelegate(document));
}

plat::UndoManager* VRL_undoManager(const plat::PDFPage* page)
{
    return undoManagerOf(VRL_documentDelegate(page));
}

plat::UndoManager* VRL_undoManager(const plat::PDFAnnotation* annotation)
{
    return undoManagerOf(VRL_documentDelegate(annotation));
}
