/*
 * Goes from a document to the first of its document windows that is loaded, and on to that
 * window's PDF view, answering null as soon as a step finds nothing.
 */
#include "canvas/DocumentCanvas.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

DocumentWindowController* VRL_loadedDocumentWindow(const plat::Document* document)
{
    if (!document)
        return nullptr;
    // The cast passes over window controllers of other kinds.
    for (plat::WindowController* wc : document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && window->isWindowLoaded())
            return window;
    return nullptr;
}

VRL_PDFView* VRL_documentCanvas(const PDFVarnelDocument* document)
{
    DocumentWindowController* window = VRL_loadedDocumentWindow(document);
    return window ? qobject_cast<VRL_PDFView*>(window->pdfView()) : nullptr;
}
