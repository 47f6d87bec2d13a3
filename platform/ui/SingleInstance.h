// One running instance per user and display: a later start on the same display
// hands its files to the running instance over a local socket and exits; a
// start on another display (another X server or Wayland compositor of the same
// user) runs on its own, so its windows appear where the user is.
//
// The socket lives in a private folder of the user (mode 0700, owned by the
// user, not a symbolic link): $XDG_RUNTIME_DIR/pdf-varnel, or a folder named
// after the user id in the temporary folder when there is no runtime folder. A
// folder that fails these checks is not used; the program then runs on its own.
// The receiving side also checks that the peer runs as the same user, and
// bounds what it reads.
#pragma once

#include <QObject>
#include <QStringList>

class QLockFile;
class QSocketNotifier;

namespace plat {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder holding the socket (tests use their own).
    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
    QString socketPath() const;
    static QString defaultFolder();

    // The display this process shows its windows on, as a file-name part: the
    // Wayland socket on Wayland, else the X display without its screen number
    // (":0.1" is ":0"), else the platform's name. Set by the application from
    // its platform; tests set their own.
    void setDisplayKey(const QString& key) { m_displayKey = key; }
    QString displayKey() const { return m_displayKey; }
    static QString displayKeyFor(
        const QString& platformName, const QString& x11Display, const QString& waylandDisplay);
    static QString currentDisplayKey();

    // Makes the folder when missing; true when it is private to this user.
    static bool ensurePrivateFolder(const QString& path, QString* why = nullptr);

    // Hands the paths to a running instance; true when it took them.
    bool sendToRunningInstance(const QStringList& paths, int timeoutMs = 3000);
    // Becomes the running instance; false when another one runs or the folder
    // is not safe.
    bool listen();
    bool isListening() const;

    // Limits of one hand-over.
    static constexpr int kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxPaths = 10000;

    static QByteArray encode(const QStringList& paths);
    // Empty with ok=false for anything malformed or over the limits.
    static QStringList decode(const QByteArray& bytes, bool* ok);

signals:
    void filesReceived(const QStringList& paths);

private:
    class Connection;
    void acceptConnection();
    void readFrom(Connection* connection);
    bool bindSocket();
    void closeSocket();

    QString m_folder;
    QString m_displayKey;
    int m_socket = -1; // the listening socket
    QSocketNotifier* m_notifier = nullptr;
    QLockFile* m_lock = nullptr;
};

} // namespace plat
