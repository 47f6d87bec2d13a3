#include "scripting/ScriptLaunch.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptService.h"

#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace VRL_ScriptLaunch {

namespace {

bool readScript(const QString& path, QString* source)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pdf-varnel: cannot read the script %s: %s\n", qPrintable(path),
            qPrintable(file.errorString()));
        return false;
    }
    *source = QString::fromUtf8(file.readAll());
    return true;
}

// Prints the result or the error; the script's exit status.
int report(const VRL_ScriptEngine::Result& r)
{
    if (r.ok) {
        if (r.json != QLatin1String("null"))
            std::printf("%s\n", qPrintable(r.json));
        std::fflush(stdout);
        return 0;
    }
    std::fprintf(stderr, "error %d: %s\n", r.errorNumber, qPrintable(r.errorMessage));
    return 1;
}

} // namespace

VRL_ScriptEngine& sharedEngine()
{
    static auto* engine = new VRL_ScriptEngine(QCoreApplication::instance());
    return *engine;
}

void installService()
{
    auto* service = new VRL_ScriptService(&sharedEngine(), QCoreApplication::instance());
    QString reason;
    if (!service->registerOnSessionBus(&reason))
        qInfo("Scripts from other programs are not accepted: %s", qPrintable(reason));
}

void runAfterLaunch(const QString& scriptPath)
{
    QString source;
    if (!readScript(scriptPath, &source))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(),
        [source, scriptPath] { report(sharedEngine().run(source, scriptPath)); });
}

int runWithoutWindows(const QString& scriptPath, const QStringList& files)
{
    QString source;
    if (!readScript(scriptPath, &source))
        return 2;
    auto* controller = plat::DocumentController::shared();
    for (const QString& f : files) {
        const QUrl url = QUrl::fromUserInput(f, QDir::currentPath(), QUrl::AssumeLocalFile);
        bool failed = false;
        QString why;
        plat::Document* d
            = controller->openDocument(url, false, [&](plat::Document* doc, bool, const plat::Error& e) {
                  failed = !doc;
                  why = (e.localizedDescription + QLatin1Char(' ') + e.localizedFailureReason).trimmed();
              });
        if (!d || failed) {
            std::fprintf(stderr, "pdf-varnel: cannot open %s%s%s\n", qPrintable(f), why.isEmpty() ? "" : ": ",
                qPrintable(why));
            return 2;
        }
    }
    const int status = report(sharedEngine().run(source, scriptPath));
    for (plat::Document* d : controller->documents())
        d->close();
    return status;
}

} // namespace VRL_ScriptLaunch
