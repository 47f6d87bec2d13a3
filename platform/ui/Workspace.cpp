#include "platform/ui/Workspace.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

namespace plat {

bool DesktopWorkspaceService::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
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
    m_service = service ? std::move(service) : std::make_shared<DesktopWorkspaceService>();
}

void Workspace::setConfirmer(Confirmer confirmer)
{
    m_confirmer = std::move(confirmer);
}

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
    ask(QUrl::fromLocalFile(info.absolutePath()), window, std::move(done));
}

void Workspace::ask(const QUrl& url, QWidget* window, std::function<void(bool)> done)
{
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
    alert->beginSheet(window, [answer, openCode](int code) { answer(code == openCode); });
}

void Workspace::handOver(const QUrl& url, const std::function<void(bool)>& done)
{
    const bool ok = m_service && m_service->openUrl(url);
    if (ok)
        emit opened(url);
    if (done)
        done(ok);
}

} // namespace plat
