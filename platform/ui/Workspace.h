// Desktop services: opening web pages, mail addresses, files and other
// locations with the user's applications. Addresses other than http, https
// and mailto (files, folders, other schemes) are opened only after the user
// has agreed, because they often come from documents and may start programs.
// The desktop itself sits behind a replaceable service (tests record).
#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace plat {

class WorkspaceService
{
public:
    virtual ~WorkspaceService() = default;
    // Hands url to the desktop; false when it could not.
    virtual bool openUrl(const QUrl& url) = 0;
    // Hands url to the desktop and calls done once with whether it opened,
    // at once or when the desktop has answered. By default openUrl's answer.
    virtual void openUrlReporting(const QUrl& url, std::function<void(bool)> done) { done(openUrl(url)); }
};

// The real desktop. With the desktop's opener (xdg-open) its exit status
// tells whether the location opened: starting it is not enough, as it fails
// when no application takes the address. An opener still running after a
// few seconds (it may wait for the application it started) counts as done.
// Without one, QDesktopServices.
class DesktopWorkspaceService : public WorkspaceService
{
public:
    bool openUrl(const QUrl& url) override;
    void openUrlReporting(const QUrl& url, std::function<void(bool)> done) override;
    // How long the opener may run before it counts as having opened the
    // location (3 s).
    static void setOpenerPatience(int ms);
};

class Workspace : public QObject
{
    Q_OBJECT
public:
    static Workspace* shared();

    void setService(std::shared_ptr<WorkspaceService> service);
    std::shared_ptr<WorkspaceService> service() const { return m_service; }

    // Asks the user whether to open url and calls answer once with the reply.
    using Confirmer = std::function<void(const QUrl& url, QWidget* window, std::function<void(bool)> answer)>;
    // Replaces the question (null restores the alert: a sheet on window, or
    // application-modal without one).
    void setConfirmer(Confirmer confirmer);

    // http and https with a host, and mailto.
    static bool opensWithoutAsking(const QUrl& url);

    // Opens url. done (optional) runs once with whether it opened: at once
    // for refused addresses (empty, invalid or relative), when the desktop
    // has answered for web and mail addresses, after the user's answer and
    // the desktop's for the others.
    void openUrl(const QUrl& url, QWidget* window = nullptr, std::function<void(bool)> done = {});
    // Opens an existing file or folder with its application (after asking).
    void openFile(const QString& path, QWidget* window = nullptr, std::function<void(bool)> done = {});
    // Shows the folder that holds path in the file manager (after asking).
    void revealInFileManager(
        const QString& path, QWidget* window = nullptr, std::function<void(bool)> done = {});

signals:
    // A location was handed to the desktop.
    void opened(const QUrl& url);
    // A location was refused as unusable or declined by the user.
    void refused(const QUrl& url);

private:
    Workspace();
    void ask(const QUrl& url, QWidget* window, std::function<void(bool)> done);
    void handOver(const QUrl& url, const std::function<void(bool)>& done);

    std::shared_ptr<WorkspaceService> m_service;
    Confirmer m_confirmer;
};

} // namespace plat
