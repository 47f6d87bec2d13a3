/*
 * Lets a second start pass its file paths to a process that already runs, over a Unix stream
 * socket. The sender connects, checks the peer's user, writes one frame (a magic line, a 4-byte
 * length and a body) and waits for a short reply. The receiver takes a lock file, binds the socket
 * and collects each client's bytes from socket notifiers until the frame is whole, then replies
 * and emits the paths. A start normally tries sendToRunningInstance() first and calls listen()
 * when that returns false. Folder and display key together name both the socket and the lock.
 */
#include "platform/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

const QByteArray kMagic = QByteArrayLiteral("PDF-VARNEL-OPEN 1\n");
const QByteArray kReply = QByteArrayLiteral("OK\n");

using Clock = std::chrono::steady_clock;

// The kernel supplies these credentials, so they don't depend on anything the peer sends. A failed
// query counts as a different user.
bool peerIsSameUser(int fd)
{
    struct ucred cred
    {
    };
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    return cred.uid == ::geteuid();
}

bool socketAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    // The name must leave room for the closing zero byte: with the 108-byte sun_path of Linux, 107
    // bytes fit and 108 are refused. A shortened name would point at another file.
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // Worked out again on each round, so a wait interrupted by signals doesn't run past the
        // deadline. It is clamped to 0 because poll() takes a negative timeout as no limit.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p { fd, events, 0 };
        const int n = ::poll(&p, 1, int(std::max<long long>(left, 0)));
        // Also true on a hang-up or socket error; the read or send that follows then reports it.
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A non-blocking socket connected to the server at path, or -1 when nobody
// answers there before the deadline.
int connectTo(const QString& path, Clock::time_point deadline)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A missing socket file or one without a listener fails at once. Only a full backlog is
    // retried, with an empty poll() as a 10 ms pause.
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        // A full backlog: the server is busy accepting; try again shortly.
        if (errno == EAGAIN && Clock::now() < deadline) {
            ::poll(nullptr, 0, 10);
            continue;
        }
        ::close(fd);
        return -1;
    }
}

// Writes all of data before the deadline.
bool writeAll(int fd, const QByteArray& data, Clock::time_point deadline)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // send() may take only part of the data, so the loop goes on from done. MSG_NOSIGNAL turns
        // a vanished peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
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
    // The socket file goes before the lock is released, so the next process to get the lock
    // doesn't meet a socket that is just being removed.
    closeSocket();
    delete m_lock;
}

QString SingleInstance::defaultFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime)))
        return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("pdf-varnel"));
    // The temporary folder is shared between users, so the user id keeps their folders apart: user
    // 1000 gets a name ending in -1000.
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
    // "host:0.1" and "host:0" are one display: a screen number (a point and
    // digits) after the display number (a colon and digits) is dropped.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (const qsizetype point = display.lastIndexOf(u'.'); point > 0 && point + 1 < display.size()) {
        const QStringView screen = QStringView(display).sliced(point + 1);
        qsizetype digits = point;
        while (digits > 0 && isDigit(display.at(digits - 1)))
            --digits;
        if (std::all_of(screen.begin(), screen.end(), isDigit) && digits < point && digits > 0
            && display.at(digits - 1) == u':')
            display.truncate(point);
    }
    // The key becomes part of a file name, so a slash or colon must not survive: ":0" becomes
    // "_0". For a key over 40 characters the hash is taken from the display text, not from the
    // replaced characters, and cut to 32 hex digits.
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
    // platformName() is empty until the QGuiApplication exists, so the key depends on the
    // application being constructed first.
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
    // An existing folder is no failure here; the checks below decide whether it can be used. Only
    // the last part of the path is made, so its parent must exist.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = QStringLiteral("cannot make %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st
    {
    };
    // lstat() doesn't follow links, so a symbolic link fails the folder test even when it points
    // to a folder.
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
    // Access for group or others is taken away rather than refused: 0755 & 0077 is 0055, not zero,
    // so the mode is set to 0700.
    if ((st.st_mode & 0077) != 0 && ::chmod(p.constData(), 0700) != 0) {
        if (why)
            *why = QStringLiteral("%1 is open to other users").arg(path);
        return false;
    }
    return true;
}

