/*
 * Unpacks zip and tar archives in two stages. Entries are first written to a temporary folder
 * inside the destination, with their names, kinds and sizes checked on the way. Only after the
 * whole archive has been read are the files moved into place, replacing files of the same name. A
 * failure while reading therefore leaves the destination's own files as they were, and the
 * temporary folder is deleted on return.
 */
#include "platform/net/Unzipper.h"

#include "platform/net/ArchiveLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace plat::Unzipper {

namespace {

using archive_library::api;

// Whether `path` (existing or not) lies inside `root` once symbolic links of
// its existing part are resolved.
bool staysInside(const QString& root, const QString& path)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // An empty root would turn the prefix test below into a test for "/", which every absolute
    // path passes.
    if (canonicalRoot.isEmpty())
        return false;
    // Walk up to the deepest part that exists and resolve it.
    QString existing = QFileInfo(path).absolutePath();
    // The walk starts at the parent folder, so the last name in path is not resolved itself. With
    // only "/s" existing, "/s/a/b.txt" goes from "/s/a" to "/s".
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).absolutePath();
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // The added slash keeps "/tmp/ab" from counting as inside "/tmp/a".
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

// Reduces an entry name to a relative path with single forward slashes: "docs\.\a//b.txt" becomes
// "docs/a/b.txt". The result is written to clean only when the name is accepted.
bool isSafeEntryName(const QString& name, QString* clean)
{
    QString n = name;
    // Done first, so that "..\x" is split and tested like "../x".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QChar(0)))
        return false;
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        return false; // a drive letter
    QStringList parts;
    for (const QString& part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused, not resolved: "a/../b" fails although it would end up inside the folder.
        if (part == QLatin1String(".."))
            return false;
        if (part == QLatin1String("."))
            continue;
        parts << part;
    }
    if (parts.isEmpty())
        return false;
    if (clean)
        *clean = parts.join(QLatin1Char('/'));
    return true;
}

