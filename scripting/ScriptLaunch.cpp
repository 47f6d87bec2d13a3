#include "scripting/ScriptLaunch.h"

#include "scripting/ScriptClient.h"
#include "scripting/ScriptService.h"
#include "scripting/module/ScriptingModule.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"

#include "platform/base/ProgramModule.h"
#include "platform/base/SharedLibrary.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <memory>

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
int report(const VRL_ScriptResult& r)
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

QString moduleFileName()
{
    return QStringLiteral("pdf-varnel-scripting.so");
}

QStringList moduleFolders()
{
    return plat::programModuleFolders();
}

namespace {

using InterruptFunction = decltype(&varnel_scripting_interrupt);

// The module's interrupt once it is open: read on the thread that watches a
// script's sender while the main thread runs the script.
std::atomic<InterruptFunction> g_interrupt { nullptr };

struct Module
{
    decltype(&varnel_scripting_run) run = nullptr;
    decltype(&varnel_scripting_interrupt) interrupt = nullptr;
    QString error;
    std::unique_ptr<plat::SharedLibrary> library;
};

// The scripting module, opened at the first call (main thread); a loaded
// module stays loaded.
Module& module()
{
    static Module module;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QStringList folders = moduleFolders();
        const QString path = plat::findProgramModule(moduleFileName(), folders);
        if (path.isEmpty()) {
            module.error = QStringLiteral(
                "Scripts cannot be run: the scripting module %1 is not installed (looked in %2).")
                               .arg(moduleFileName(), folders.join(QStringLiteral(", ")));
        } else {
            module.library = std::make_unique<plat::SharedLibrary>(path, QStringLiteral("Scripting"),
                std::initializer_list<plat::SharedLibrary::Function> {
                    plat::SharedLibrary::function("varnel_scripting_run", module.run),
                    plat::SharedLibrary::function("varnel_scripting_interrupt", module.interrupt) });
            // A module that fails to load leaves every function null.
            if (module.library->load())
                g_interrupt.store(module.interrupt);
            else
                module.error = module.library->errorString();
        }
    }
    return module;
}

} // namespace

VRL_ScriptResult run(const QString& source, const QString& fileName)
{
    const Module& m = module();
    VRL_ScriptResult result;
    if (!m.run) {
        result.errorNumber = kModuleMissing;
        result.errorMessage = m.error;
        return result;
    }
    m.run(source, fileName, &result);
    return result;
}

void interrupt(bool stop)
{
    // Only a script that runs can be stopped: nothing before the module opens.
    if (const InterruptFunction f = g_interrupt.load())
        f(stop);
}

void installService()
{
    auto* service = new VRL_ScriptService(run, interrupt, QCoreApplication::instance());
    QString reason;
    if (!service->registerOnSessionBus(&reason))
        qInfo("Scripts from other programs are not accepted: %s", qPrintable(reason));
}

void runAfterLaunch(const QString& scriptPath)
{
    QString source;
    if (!readScript(scriptPath, &source))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [source, scriptPath] {
        // Scripts sent over the bus meanwhile find the program busy.
        if (!VRL_ScriptService::beginScript()) {
            report({ false, {}, VRL_ScriptService::kBusy, QString::fromLatin1(kVRL_ScriptBusyMessage) });
            return;
        }
        const VRL_ScriptResult result = run(source, scriptPath);
        VRL_ScriptService::endScript();
        report(result);
    });
}

int runInRunningProgram(const QString& scriptPath, const QStringList& files)
{
    QString source;
    if (!readScript(scriptPath, &source))
        return 2;
    return VRL_ScriptClient::send(QStringLiteral("pdf-varnel"), source, files);
}

int runWithoutWindows(const QString& scriptPath, const QStringList& files)
{
    QString source;
    if (!readScript(scriptPath, &source))
        return 2;
    auto* controller = plat::DocumentController::shared();
    // The user of a batch run stops it when it takes too long: no time limit
    // unless the environment sets one.
    QCoreApplication::instance()->setProperty(kVRL_ScriptTimeLimitProperty, 0);
    for (const QString& f : files) {
        const QUrl url = QUrl::fromUserInput(f, QDir::currentPath(), QUrl::AssumeLocalFile);
        bool failed = false;
        QString why;
        plat::Document* d
            = controller->openDocument(url, false, [&](plat::Document* doc, bool, const plat::Error& e) {
                  failed = !doc;
                  why = (e.localizedDescription + QLatin1Char(' ') + e.localizedFailureReason).trimmed();
              });
        // A file whose pages a password keeps shut would show a script no
        // pages at all: it is not opened either.
        const auto* pdf = qobject_cast<PDFVarnelDocument*>(d);
        if (!failed && pdf && pdf->sourcePDFDocument() && pdf->sourcePDFDocument()->isLocked()) {
            failed = true;
            why = QStringLiteral("the file is protected by a password, which a script cannot give.");
        }
        if (!d || failed) {
            std::fprintf(stderr, "pdf-varnel: cannot open %s%s%s\n", qPrintable(f), why.isEmpty() ? "" : ": ",
                qPrintable(why));
            for (plat::Document* open : controller->documents())
                open->close();
            return 2;
        }
    }
    const VRL_ScriptResult result = run(source, scriptPath);
    // The PDF library's messages about the files, each kind once with its
    // count, before the script's own result or error.
    plat::Engine::flushMessages();
    const int status = report(result);
    for (plat::Document* d : controller->documents())
        d->close();
    return status;
}

} // namespace VRL_ScriptLaunch
