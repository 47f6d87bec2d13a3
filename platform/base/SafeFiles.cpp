/*
 * Reads, replaces and fingerprints files with POSIX calls. readRegularFile and FileFingerprint
 * examine the descriptor they opened, not the path again, so a file swapped in between cannot mix
 * two files' data. replaceFile follows links, has the caller fill a temporary file, sets its mode
 * and renames it into place. A fingerprint is compared by its cheap fields first, and contents are
 * read again through readFully only when those leave the answer open.
 */
#include "platform/base/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

mode_t currentFileCreationMask()
{
    // The mask can only be read by setting it, so it is 0 for a moment. Without the lock a second
    // caller could read that 0 and put it back for good.
    static std::mutex guard;
    const std::lock_guard lock(guard);
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

qint64 modifiedNanoseconds(const struct stat& status)
{
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// A checksum of the first `size` bytes of the open file; empty when they
// cannot all be read.
QByteArray contentsChecksum(int descriptor, qint64 size)
{
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    // Each block's hash seeds the next, so the order of blocks counts. A file of 2.5 MiB is hashed
    // as 1 MiB, 1 MiB and 512 KiB. qHashBits may differ between Qt versions, so the sum is for
    // comparing within a run, not for storing.
    size_t sum = size_t(size);
    for (qint64 at = 0; at < size; at += kChunk) {
        const size_t n = size_t(std::min<qint64>(kChunk, size - at));
        if (!readFully(descriptor, chunk.data(), n, at))
            return {};
        sum = qHashBits(chunk.constData(), n, sum);
    }
    // The raw bytes of the sum are never an empty array, even for a file of length 0, which leaves
    // empty free to mean a failed read.
    return QByteArray(reinterpret_cast<const char*>(&sum), sizeof sum);
}

} // namespace

bool readFully(int descriptor, char* into, std::size_t size, qint64 at)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(descriptor, into + got, size - got, off_t(at) + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes were read, which counts as failure just as
        // an error does.
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

QString fileBehindLinks(const QString& path)
{
    QString at = path;
    // The bound ends a loop of links; the original path is then returned.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            return at;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return at;
        at = next;
    }
    return path;
}

bool isReadOnlyFile(const QString& path)
{
    struct stat st
    {
    };
    const QByteArray bytes = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // access() lets root write whatever the mode says, so the mode bits decide: 0444 is read-only,
    // 0644 is not.
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::access(bytes.constData(), W_OK) != 0 && errno == EACCES;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* reason)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Not blocking: a pipe opened for reading would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(systemReason(errno));
    struct stat st
    {
    };
    QByteArray data;
    QString why;
    if (::fstat(fd, &st) != 0)
        why = systemReason(errno);
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a regular file");
    else if (st.st_size > maxBytes)
        why = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    else {
        // Read to its end, which may have moved since; never past the bound.
        data.resize(qsizetype(st.st_size));
        qint64 got = 0;
        for (;;) {
            // The buffer grows before it is full, since a read of zero bytes would look like the
            // end of the file. The one byte beyond maxBytes shows an overrun: with maxBytes 10, a
            // file that grows from 4 to 12 bytes is read up to 11 and then refused.
            if (got == data.size()) {
                if (got >= maxBytes + 1)
                    break;
                data.resize(qsizetype(std::min<qint64>(maxBytes + 1, got + 65536)));
            }
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = systemReason(errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        data.truncate(qsizetype(got));
        if (why.isEmpty() && got > maxBytes)
            why = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    }
    ::close(fd);
    if (!why.isEmpty())
        return fail(why);
    return data;
}

void ignoreFileSizeLimitSignal()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

bool replaceFile(
    const QString& path, const std::function<bool(const QString& temporary)>& write, QString* reason)
{
    ignoreFileSizeLimitSignal();
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Renaming over the link itself would replace the link, so the file behind it is the target.
    const QString target = fileBehindLinks(path);
    if (target.isEmpty())
        return fail(QStringLiteral("the location is not a file"));
    const QFileInfo info(target);
    // Made in the target's own folder so that the rename stays within one file system, where it
    // replaces the old file in one step.
    QTemporaryFile temp(
        QDir(info.absolutePath())
            .filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".saving-XXXXXX")));
    // The object no longer cleans up, so each failure after the open has to remove the file by
    // name.
    temp.setAutoRemove(false);
    if (!temp.open())
        return fail(QStringLiteral("The folder cannot be written to."));
    const QString tempPath = temp.fileName();
    temp.close();
    if (!write(tempPath)) {
        QFile::remove(tempPath);
        return false;
    }
    // The new file keeps the old file's permissions, or gets the usual ones.
    struct stat st
    {
    };
    // QTemporaryFile creates its file for the owner alone, so the mode is set before the rename
    // and the target never shows up with the narrower one. With a mask of 022 a new file gets 0666
    // & ~022 = 0644.
    const QByteArray targetBytes = QFile::encodeName(target);
    const QByteArray tempBytes = QFile::encodeName(tempPath);
    if (::stat(targetBytes.constData(), &st) == 0)
        ::chmod(tempBytes.constData(), st.st_mode & 07777);
    else
        ::chmod(tempBytes.constData(), 0666 & ~currentFileCreationMask());
    if (::rename(tempBytes.constData(), targetBytes.constData()) != 0) {
        const QString why = systemReason(errno);
        QFile::remove(tempPath);
        return fail(why);
    }
    return true;
}

FileFingerprint FileFingerprint::ofDescriptor(int descriptor)
{
    FileFingerprint f;
    struct stat st
    {
    };
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode))
        return f;
    f.m_checksum = contentsChecksum(descriptor, st.st_size);
    // An unreadable file leaves the fingerprint invalid, although the fields below are still
    // filled.
    f.m_valid = !f.m_checksum.isEmpty();
    f.m_device = quint64(st.st_dev);
    f.m_node = quint64(st.st_ino);
    f.m_size = st.st_size;
    f.m_modified = modifiedNanoseconds(st);
    return f;
}

FileFingerprint FileFingerprint::ofPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    FileFingerprint f = ofDescriptor(fd);
    ::close(fd);
    return f;
}

bool FileFingerprint::contentsChanged(int descriptor) const
{
    struct stat now
    {
    };
    // Without a valid fingerprint or a readable status there is nothing to compare, and the answer
    // is "not changed".
    if (!m_valid || descriptor < 0 || ::fstat(descriptor, &now) != 0)
        return false;
    if (now.st_size != m_size)
        return true;
    if (modifiedNanoseconds(now) == m_modified)
        return false;
    // A read that fails gives an empty checksum, which differs from the stored one and so counts
    // as a change.
    return contentsChecksum(descriptor, now.st_size) != m_checksum;
}

bool FileFingerprint::changedAt(const QString& path) const
{
    if (!m_valid)
        return false;
    // A file removed since loses nothing when written again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat now
    {
    };
    // The inode differs after any save by rename, including one made by replaceFile, so a
    // fingerprint must be taken anew after saving.
    const bool changed = ::fstat(fd, &now) != 0 || quint64(now.st_dev) != m_device
        || quint64(now.st_ino) != m_node || contentsChanged(fd);
    ::close(fd);
    return changed;
}

} // namespace plat
