/*
 * Opens addresses, files and folders with the user's applications and reports the outcome. Public
 * calls first refuse unusable input, then go straight to handOver for web and mail addresses or
 * through ask, which needs a yes from the confirmer or an alert. handOver passes the URL to the
 * current service, whose result comes back through done, at once or later. The desktop service
 * prefers xdg-open, run as a child process, and falls back to QDesktopServices.
 */
#include "platform/ui/Workspace.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

namespace plat {

namespace {
// Read each time an opener is launched, so a change affects later launches and not timers already
// running.
int g_openerPatienceMs = 3000;
} // namespace

bool DesktopWorkspaceService::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopWorkspaceService::setOpenerPatience(int ms)
{
    g_openerPatienceMs = ms;
}

void DesktopWorkspaceService::openUrlReporting(const QUrl& url, std::function<void(bool)> done)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        done(openUrl(url));
        return;
    }
    // The process lives until it ends; its answer is given once.
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    // A local file goes as a plain path, so an encoded /tmp/a%20b.txt is passed as "/tmp/a b.txt";
    // other URLs stay percent-encoded.
    process->setArguments({ url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded()) });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The exit, error and timeout handlers share this one function. The first to answer empties it
    // before calling it: after a timeout at 3000 ms has given true, an exit with code 3 at 5
    // seconds finds it empty and reports nothing.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto give = [answer](bool opened) {
        if (*answer)
            std::exchange(*answer, {})(opened);
    };
    QObject::connect(
        process, &QProcess::finished, process, [process, give](int code, QProcess::ExitStatus status) {
            give(status == QProcess::NormalExit && code == 0);
            process->deleteLater();
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, give](QProcess::ProcessError error) {
            // Other errors, such as a crash, are followed by finished, which answers and cleans
            // up. A process that never started sends no finished, so both happen here.
            if (error != QProcess::FailedToStart)
                return;
            give(false);
            process->deleteLater();
        });
    // The timeout only answers; the opener keeps running. With the process as context, the timer
    // is dropped once the process object is deleted.
    QTimer::singleShot(g_openerPatienceMs, process, [give] { give(true); });
    process->start();
}

Workspace* Workspace::shared()
{
    static Workspace* w = new Workspace;
    return w;
}

Workspace::Workspace()
    : QObject(qApp)
    , m_service(std::make_shared<DesktopWorkspaceService>())
{
}

void Workspace::setService(std::shared_ptr<WorkspaceService> service)
{
    // Null brings back the real desktop, so a service is always set.
    m_service = service ? std::move(service) : std::make_shared<DesktopWorkspaceService>();
}

void Workspace::setConfirmer(Confirmer confirmer)
{
    m_confirmer = std::move(confirmer);
}

// False means that the user must be asked, not that the URL is refused: a mailto without a
// recipient, or http without a host, still reaches ask.
bool Workspace::opensWithoutAsking(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

void Workspace::openUrl(const QUrl& url, QWidget* window, std::function<void(bool)> done)
{
    // A URL without a scheme, such as "docs/a.html", counts as relative and is refused.
    if (url.isEmpty() || !url.isValid() || url.isRelative()) {
        emit refused(url);
        if (done)
            done(false);
        return;
    }
    if (opensWithoutAsking(url)) {
        handOver(url, done);
        return;
    }
    ask(url, window, std::move(done));
}

void Workspace::openFile(const QString& path, QWidget* window, std::function<void(bool)> done)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        const QUrl url = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
        emit refused(url);
        if (done)
            done(false);
        return;
    }
    // A relative path is resolved against the current directory, so the question shows the full
    // location.
    ask(QUrl::fromLocalFile(info.absoluteFilePath()), window, std::move(done));
}

void Workspace::revealInFileManager(const QString& path, QWidget* window, std::function<void(bool)> done)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        emit refused(QUrl::fromLocalFile(path));
        if (done)
            done(false);
        return;
    }
    // The parent folder is opened, not the item: /tmp/report.pdf gives /tmp, and so does the
    // folder /tmp/work.
    ask(QUrl::fromLocalFile(info.absolutePath()), window, std::move(done));
}

void Workspace::ask(const QUrl& url, QWidget* window, std::function<void(bool)> done)
{
    // Holds its own copies of url and done, because the reply may come after ask has returned.
    auto answer = [this, url, done = std::move(done)](bool yes) {
        if (yes) {
            handOver(url, done);
        } else {
            emit refused(url);
            if (done)
                done(false);
        }
    };
    if (m_confirmer) {
        m_confirmer(url, window, answer);
        return;
    }
    auto* alert = new Alert;
    alert->setTitle(QGuiApplication::applicationDisplayName());
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    alert->setMessageText(QCoreApplication::translate("Workspace", "Open “%1”?").arg(shown));
    alert->setInformativeText(QCoreApplication::translate("Workspace",
        "This opens it with another application. Open it only if you trust where it comes from."));
    const int openCode = alert->addButton(QCoreApplication::translate("Workspace", "Open"));
    alert->addButton(Alert::localizedCancel());
    // Any result other than the Open button's code counts as a no.
    alert->beginSheet(window, [answer, openCode](int code) { answer(code == openCode); });
}

void Workspace::handOver(const QUrl& url, const std::function<void(bool)>& done)
{
    if (!m_service) {
        if (done)
            done(false);
        return;
    }
    QPointer<Workspace> self(this);
    // If the workspace is gone by the time the service answers, the signal is skipped but done
    // still runs. A failure is told through done alone, without the refused signal.
    m_service->openUrlReporting(url, [self, url, done](bool ok) {
        if (ok && self)
            emit self->opened(url);
        if (done)
            done(ok);
    });
}

} // namespace plat