UnpackResult extract(const QString& archivePath, const QString& destinationFolder, const UnpackLimits& limits)
{
    UnpackResult result;
    // Clears the file list, so a failed result names no files even when some were already placed.
    auto fail = [&](const QString& reason) {
        result.ok = false;
        result.files.clear();
        result.error = reason;
        return result;
    };

    const QFileInfo destInfo(destinationFolder);
    if (!destInfo.isDir())
        return fail(QStringLiteral("The folder \"%1\" does not exist.").arg(destinationFolder));
    const QString dest = destInfo.canonicalFilePath();
    // Must come before the first call through api, whose pointers are null until then.
    if (!archive_library::library().load())
        return fail(archive_library::library().errorString());

    // The closer frees the reader on every return below.
    std::unique_ptr<archive, archive_library::Closer> reader(api.readNew());
    // Formats and filters are enabled separately: a .tar.gz needs both tar and gzip.
    api.readSupportFormatZip(reader.get());
    api.readSupportFormatTar(reader.get());
    api.readSupportFormatGnutar(reader.get());
    api.readSupportFilterGzip(reader.get());
    api.readSupportFilterBzip2(reader.get());
    api.readSupportFilterXz(reader.get());
    const QByteArray nativePath = QFile::encodeName(archivePath);
    if (api.readOpenFilename(reader.get(), nativePath.constData(), 64 * 1024) != ARCHIVE_OK)
        return fail(
            QStringLiteral("The archive cannot be opened: %1").arg(archive_library::errorOf(reader.get())));

    // Staging inside the destination normally keeps both on one file system, so the final step can
    // rename files without copying their data.
    QTemporaryDir staging(dest + QStringLiteral("/.unpack-XXXXXX"));
    if (!staging.isValid())
        return fail(QStringLiteral("Cannot unpack into \"%1\".").arg(destinationFolder));
    const QString stageRoot = QFileInfo(staging.path()).canonicalFilePath();

    QStringList staged; // relative paths of regular files
    qint64 total = 0;
    int entries = 0;
    std::vector<char> buffer(64 * 1024);

    for (;;) {
        archive_entry* entry = nullptr;
        const int status = api.readNextHeader(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning still comes with a usable entry, so it does not stop the unpacking.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(
                QStringLiteral("The archive is damaged: %1").arg(archive_library::errorOf(reader.get())));
        // Counts every header, including folders and skipped entries. With a limit of 3, the
        // fourth header fails.
        if (++entries > limits.maxEntries)
            return fail(QStringLiteral("The archive holds too many entries."));

        const char* utf8 = api.entryPathnameUtf8(entry);
        // The UTF-8 name is null when libarchive cannot convert it; the raw name is then read in
        // the local encoding.
        const QString rawName
            = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(api.entryPathname(entry));
        QString name;
        if (!isSafeEntryName(rawName, &name))
            return fail(
                QStringLiteral("The archive holds an entry with an unsafe name: \"%1\".").arg(rawName));
        // Tested apart from the file type, because a hard link in a tar archive can be reported as
        // a regular file.
        if (api.entryHardlink(entry) || api.entrySymlink(entry))
            return fail(QStringLiteral("The archive holds a link: \"%1\".").arg(rawName));
        // macOS puts extra metadata in this folder. It is skipped only after the name and link
        // tests, so a link in here still fails the archive.
        if (name == QLatin1String("__MACOSX") || name.startsWith(QLatin1String("__MACOSX/"))) {
            api.readDataSkip(reader.get());
            continue;
        }

        const mode_t type = api.entryFiletype(entry);
        const QString target = stageRoot + QLatin1Char('/') + name;
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(target))
                return fail(QStringLiteral("Cannot create the folder \"%1\".").arg(name));
            // Folders are not added to staged, so the destination only gets those that hold a
            // file.
            continue;
        }
        if (type != AE_IFREG)
            return fail(
                QStringLiteral("The archive holds an entry that is not a file: \"%1\".").arg(rawName));

        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !staysInside(stageRoot, target))
            return fail(QStringLiteral("Cannot unpack \"%1\".").arg(name));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("Cannot write \"%1\": %2").arg(name, out.errorString()));
        qint64 entryBytes = 0;
        for (;;) {
            const la_ssize_t n = api.readData(reader.get(), buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0)
                return fail(
                    QStringLiteral("The archive is damaged: %1").arg(archive_library::errorOf(reader.get())));
            entryBytes += n;
            total += n;
            // Counts the bytes actually unpacked, and does so before writing them. With an entry
            // limit of 100000 and full blocks, the first 65536 bytes are written and the second
            // block, reaching 131072, fails.
            if (entryBytes > limits.maxEntryBytes || total > limits.maxTotalBytes)
                return fail(QStringLiteral("The archive unpacks to more data than allowed."));
            if (out.write(buffer.data(), n) != n)
                return fail(QStringLiteral("Cannot write \"%1\": %2").arg(name, out.errorString()));
        }
        out.close();
        // A repeated name has just overwritten the earlier copy. Listing it twice would make the
        // second move look for a file that is already gone.
        if (!staged.contains(name))
            staged << name;
    }

    // Everything was read: move the files into place.
    for (const QString& name : staged) {
        const QString from = stageRoot + QLatin1Char('/') + name;
        const QString to = dest + QLatin1Char('/') + name;
        // The destination may already contain links that lead elsewhere, which the staging check
        // could not see.
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !staysInside(dest, to))
            return fail(QStringLiteral("Cannot place \"%1\".").arg(name));
        const QFileInfo existing(to);
        // exists() follows links and is false for a dangling one, so links are asked about
        // separately.
        if (existing.isSymLink() || existing.exists()) {
            if (existing.isDir() && !existing.isSymLink())
                return fail(QStringLiteral("A folder is in the way of \"%1\".").arg(name));
            // QFile::rename does not overwrite, so the old file has to go first. For a link, this
            // removes the link and not its target.
            QFile::remove(to);
        }
        if (!QFile::rename(from, to))
            return fail(QStringLiteral("Cannot place \"%1\".").arg(name));
        result.files << to;
    }
    result.ok = true;
    return result;
}

} // namespace plat::Unzipper
