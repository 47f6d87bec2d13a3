#include "platform/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace plat {

namespace {

const QByteArray kMagic = QByteArrayLiteral("PDF-VARNEL-OPEN 1\n");
const QByteArray kReply = QByteArrayLiteral("OK\n");

bool peerIsSameUser(qintptr fd)
{
    struct ucred cred
    {
    };
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    return cred.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_folder(defaultFolder())
    , m_displayKey(currentDisplayKey())
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    delete m_lock;
}

QString SingleInstance::defaultFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime)))
        return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("pdf-varnel"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("pdf-varnel-%1").arg(::geteuid()));
}

QString SingleInstance::displayKeyFor(
    const QString& platformName, const QString& x11Display, const QString& waylandDisplay)
{
    QString display;
    if (platformName.startsWith(QLatin1String("wayland")))
        display = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
    else if (platformName == QLatin1String("xcb"))
        display = x11Display;
    else
        display = !x11Display.isEmpty() ? x11Display : waylandDisplay;
    if (display.isEmpty())
        display = platformName.isEmpty() ? QStringLiteral("default") : platformName;
    // "host:0.1" and "host:0" are one display.
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    if (const auto m = screen.match(display); m.hasMatch())
        display = m.captured(1);
    QString key;
    for (const QChar c : display)
        key += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' ? c : QChar(u'_');
    // Socket paths are short: a long name (a Wayland socket given as a path) is hashed.
    if (key.size() > 40)
        key = QString::fromLatin1(
            QCryptographicHash::hash(display.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return key;
}

QString SingleInstance::currentDisplayKey()
{
    return displayKeyFor(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
        qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("instance-") + m_displayKey);
}

bool SingleInstance::ensurePrivateFolder(const QString& path, QString* why)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = QStringLiteral("cannot make %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st
    {
    };
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (why)
            *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (why)
            *why = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    if ((st.st_mode & 0077) != 0 && ::chmod(p.constData(), 0700) != 0) {
        if (why)
            *why = QStringLiteral("%1 is open to other users").arg(path);
        return false;
    }
    return true;
}

QByteArray SingleInstance::encode(const QStringList& paths)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(paths.size());
    for (const QString& p : paths)
        out << p;
    QByteArray frame = kMagic;
    QDataStream len(&frame, QIODevice::Append);
    len << quint32(body.size());
    return frame + body;
}

QStringList SingleInstance::decode(const QByteArray& bytes, bool* ok)
{
    *ok = false;
    if (!bytes.startsWith(kMagic) || bytes.size() < kMagic.size() + 4 || bytes.size() > kMaxBytes)
        return {};
    QDataStream in(bytes.mid(kMagic.size()));
    in.setVersion(QDataStream::Qt_6_0);
    quint32 bodySize = 0;
    in >> bodySize;
    if (qsizetype(bodySize) != bytes.size() - kMagic.size() - 4)
        return {};
    quint32 count = 0;
    in >> count;
    if (count > quint32(kMaxPaths))
        return {};
    QStringList paths;
    for (quint32 i = 0; i < count; ++i) {
        QString p;
        in >> p;
        if (in.status() != QDataStream::Ok || p.isEmpty() || !QDir::isAbsolutePath(p))
            return {};
        paths.append(p);
    }
    if (!in.atEnd())
        return {};
    *ok = true;
    return paths;
}

bool SingleInstance::sendToRunningInstance(const QStringList& paths, int timeoutMs)
{
    QString why;
    if (!ensurePrivateFolder(m_folder, &why)) {
        qWarning("Single instance: %s", qPrintable(why));
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsSameUser(socket.socketDescriptor()))
        return false;
    socket.write(encode(paths));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (reply.size() < kReply.size() && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    return reply.startsWith(kReply);
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    QString why;
    if (!ensurePrivateFolder(m_folder, &why)) {
        qWarning("Single instance: %s", qPrintable(why));
        return false;
    }
    // One starter at a time decides who runs.
    delete m_lock;
    m_lock = new QLockFile(QDir(m_folder).filePath(QStringLiteral("instance-%1.lock").arg(m_displayKey)));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(500))
        return false;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        // A socket left by a crashed instance answers nobody: remove it.
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        if (probe.waitForConnected(500)) {
            delete server;
            return false;
        }
        QLocalServer::removeServer(socketPath());
        if (!server->listen(socketPath())) {
            qWarning("Single instance: cannot listen on %s: %s", qPrintable(socketPath()),
                qPrintable(server->errorString()));
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setProperty("plat_buffer", QByteArray());
        // A client that never finishes is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("plat_buffer").toByteArray() + socket->readAll();
    if (buffer.size() > kMaxBytes) {
        socket->abort();
        return;
    }
    socket->setProperty("plat_buffer", buffer);
    const qsizetype header = kMagic.size() + 4;
    if (buffer.size() < header)
        return;
    if (!buffer.startsWith(kMagic)) {
        socket->abort();
        return;
    }
    QDataStream len(buffer.mid(kMagic.size(), 4));
    quint32 bodySize = 0;
    len >> bodySize;
    if (bodySize > quint32(kMaxBytes)) {
        socket->abort();
        return;
    }
    if (buffer.size() < header + qsizetype(bodySize))
        return;
    bool ok = false;
    const QStringList paths = decode(buffer.left(header + bodySize), &ok);
    if (!ok) {
        socket->abort();
        return;
    }
    socket->write(kReply);
    socket->flush();
    socket->disconnectFromServer();
    emit filesReceived(paths);
}

} // namespace plat
