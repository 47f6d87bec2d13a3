/*
 * Keeps window states on disk as pairs of files that share a UUID and finds them again by
 * document. Closing a window takes two calls in order: saveBookmark() clears room, writes the
 * bookmark and returns the UUID, then writeState() stores the archive under it. Opening goes
 * through findEntry() and then readState(). The object holds only the folder path, so each call
 * reads the directory afresh, and even const methods may delete files.
 */
#include "document/WindowStateCache.h"

#include "foundation/StringExtensions.h"
#include "platform/base/FileBookmark.h"
#include "platform/base/Log.h"
#include "services/AppServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Both suffixes begin with an underscore, where uuidOf() and makeRoom() cut the name; the UUID
// itself must therefore contain none.
const QString kBookmarkSuffix = QStringLiteral("_bookmark.alias");
const QString kStateSuffix = QStringLiteral("_restorationData.plist");
// Limits applied on reading, 1 MiB and 16 MiB: a larger file is treated like one that cannot be
// opened.
constexpr qint64 kMaxBookmarkBytes = 1 << 20;
constexpr qint64 kMaxStateBytes = 16 << 20;

struct Item
{
    QString path;
    QDateTime modified;
};

// The bookmark files of the folder, newest first (ties by name).
QList<Item> bookmarkFiles(const QString& folder)
{
    // The listing comes sorted by name and the sort by time is stable, which is what leaves equal
    // times in name order.
    QList<Item> items;
    // Filtered here rather than with a name filter, which the folder
    // listing would compile into a regular expression at each window's open.
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : infos)
        if (info.fileName().endsWith(QLatin1String(".alias"), Qt::CaseInsensitive))
            items.append({ info.absoluteFilePath(), info.lastModified() });
    std::stable_sort(
        items.begin(), items.end(), [](const Item& a, const Item& b) { return a.modified > b.modified; });
    return items;
}

// "1A2B_bookmark.alias" has the base name "1A2B_bookmark", and the part before the first
// underscore gives "1A2B".
QString uuidOf(const QString& bookmarkPath)
{
    return QFileInfo(bookmarkPath).completeBaseName().section(QLatin1Char('_'), 0, 0);
}

} // namespace

QString VRL_WindowStateCache::defaultFolder()
{
    return VRL_AppServices::applicationSupportDirectory() + QStringLiteral("/PDF Varnel/URLBookmarks");
}

// Touches no disk; the folder is created by saveBookmark() when it is first needed.
VRL_WindowStateCache::VRL_WindowStateCache(QString folder)
    : m_folder(std::move(folder))
{
}

std::optional<QByteArray> VRL_WindowStateCache::bookmarkForURL(const QUrl& url)
{
    // Stays empty for a URL that is not local, so that case and a failed create() share the
    // warning below.
    std::optional<plat::FileBookmark> bookmark;
    if (url.isLocalFile())
        bookmark = plat::FileBookmark::create(url.toLocalFile());
    if (!bookmark) {
        plat::Log::warning(QStringLiteral("Could not create bookmark for URL: %1").arg(url.toString()));
        return std::nullopt;
    }
    return bookmark->data();
}

QUrl VRL_WindowStateCache::urlForBookmark(const QByteArray& data)
{
    const std::optional<plat::FileBookmark> bookmark = plat::FileBookmark::fromData(data);
    const std::optional<plat::FileBookmark::Resolved> resolved
        = bookmark ? bookmark->resolve() : std::optional<plat::FileBookmark::Resolved>();
    if (!resolved)
        return QUrl();
    return QUrl::fromLocalFile(resolved->path);
}

