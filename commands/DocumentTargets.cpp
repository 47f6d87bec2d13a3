/*
 * Open documents are reached by a loop over the shared controller's list, later ones by a
 * connection to its signal.
 */
#include "commands/DocumentTargets.h"

#include "canvas/DocumentCanvas.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "platform/ui/DocumentController.h"

namespace VRL_DocumentTargets {

void installIntoEveryDocument(std::function<void(PDFVarnelDocument*)> install)
{
    plat::DocumentController* controller = plat::DocumentController::shared();
    // The cast gives null for a document of another class, here and in the connection, so install
    // has to accept null.
    for (plat::Document* d : controller->documents())
        install(qobject_cast<PDFVarnelDocument*>(d));
    QObject::connect(controller, &plat::DocumentController::documentAdded, controller,
        [install](plat::Document* d) { install(qobject_cast<PDFVarnelDocument*>(d)); });
}

DocumentWindowController* windowControllerOf(const PDFVarnelDocument& document)
{
    return VRL_loadedDocumentWindow(&document);
}

} // namespace VRL_DocumentTargets
