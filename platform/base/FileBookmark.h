// A record that finds a file again later (stands in for alias data): its path
// plus device, inode, size and modification time, stored as a small XML
// property list.
//
// resolve() first tries the recorded path: a file there counts as the same
// document even when an atomic save gave it a new inode. Otherwise it looks
// for the same device and inode in the recorded parent folder (a rename) and
// reports the result as stale (the caller should store a fresh bookmark).
// Linux cannot look a file up by its inode without privileges, so a file moved
// to another folder is not found.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace plat {

class FileBookmark
{
public:
    struct Resolved
    {
        QString path;
        bool stale = false; // found somewhere other than the recorded path
    };

    // Empty when the file cannot be read (the reason goes to *error).
    static std::optional<FileBookmark> create(const QString& path, QString* error = nullptr);
    // Empty for data that is not a bookmark (never throws or crashes).
    static std::optional<FileBookmark> fromData(const QByteArray& data);
    QByteArray data() const;

    std::optional<Resolved> resolve() const;

    QString path() const { return m_path; }
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }
    qint64 size() const { return m_size; }
    qint64 modificationTime() const { return m_mtime; } // ms since the epoch

private:
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_mtime = 0;
};

} // namespace plat