// A URL that is not local gives an empty path, which fails to open and ends in the same warning.
std::optional<QByteArray> VRL_WindowStateCache::loadBookmarkFromURL(const QUrl& fileUrl)
{
    QFile file(fileUrl.toLocalFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBookmarkBytes) {
        plat::Log::warning(QStringLiteral("Could not load bookmark from URL: %1").arg(fileUrl.toString()));
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QString> VRL_WindowStateCache::saveBookmark(const QUrl& fileUrl)
{
    // Made before anything on disk changes: a document that cannot be bookmarked costs no older
    // entry its place.
    const std::optional<QByteArray> data = bookmarkForURL(fileUrl);
    if (!data)
        return std::nullopt;
    if (!QDir().mkpath(m_folder))
        return std::nullopt;
    makeRoom();
    const QString uuid = TQ_UUIDString();
    // QSaveFile puts the file under its final name only at commit(), so a failed write leaves no
    // partial bookmark for bookmarkFiles() to list.
    QSaveFile file(QDir(m_folder).filePath(uuid + kBookmarkSuffix));
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
        return std::nullopt;
    return uuid;
}

// Relies on the folder that saveBookmark() created and on the UUID it returned; an archive without
// a matching bookmark is deleted by the next makeRoom().
bool VRL_WindowStateCache::writeState(const QString& uuid, const QByteArray& archive)
{
    QSaveFile file(QDir(m_folder).filePath(uuid + kStateSuffix));
    if (file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size() && file.commit())
        return true;
    plat::Log::warning(QStringLiteral("Could not write window restoration data to disk."));
    return false;
}

std::optional<VRL_WindowStateCache::Entry> VRL_WindowStateCache::findEntry(const QUrl& fileUrl) const
{
    if (!fileUrl.isLocalFile())
        return std::nullopt;
    const QString wanted = QFileInfo(fileUrl.toLocalFile()).absoluteFilePath();
    const QDir dir(m_folder);
    // Every entry is looked at: those whose file is gone go on the way.
    std::optional<Entry> match;
    // The list is complete before the loop starts, so removing entries on the way does not disturb
    // it.
    for (const Item& item : bookmarkFiles(m_folder)) {
        const std::optional<QByteArray> data = loadBookmarkFromURL(QUrl::fromLocalFile(item.path));
        if (!data)
            continue;
        // Decoded here as well as in urlForBookmark() because the stored path is needed below when
        // the bookmark resolves to nothing.
        const std::optional<plat::FileBookmark> bookmark = plat::FileBookmark::fromData(*data);
        const QUrl found = urlForBookmark(*data);
        const Entry entry { dir.relativeFilePath(item.path), uuidOf(item.path) + kStateSuffix };
        // Data that is no bookmark is removed at once. One for /mnt/usb/docs/a.pdf stays while
        // /mnt/usb/docs is absent, and goes when that folder exists but the file is not found.
        if (found.isEmpty()) {
            // The file is gone for good when its folder is there without it.
            if (!bookmark || QFileInfo(QFileInfo(bookmark->path()).absolutePath()).isDir())
                removeEntry(entry);
            continue;
        }
        // The list runs newest first, so the first match is the newest. The paths are compared as
        // text, without resolving symbolic links.
        if (!match && QFileInfo(found.toLocalFile()).absoluteFilePath() == wanted)
            match = entry;
    }
    return match;
}

std::optional<QByteArray> VRL_WindowStateCache::readState(const Entry& entry) const
{
    QFile file(QDir(m_folder).filePath(entry.restorationDataPath));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStateBytes)
        return std::nullopt;
    QByteArray data = file.readAll();
    // An empty archive counts as none, so a caller that gets data has at least one byte.
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

void VRL_WindowStateCache::removeEntry(const Entry& entry) const
{
    const QDir dir(m_folder);
    // The bookmark goes first: if the second removal does not happen, makeRoom() still recognises
    // the archive as orphaned.
    QFile::remove(dir.filePath(entry.bookmarkPath));
    QFile::remove(dir.filePath(entry.restorationDataPath));
}

int VRL_WindowStateCache::entryCount() const
{
    return int(bookmarkFiles(m_folder).size());
}

void VRL_WindowStateCache::makeRoom() const
{
    const QList<Item> items = bookmarkFiles(m_folder);
    const QDir dir(m_folder);
    // With a maximum of 200, indexes 199 and up go, leaving the 199 newest and one place for the
    // bookmark about to be written.
    for (qsizetype i = maximumEntries() - 1; i < items.size(); ++i)
        removeEntry({ dir.relativeFilePath(items.at(i).path), uuidOf(items.at(i).path) + kStateSuffix });
    // Archives whose bookmark went (an interrupted close) go too.
    const QFileInfoList states
        = dir.entryInfoList({ QStringLiteral("*") + kStateSuffix }, QDir::Files | QDir::Hidden);
    for (const QFileInfo& state : states) {
        const QString uuid = state.fileName().section(QLatin1Char('_'), 0, 0);
        if (!QFileInfo::exists(dir.filePath(uuid + kBookmarkSuffix)))
            QFile::remove(state.absoluteFilePath());
    }
}
