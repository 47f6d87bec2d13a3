/*
 * Sets up the application object and guards event delivery. The constructor starts the font
 * reading and then runs load(), so the document types and the opener for dropped files are in
 * place when it returns. From then on notify() wraps each delivery, and what is thrown there goes
 * to reportException(), where isFilteredReason() decides how it is logged.
 */
#include "app/Application.h"

#include "foundation/FileContent.h"
#include "model/ClassSubstitution.h"
#include "model/VRL_PDFDocument.h"
#include "platform/base/Log.h"
#include "platform/ui/FontSystem.h"

#include <QFile>

#include <any>
#include <exception>
#include <memory>

VRL_Application::VRL_Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The first window's text needs the font configuration: read it meanwhile.
    plat::FontSystem::prepareInBackground();
    load();
}

void VRL_Application::load()
{
    VRL_installClassSubstitution();
    // Dropped files read as PDF documents of the program's type.
    TQSetPDFDocumentOpener([](const QString& path) -> std::any {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.read(1024).contains("%PDF-"))
            return {};
        file.close();
        // Declared as the base pointer on purpose: std::any_cast matches the exact stored type, so
        // an any holding a pointer to the derived class would not be recognised.
        std::shared_ptr<plat::PDFDocument> document = VRL_PDFDocument::fromFile(path);
        if (!document)
            return {};
        return document;
    });
}

bool VRL_Application::isFilteredReason(const QString& reason)
{
    static const QString reasons[] = {
        QStringLiteral("this method is supposed to only be invoked on top level items"),
        QStringLiteral("Constant is not finite!  That's illegal.  constant:-inf"),
        QStringLiteral("Constant is not finite!  That's illegal.  constant:nan"),
    };
    for (const QString& r : reasons)
        if (reason == r)
            return true;
    return false;
}

bool VRL_Application::reportException(const QString& reason, const QString& description)
{
    if (isFilteredReason(reason)) {
        plat::Log::info(description);
        return true;
    }
    plat::Log::critical(QStringLiteral("Uncaught exception: %1").arg(description));
    return false;
}

bool VRL_Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        reportException(reason, reason);
    } catch (...) {
        // The empty reason equals none of the filtered texts, so an unknown exception is logged as
        // critical.
        reportException(QString(), QStringLiteral("unknown exception"));
    }
    return false;
}
