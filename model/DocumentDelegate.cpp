#include "model/DocumentDelegate.h"

#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"

VRL_DocumentDelegate* VRL_documentDelegate(const plat::PDFDocument* document)
{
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
    const std::shared_ptr<plat::PDFPage> page = annotation->page();
    return VRL_documentDelegate(page.get());
}

plat::UndoManager* VRL_undoManager(const plat::PDFDocument* document)
{
    VRL_DocumentDelegate* d = VRL_documentDelegate(document);
    return d ? d->undoManager() : nullptr;
}

plat::UndoManager* VRL_undoManager(const plat::PDFPage* page)
{
    VRL_DocumentDelegate* d = VRL_documentDelegate(page);
    return d ? d->undoManager() : nullptr;
}

plat::UndoManager* VRL_undoManager(const plat::PDFAnnotation* annotation)
{
    VRL_DocumentDelegate* d = VRL_documentDelegate(annotation);
    return d ? d->undoManager() : nullptr;
}
