/*
 * Default answers for opening files and quitting, both handed to the shared DocumentController;
 * the quit reply is passed on, so the controller decides when it runs.
 */
#include "platform/ui/ApplicationDelegate.h"

#include "platform/ui/DocumentController.h"

#include <QFileInfo>
#include <QUrl>

namespace plat {

bool ApplicationDelegate::applicationOpenFile(const QString& path)
{
    return DocumentController::shared()->openDocument(
               QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), true)
        != nullptr;
}

void ApplicationDelegate::applicationShouldTerminate(std::function<void(bool)> reply)
{
    DocumentController::shared()->closeAllDocuments(std::move(reply));
}

} // namespace plat
