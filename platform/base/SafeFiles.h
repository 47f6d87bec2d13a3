// Files read and written without losing or leaking what a user keeps in
// them: a path followed through its links, a read-only file told apart, a
// file read only when it is a regular one within a bound, a file replaced
// only by a complete new one that keeps its permissions, and what a file
// was when it was opened, to tell whether another program changed it since.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace plat {

// The file a path finally names once its symbolic links are followed; the
// last one may lead nowhere yet (its file is then written there). A saved
// link stays a link and its file gets the new contents, as when a program
// writes through it. A loop of links is left as it is (the write fails).
QString fileBehindLinks(const QString& path);

// Reads size bytes of the open file from offset at into the buffer, through
// interruptions (its offset is kept); false when the file ends or fails first.
bool readFully(int descriptor, char* into, std::size_t size, qint64 at);

// Whether the path names a file the user may not write: one the system
// refuses them to write, or (for the administrator, whom it lets write
// anything) one whose permissions let no one write it.
bool isReadOnlyFile(const QString& path);

// The whole of a regular file (after its links) of at most maxBytes. A
// device, a pipe, a folder or a larger file is not read (a pipe is never
// waited for): nullopt, with the reason in English.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* reason = nullptr);

// Ignores the signal the system sends a process that writes past its file
// size limit (which would end it at once): the write fails with EFBIG
// instead, and is reported as any failed write. Called by replaceFile; a
// program calls it at start too.
void ignoreFileSizeLimitSignal();

// Replaces the file at path (after its links) with a new file that write
// fills: a temporary file beside it (".NAME.saving-XXXXXX"), given the old
// file's permissions (or the usual ones for a new file) and renamed over it
// only once write succeeded. On failure the old file is untouched, the
// temporary one removed, and false returned with the system's reason in
// `reason` (left as write set it when write failed).
bool replaceFile(
    const QString& path, const std::function<bool(const QString& temporary)>& write, QString* reason);

// What a file was at a moment: which file (device and node), its length,
// its modification time and a checksum of its whole contents.
class FileFingerprint
{
public:
    FileFingerprint() = default;
    // The file open as `descriptor` (read with pread: its offset is kept),
    // or at path; invalid when it cannot be read or is no regular file.
    static FileFingerprint ofDescriptor(int descriptor);
    static FileFingerprint ofPath(const QString& path);
    bool isValid() const { return m_valid; }

    // Whether the file open as `descriptor` no longer holds what it did:
    // another length, or (when its time moved) other contents. A file only
    // touched, or copied back unchanged, is the same.
    bool contentsChanged(int descriptor) const;
    // Whether the path now names another file than the one fingerprinted
    // (replaced by another program) or the same file with other contents.
    // A file removed since is not changed: writing it again loses nothing.
    bool changedAt(const QString& path) const;

private:
    bool m_valid = false;
    quint64 m_device = 0, m_node = 0;
    qint64 m_size = -1, m_modified = 0;
    QByteArray m_checksum;
};

} // namespace plat
