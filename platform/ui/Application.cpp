#include "platform/ui/Application.h"

#include "platform/base/Beep.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace plat {

namespace {
QPointer<Application>& instanceRef()
{
    static QPointer<Application> app;
    return app;
}
} // namespace

Application::Application(QObject* parent)
    : QObject(parent)
{
    if (!instanceRef())
        instanceRef() = this;
}

Application::~Application()
{
    if (instanceRef() == this)
        instanceRef() = nullptr;
}

Application* Application::instance()
{
    return instanceRef();
}

void Application::setDelegate(ApplicationDelegate* delegate)
{
    delegate_ = delegate;
    ResponderChain::setApplicationDelegate(delegate);
    if (delegate)
        ResponderChain::setNextResponder(delegate, this);
}

QStringList Application::filesFromArguments(const QStringList& arguments)
{
    QStringList files;
    bool onlyFiles = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a.isEmpty())
            continue;
        if (!onlyFiles && a == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && a.startsWith('-'))
            continue;
        QString path = a;
        if (a.startsWith(QLatin1String("file:"))) {
            const QUrl url(a);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (a.contains(QLatin1String("://"))) {
            continue;
        }
        files.append(QFileInfo(path).absoluteFilePath());
    }
    return files;
}

bool Application::launch(const QStringList& arguments)
{
    const QStringList files = filesFromArguments(arguments);
    if (singleInstance_) {
        delete instance_;
        instance_ = new SingleInstance(this);
        if (!instanceFolder_.isEmpty())
            instance_->setFolder(instanceFolder_);
        if (instance_->sendToRunningInstance(files))
            return false;
        if (!instance_->listen()) {
            // Another start won the race: hand the files to it.
            if (instance_->sendToRunningInstance(files))
                return false;
        }
        connect(instance_, &SingleInstance::filesReceived, this, &Application::receiveFiles);
    }

    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Beep::setHandler([] { QApplication::beep(); });
        ModifierKeys::installCapsLockReader();
    }
    (void)DocumentController::shared();

    if (delegate_)
        delegate_->applicationWillFinishLaunching();
    for (const QString& f : files) {
        if (delegate_)
            delegate_->applicationOpenFile(f);
        else
            ApplicationDelegate().applicationOpenFile(f);
    }
    if (delegate_)
        delegate_->applicationDidFinishLaunching();
    launched_ = true;
    emit didFinishLaunching();

    if (files.isEmpty() && (!delegate_ || delegate_->applicationShouldOpenUntitledFile()))
        DocumentController::shared()->newDocument();

    const QStringList queued = std::exchange(pending_, {});
    if (!queued.isEmpty())
        openFiles(queued);
    return true;
}

void Application::openFiles(const QStringList& paths)
{
    if (!launched_) {
        pending_ += paths;
        return;
    }
    for (const QString& p : paths) {
        if (delegate_)
            delegate_->applicationOpenFile(p);
        else
            ApplicationDelegate().applicationOpenFile(p);
    }
}

void Application::receiveFiles(const QStringList& paths)
{
    openFiles(paths);
    if (!launched_)
        return;
    // A start without files brings the program forward.
    QWidget* window = DocumentController::shared()->mainWindow();
    if (!window)
        window = QApplication::activeWindow();
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    } else if (paths.isEmpty() && (!delegate_ || delegate_->applicationShouldOpenUntitledFile())) {
        DocumentController::shared()->newDocument();
    }
}

void Application::terminate(QObject*)
{
    if (terminating_)
        return;
    terminating_ = true;
    auto finish = [this](bool ok) {
        terminating_ = false;
        if (!ok)
            return;
        if (delegate_)
            delegate_->applicationWillTerminate();
        emit willTerminate();
        QCoreApplication::quit();
    };
    if (delegate_)
        delegate_->applicationShouldTerminate(finish);
    else
        ApplicationDelegate().applicationShouldTerminate(finish);
}

} // namespace plat
