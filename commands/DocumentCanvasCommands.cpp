#include "commands/DocumentCanvasCommands.h"

#include "document/PDFVarnelDocument.h"

#include "platform/ui/DocumentController.h"

VRL_DocumentCanvasCommands::VRL_DocumentCanvasCommands(PDFVarnelDocument* document)
    : QObject(document)
    , m_document(document)
{
    setObjectName(QStringLiteral("VRL_DocumentCanvasCommands"));
    VRL_CanvasCommands::install(document, this);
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

// ---- creation tools, drawing objects, annotations, form fields and links
