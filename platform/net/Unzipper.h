// In-process unpacking of zip (and tar) archives through libarchive, for
// archives that come from outside.
//
// Nothing may land outside the destination folder: entries with absolute
// paths or ".." components, links and device or pipe entries make the whole
// archive refused. The sizes actually unpacked (not what the headers claim)
// are bounded, as is the number of entries. Entries are unpacked into a
// private staging folder inside the destination first and moved into place
// only when the whole archive has been read without error, so a damaged
// archive leaves the destination as it was. Finder leftovers ("__MACOSX/"
// entries) are not unpacked. An existing file with the name of an entry is
// replaced.
#pragma once

#include <QString>
#include <QStringList>

namespace plat {

struct UnpackLimits
{
    qint64 maxTotalBytes = 2LL * 1024 * 1024 * 1024;
    qint64 maxEntryBytes = 1LL * 1024 * 1024 * 1024;
    int maxEntries = 10'000;
};

struct UnpackResult
{
    bool ok = false;
    QStringList files; // absolute paths of the files placed in the destination
    QString error; // a readable reason when !ok
};

namespace Unzipper {

UnpackResult extract(
    const QString& archivePath, const QString& destinationFolder, const UnpackLimits& limits = {});

// Whether an entry name is a safe relative path; `clean` receives it with
// "/" separators and without "." components.
bool isSafeEntryName(const QString& name, QString* clean = nullptr);

} // namespace Unzipper

} // namespace plat
