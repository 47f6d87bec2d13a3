#include "app/Application.h"

#include "model/ClassSubstitution.h"
#include "platform/base/Log.h"

#include <exception>

VRL_Application::VRL_Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    load();
}

void VRL_Application::load()
{
    VRL_installClassSubstitution();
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
        reportException(QString(), QStringLiteral("unknown exception"));
    }
    return false;
}