// For the single path "/a" the body is 12 bytes: a 4-byte count, a 4-byte string length and two
// UTF-16 units. With 18 bytes of magic and the 4-byte body length the frame is 34 bytes.
QByteArray SingleInstance::encode(const QStringList& paths)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // Fixed here and in decode(), so two processes built with different Qt versions read the
    // strings alike.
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
    // The length must match exactly, so both a cut-off frame and one with bytes after the body are
    // refused.
    if (qsizetype(bodySize) != bytes.size() - kMagic.size() - 4)
        return {};
    quint32 count = 0;
    in >> count;
    // Checked before the loop, so a huge count costs nothing. A count of 0 is valid and gives an
    // empty list with ok set.
    if (count > quint32(kMaxPaths))
        return {};
    QStringList paths;
    for (quint32 i = 0; i < count; ++i) {
        QString p;
        in >> p;
        // A read past the end only sets the stream status, so it is tested after every string.
        // Relative paths are refused because they would depend on the sender's working directory.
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
    // The timeout starts afresh for connecting, for writing and for each wait for the reply, so
    // the whole call can take longer than timeoutMs.
    const int fd = connectTo(socketPath(), Clock::now() + std::chrono::milliseconds(timeoutMs));
    if (fd < 0)
        return false;
    bool taken = false;
    // The peer is checked before any path is written to it.
    if (peerIsSameUser(fd)
        && writeAll(fd, encode(paths), Clock::now() + std::chrono::milliseconds(timeoutMs))) {
        QByteArray reply;
        char chunk[64];
        // The reply can come in pieces, so reading goes on until its full length is there. A
        // receiver that refuses the frame closes without replying, which ends the loop and returns
        // false.
        while (reply.size() < kReply.size()
            && waitFor(fd, POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs))) {
            const ssize_t n = ::read(fd, chunk, sizeof(chunk));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            reply.append(chunk, n);
        }
        taken = reply.startsWith(kReply);
    }
    ::close(fd);
    return taken;
}

// One accepted client: its socket and what it sent so far.
class SingleInstance::Connection : public QObject
{
public:
    Connection(int fd, QObject* parent)
        : QObject(parent)
        , m_fd(fd)
        , m_notifier(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
    {
    }
    ~Connection() override { close(); }

    int fd() const { return m_fd; }
    QSocketNotifier* notifier() const { return m_notifier; }
    void close()
    {
        if (m_fd < 0)
            return;
        // Switched off before the descriptor is closed, since the system may give the same number
        // to another file.
        m_notifier->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
    }
    // Ends the connection now and the object on a later turn of the loop.
    void drop()
    {
        close();
        // drop() runs inside a slot called by this object's notifier, so the object must outlive
        // the current call.
        deleteLater();
    }

    QByteArray buffer;

private:
    int m_fd;
    QSocketNotifier* m_notifier;
};

bool SingleInstance::bindSocket()
{
    sockaddr_un address;
    if (!socketAddress(socketPath(), &address)) {
        // socketAddress() doesn't set errno, but listen() prints it when binding fails.
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may change errno, so the cause is kept for the caller's message.
        const int why = errno;
        ::close(fd);
        errno = why;
        return false;
    }
    // Only this user may connect.
    if (::chmod(address.sun_path, 0700) != 0 || ::listen(fd, 50) != 0) {
        const int why = errno;
        ::close(fd);
        ::unlink(address.sun_path);
        errno = why;
        return false;
    }
    // Stored only once the socket accepts clients, so a value of 0 or more means listening.
    m_socket = fd;
    return true;
}

void SingleInstance::closeSocket()
{
    if (m_socket < 0)
        return;
    // The notifier must go before the descriptor it watches. The path removed below is built again
    // from folder and display key, so neither may change while listening.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_socket);
    m_socket = -1;
    ::unlink(QFile::encodeName(socketPath()).constData());
}

bool SingleInstance::listen()
{
    if (m_socket >= 0)
        return true;
    QString why;
    if (!ensurePrivateFolder(m_folder, &why)) {
        qWarning("Single instance: %s", qPrintable(why));
        return false;
    }
    // One starter at a time decides who runs.
    delete m_lock;
    m_lock = new QLockFile(QDir(m_folder).filePath(QStringLiteral("instance-%1.lock").arg(m_displayKey)));
    // The lock is held as long as this instance runs, so its age must not make it count as stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(500))
        return false;
    if (!bindSocket()) {
        // A socket left by a crashed instance answers nobody: remove it.
        const int probe = connectTo(socketPath(), Clock::now() + std::chrono::milliseconds(500));
        // Something answered, so a live process owns the socket and its file stays. When nobody
        // answers, holding the lock keeps other starters from binding between the removal and the
        // second attempt.
        if (probe >= 0) {
            ::close(probe);
            return false;
        }
        ::unlink(QFile::encodeName(socketPath()).constData());
        if (!bindSocket()) {
            qWarning(
                "Single instance: cannot listen on %s: %s", qPrintable(socketPath()), std::strerror(errno));
            return false;
        }
    }
    m_notifier = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnection);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_socket >= 0;
}

