// VRL_BookmarksTreeItem: one node of the user's bookmark tree (a folder, a
// separator or a bookmark to a page of a PDF file), the tree operations the
// Bookmarks window uses, and the "UserBookmarks.plist" file (a keyed archive
// of the top-level list; parent links are rebuilt when it is read).
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class VRL_BookmarksTreeItem;
using VRL_BookmarkPtr = std::shared_ptr<VRL_BookmarksTreeItem>;
using VRL_BookmarkList = QList<VRL_BookmarkPtr>;

class VRL_BookmarksTreeItem : public std::enable_shared_from_this<VRL_BookmarksTreeItem>
{
public:
    static VRL_BookmarkPtr bookmark(const QString& name, const QUrl& url, quint64 pageIndex);
    static VRL_BookmarkPtr folder(const QString& name);
    static VRL_BookmarkPtr separator();

    // The kind follows from the fields: a folder has a children list, a
    // separator has no name.
    bool isFolder() const { return m_children.has_value(); }
    bool isSeparator() const { return !m_name.has_value(); }

    VRL_BookmarkPtr parent() const { return m_parent.lock(); }
    void setParent(const VRL_BookmarkPtr& parent) { m_parent = parent; }
    const VRL_BookmarkList& children() const;
    std::optional<QString> name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QUrl url() const { return m_url; }
    // A new target: the bookmark data read from the file goes with the old one.
    void setUrl(const QUrl& url)
    {
        m_url = url;
        m_storedUrlData.clear();
    }
    // The bookmark data read from the file. Kept while the target cannot be
    // made into new data (the file is missing or its volume is not mounted),
    // so the bookmark is written back as it was and works again when the file
    // is back.
    QByteArray storedUrlData() const { return m_storedUrlData; }
    // Sets the target from bookmark data read from the file (resolved now
    // when it can be) and keeps the data.
    void setStoredUrlData(const QByteArray& data);
    // Tries the stored data again when the bookmark has no URL; true when it
    // has one afterwards.
    bool resolveStoredUrl();
    quint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(quint64 index) { m_pageIndex = index; }

    // Position among the parent's children (-1 without parent).
    int index() const;
    int numberOfChildren() const { return m_children ? int(m_children->size()) : 0; }
    // Bookmarks in the subtree (separators count 0, folders their own count).
    int numberOfBookmarkChildren() const;
    // Removes the item from its parent's children; the parent link stays.
    void removeFromParent();
    // Inserts a child (clamped to the list) and makes this item its parent.
    void insertChild(const VRL_BookmarkPtr& child, int index);
    // Whether this item is `other` or one of its ancestors.
    bool isSelfOrAncestorOf(const VRL_BookmarksTreeItem* other) const;

private:
    friend class VRL_UserBookmarksFile;
    std::weak_ptr<VRL_BookmarksTreeItem> m_parent;
    std::optional<VRL_BookmarkList> m_children;
    std::optional<QString> m_name;
    QUrl m_url;
    QByteArray m_storedUrlData;
    quint64 m_pageIndex = 0;
};

Q_DECLARE_METATYPE(VRL_BookmarkPtr)

// Moves within the tree behind a drop. `topLevel` is the top-level list.
// A move that would put a folder into itself or one of its descendants is
// refused (false) and changes nothing.
namespace VRL_BookmarkMoves {
bool moveBookmarkToFolder(
    const VRL_BookmarkPtr& item, const VRL_BookmarkPtr& folder, int childIndex, VRL_BookmarkList& topLevel);
bool moveBookmarkToTopLevel(const VRL_BookmarkPtr& item, int index, VRL_BookmarkList& topLevel);
// Several items: first to last for index -1, else last to first.
bool moveItems(
    const VRL_BookmarkList& items, const VRL_BookmarkPtr& folder, int childIndex, VRL_BookmarkList& topLevel);
// Whether a drop of `items` onto `target` (none: the top level) is allowed.
bool canDrop(const VRL_BookmarkList& items, const VRL_BookmarkPtr& target);
} // namespace VRL_BookmarkMoves

class VRL_UserBookmarksFile
{
public:
    // Application Support/"PDF Varnel"/"UserBookmarks.plist".
    static QString defaultPath();
    // Writes the whole list, replacing the file. False with a reason when it
    // could not be written.
    static bool save(const VRL_BookmarkList& topLevel, const QString& path, QString* error = nullptr);
    // The list, or none for a missing or unreadable file; parents rebuilt.
    static std::optional<VRL_BookmarkList> load(const QString& path, QString* error = nullptr);
    // The keyed archive and its reading (exposed for tests).
    static QByteArray archive(const VRL_BookmarkList& topLevel, QString* error = nullptr);
    static std::optional<VRL_BookmarkList> unarchive(const QByteArray& data, QString* error = nullptr);
    // Sets every child's parent, to any depth; top-level items keep none.
    static void restoreParents(const VRL_BookmarkList& topLevel);
};
