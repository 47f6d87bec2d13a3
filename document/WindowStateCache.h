// The per-file cache of window states: a folder holding, for each closed
// window of a saved file, a bookmark file U + "_bookmark.alias" (the kit's
// FileBookmark of the document's file) and the keyed archive of the window's
// state U + "_restorationData.plist", U being a new UUID string per close.
//
// Entries are never updated in place; the cache keeps at most
// maximumEntries() of them and drops the oldest first when a new one is
// written. Entries whose file is gone are dropped when the cache is searched.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class VRL_WindowStateCache
{
public:
    // The folder of the cache: "PDF Varnel/URLBookmarks" in the user's data
    // folder.
    static QString defaultFolder();
    explicit VRL_WindowStateCache(QString folder = defaultFolder());

    QString folder() const { return m_folder; }
    static int maximumEntries() { return 200; }

    // Bookmark data of a file; nothing (and a log line) for no URL or a
    // file that cannot be read.
    static std::optional<QByteArray> bookmarkForURL(const QUrl& url);
    // The file a bookmark finds now (also after a rename within its folder);
    // an empty URL when it finds none or the data is no bookmark.
    static QUrl urlForBookmark(const QByteArray& data);
    // The bookmark data of a bookmark file; nothing (and a log line) when it
    // cannot be read.
    static std::optional<QByteArray> loadBookmarkFromURL(const QUrl& fileUrl);

    // Writes a bookmark file for the file and returns its new UUID; nothing
    // when the bookmark cannot be made or written. Makes room first.
    std::optional<QString> saveBookmark(const QUrl& fileUrl);
    // Writes the state archive of an entry atomically; false (and a log
    // line) on failure.
    bool writeState(const QString& uuid, const QByteArray& archive);

    struct Entry
    {
        QString bookmarkPath; // relative to the folder
        QString restorationDataPath; // relative to the folder
    };
    // The newest entry whose bookmark finds the file. Entries whose bookmark
    // finds no file any more are removed with their archive on the way (one
    // in a folder that is absent is kept: the volume may come back).
    std::optional<Entry> findEntry(const QUrl& fileUrl) const;
    // The archive data of an entry; nothing when the file is missing or
    // cannot be read.
    std::optional<QByteArray> readState(const Entry& entry) const;
    // Removes both files of an entry; errors are ignored.
    void removeEntry(const Entry& entry) const;

    // The number of entries (bookmark files) in the folder.
    int entryCount() const;

private:
    // Removes the oldest entries until fewer than maximumEntries() are left.
    void makeRoom() const;

    QString m_folder;
};