void SingleInstance::acceptConnection()
{
    // Several clients may be waiting behind one notification, so all are taken until accept4() has
    // no more.
    while (m_socket >= 0) {
        const int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        // The timeout uses the connection as its context, so it is cancelled when the object is
        // deleted earlier. Clients still open at shutdown are closed as children of this object.
        auto* connection = new Connection(fd, this);
        // A client that never finishes is dropped.
        QTimer::singleShot(10000, connection, [connection] { connection->drop(); });
        connect(connection->notifier(), &QSocketNotifier::activated, this,
            [this, connection] { readFrom(connection); });
    }
}

// Runs each time bytes arrive and adds them to the connection's buffer; an incomplete frame just
// returns and waits for the next call.
void SingleInstance::readFrom(Connection* connection)
{
    QByteArray& buffer = connection->buffer;
    bool ended = false;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(connection->fd(), chunk, sizeof(chunk));
        if (n > 0) {
            // Checked before appending, so the buffer never grows beyond kMaxBytes.
            if (buffer.size() + n > kMaxBytes) {
                connection->drop();
                return;
            }
            buffer.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now (EAGAIN), or the client is gone.
        ended = n == 0 || errno != EAGAIN;
        break;
    }
    // The magic is 18 bytes and the length 4, so nothing is judged before 22 bytes are there.
    const qsizetype header = kMagic.size() + 4;
    if (buffer.size() < header) {
        if (ended)
            connection->drop();
        return;
    }
    if (!buffer.startsWith(kMagic)) {
        connection->drop();
        return;
    }
    QDataStream len(buffer.mid(kMagic.size(), 4));
    quint32 bodySize = 0;
    len >> bodySize;
    // Such a body could never fit in the buffer, so the client is dropped now instead of being
    // read up to the limit.
    if (bodySize > quint32(kMaxBytes)) {
        connection->drop();
        return;
    }
    // Completeness is judged by the length, not by end of stream, because the sender keeps its
    // side open while it waits for the reply.
    if (buffer.size() < header + qsizetype(bodySize)) {
        if (ended)
            connection->drop();
        return;
    }
    bool ok = false;
    const QStringList paths = decode(buffer.left(header + bodySize), &ok);
    if (!ok) {
        connection->drop();
        return;
    }
    // The reply is a few bytes on an empty socket: it goes out at once.
    ::send(connection->fd(), kReply.constData(), size_t(kReply.size()), MSG_NOSIGNAL);
    // The client is answered and closed before the signal, so slow work in a receiver doesn't hold
    // up the sending process.
    connection->drop();
    emit filesReceived(paths);
}

} // namespace plat
