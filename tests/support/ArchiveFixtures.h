// Builds small zip archives for tests through libarchive's writer (the test
// executable must link libarchive). Entry names are written as given, so
// hostile names ("../x", "/abs") can be made on purpose.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <vector>

namespace varnel::test {

struct ArchiveEntry
{
    enum Kind { File, Directory, Symlink };
    // The defaults let a plain file be written as just a name and its bytes. A link's target comes
    // fourth, so empty data and the kind go before it: {"l", {}, ArchiveEntry::Symlink, "../x"}.
    ArchiveEntry(QByteArray n, QByteArray d = {}, Kind k = File, QByteArray link = {})
        : name(std::move(n))
        , data(std::move(d))
        , kind(k)
        , linkTarget(std::move(link))
    {
    }
    QByteArray name;
    QByteArray data;
    Kind kind = File;
    QByteArray linkTarget;
};

inline QByteArray makeZip(const QList<ArchiveEntry>& entries)
{
    // The whole archive has to fit in these 4 MiB: libarchive writes straight into the buffer,
    // which doesn't grow, and keeps the number of bytes written in used.
    std::vector<char> out(4 * 1024 * 1024);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        if (e.kind == ArchiveEntry::Directory) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (e.kind == ArchiveEntry::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.constData());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size has to be set before the header is written, as libarchive takes no more
            // data for an entry than its header declares.
            archive_entry_set_size(entry, e.data.size());
        }
        archive_write_header(a, entry);
        // Data given for a directory or a symlink is ignored.
        if (e.kind == ArchiveEntry::File && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory, so used holds the full length only after this
    // call.
    archive_write_close(a);
    archive_write_free(a);
    return QByteArray(out.data(), static_cast<qsizetype>(used));
}

} // namespace varnel::test
