/*
 * Runs the launch sequence, the hand-over of files between instances, and quitting. launch() first
 * offers its files to a running instance and touches the delegate and the documents only when it
 * stays alive itself. Files go to the delegate, or to a temporary ApplicationDelegate with the
 * default behaviour when none is set. Those arriving through openFiles() before m_launched is set
 * wait in m_pending until the end of launch().
 */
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
    // The first Application keeps this place; another one made while it lives does not replace it.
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
    m_delegate = delegate;
    ResponderChain::setApplicationDelegate(delegate);
    // Places this object after the delegate, so a command the delegate lacks can still reach
    // terminate().
    if (delegate)
        ResponderChain::setNextResponder(delegate, this);
}

QStringList Application::filesFromArguments(const QStringList& arguments)
{
    QStringList files;
    bool onlyFiles = false;
    // Index 0 is the program's name. For "app -x a.txt -- -b.txt" the result is the absolute paths
    // of a.txt and -b.txt.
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
    if (m_singleInstance) {
        delete m_instance;
        m_instance = new SingleInstance(this);
        if (!m_instanceFolder.isEmpty())
            m_instance->setFolder(m_instanceFolder);
        // Called even without files, since an empty list asks the running instance to come
        // forward.
        if (m_instance->sendToRunningInstance(files))
            return false;
        if (!m_instance->listen()) {
            // Another start won the race: hand the files to it.
            if (m_instance->sendToRunningInstance(files))
                return false;
        }
        connect(m_instance, &SingleInstance::filesReceived, this, &Application::receiveFiles);
    }

    // The beep and the Caps Lock reader are set up only under a QApplication, not under a plain
    // QCoreApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Beep::setHandler([] { QApplication::beep(); });
        ModifierKeys::installCapsLockReader();
    }
    (void)DocumentController::shared();

    if (m_delegate)
        m_delegate->applicationWillFinishLaunching();
    for (const QString& f : files) {
        if (m_delegate)
            m_delegate->applicationOpenFile(f);
        else
            ApplicationDelegate().applicationOpenFile(f);
    }
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching();
    // Set before the signal, so a slot that calls openFiles() opens its files at once instead of
    // queueing them.
    m_launched = true;
    emit didFinishLaunching();

    if (files.isEmpty() && (!m_delegate || m_delegate->applicationShouldOpenUntitledFile()))
        DocumentController::shared()->newDocument();

    const QStringList queued = std::exchange(m_pending, {});
    if (!queued.isEmpty())
        openFiles(queued);
    return true;
}

void Application::openFiles(const QStringList& paths)
{
    if (!m_launched) {
        m_pending += paths;
        return;
    }
    for (const QString& p : paths) {
        if (m_delegate)
            m_delegate->applicationOpenFile(p);
        else
            ApplicationDelegate().applicationOpenFile(p);
    }
}

void Application::receiveFiles(const QStringList& paths)
{
    openFiles(paths);
    // While launching, the files are only queued and no window is raised.
    if (!m_launched)
        return;
    // A start without files brings the program forward.
    QWidget* window = DocumentController::shared()->mainWindow();
    if (!window)
        window = QApplication::activeWindow();
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    } else if (paths.isEmpty() && (!m_delegate || m_delegate->applicationShouldOpenUntitledFile())) {
        DocumentController::shared()->newDocument();
    }
}

void Application::terminate(QObject*)
{
    // A second Quit is ignored while the first awaits its reply. The delegate must therefore also
    // reply when it refuses, or m_terminating stays set and later Quit commands do nothing.
    if (m_terminating)
        return;
    m_terminating = true;
    auto finish = [this](bool ok) {
        m_terminating = false;
        if (!ok)
            return;
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        emit willTerminate();
        QCoreApplication::quit();
    };
    if (m_delegate)
        m_delegate->applicationShouldTerminate(finish);
    else
        ApplicationDelegate().applicationShouldTerminate(finish);
}

} // namespace plat
