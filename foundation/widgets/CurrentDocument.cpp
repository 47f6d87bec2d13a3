// Utilities::currentDocument() asks the kit's document controller, so it is
// built with the widget half of the foundation: code that calls it links
// varnel_foundation_widgets.
#include "foundation/Utilities.h"

#include "platform/ui/DocumentController.h"

#include <QCoreApplication>
#include <QThread>

plat::Document* Utilities::currentDocument()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    const plat::DocumentController* controller = plat::DocumentController::sharedIfAny();
    return controller ? controller->currentDocument() : nullptr;
}
