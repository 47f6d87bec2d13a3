#include "commands/DocumentCanvasCommands.h"

#include "canvas/VRL_PDFView.h"
#include "commands/TextMarkup.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"

#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"

VRL_DocumentCanvasCommands::VRL_DocumentCanvasCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    setObjectName(QStringLiteral("VRL_DocumentCanvasCommands"));
    VRL_CanvasCommands::install(document, this);
    static const char* const markupCommands[]
        = { "addHighlightMarkup", "addUnderlineMarkup", "addStrikeThroughMarkup" };
    for (int type = 0; type < 3; ++type)
        plat::ResponderChain::registerHandler(document, QString::fromLatin1(markupCommands[type]),
            [this, type](QObject*) { annotationMarkupSelectedForType(type); });
}

VRL_DocumentCanvasCommands* VRL_DocumentCanvasCommands::install(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    if (auto* existing = document->findChild<VRL_DocumentCanvasCommands*>(
            QStringLiteral("VRL_DocumentCanvasCommands"), Qt::FindDirectChildrenOnly))
        return existing;
    return new VRL_DocumentCanvasCommands(document);
}

void VRL_DocumentCanvasCommands::installForEveryDocument()
{
    plat::DocumentController* controller = plat::DocumentController::shared();
    for (plat::Document* d : controller->documents())
        install(qobject_cast<PDFVarnelDocument*>(d));
    QObject::connect(controller, &plat::DocumentController::documentAdded, controller,
        [](plat::Document* d) { install(qobject_cast<PDFVarnelDocument*>(d)); });
}

// ---- text mark-up

bool VRL_DocumentCanvasCommands::markupSelectionWithType(VRL_PDFView& canvas, int type)
{
    return m_document && VRL_markupSelectionWithType(*m_document, canvas, type);
}

void VRL_DocumentCanvasCommands::annotationMarkupSelectedForType(int type)
{
    if (!m_document)
        return;
    VRL_PDFView* canvas = nullptr;
    for (plat::WindowController* wc : m_document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc); window && !canvas)
            canvas = qobject_cast<VRL_PDFView*>(window->pdfView());
    VRL_annotationMarkupSelectedForType(*m_document, canvas, type);
}

// ---- creation tools, drawing objects, annotations, form fields and links
