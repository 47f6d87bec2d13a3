/*
 * Keeps user bookmarks as a tree of shared items, moves items within it and stores it as a keyed
 * archive. A folder is an item with a child list, a separator one without a name. Parents own
 * their children while the link upwards is weak, so a change to a list must go with setting the
 * parent. Saving runs from save() through archive() to the registered encoder; loading runs from
 * load() through unarchive() and the class registry, ending with restoreParents(), since the moves
 * depend on the parent links.
 */
#include "app/BookmarksTree.h"

#include "platform/base/Paths.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"

#include "platform/base/FileBookmark.h"

#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

namespace {

const QString kClassName = QStringLiteral("VRL_BookmarksTreeItem");

// Bookmark data of a file URL (none when it cannot be made).
QByteArray urlData(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile())
        return {};
    const auto bookmark = plat::FileBookmark::create(url.toLocalFile());
    return bookmark ? bookmark->data() : QByteArray();
}

// The file URL that bookmark data leads to, without any user interaction;
// none when it does not resolve.
QUrl urlFromData(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    const auto bookmark = plat::FileBookmark::fromData(data);
    if (!bookmark)
        return {};
    const auto resolved = bookmark->resolve();
    return resolved ? QUrl::fromLocalFile(resolved->path) : QUrl();
}

void registerArchiving()
{
    static std::once_flag once;
    // The registration holds for the whole process, so call_once lets each archive() call ask for
    // it without registering twice.
    std::call_once(once, [] {
        plat::KeyedArchiver::registerEncoder(QMetaType::fromType<VRL_BookmarkPtr>(),
            { kClassName, QStringLiteral("NSObject") },
            [](const QVariant& value, plat::KeyedArchiver& coder) {
                const VRL_BookmarkPtr item = value.value<VRL_BookmarkPtr>();
                if (!item)
                    return;
                coder.encodeObject(
                    item->name() ? QVariant(*item->name()) : QVariant(), QStringLiteral("name"));
                QByteArray data = urlData(item->url());
                // When no fresh data can be made from the present URL, the bytes kept earlier are
                // written back, so a save does not drop a target that could not be resolved.
                if (data.isEmpty())
                    data = item->storedUrlData();
                coder.encodeObject(data.isEmpty() ? QVariant() : QVariant(data), QStringLiteral("URLData"));
                coder.encodeInt64(static_cast<qint64>(item->pageIndex()), QStringLiteral("pageIndex"));
                // The value under "children" tells the kinds apart on reading: a list, even an
                // empty one, makes a folder, and null makes a leaf. Each child goes through this
                // same encoder, which is how the whole tree gets written.
                if (item->isFolder()) {
                    QVariantList children;
                    for (const VRL_BookmarkPtr& child : item->children())
                        children << QVariant::fromValue(child);
                    coder.encodeObject(children, QStringLiteral("children"));
                } else {
                    coder.encodeObject(QVariant(), QStringLiteral("children"));
                }
            });
    });
}

plat::KeyedClassRegistry registry()
{
    plat::KeyedClassRegistry r = plat::KeyedClassRegistry::standard();
    r.registerClass(kClassName, [](plat::KeyedUnarchiver& coder) -> QVariant {
        const QVariant name = coder.decodeObject(QStringLiteral("name"));
        VRL_BookmarkPtr item;
        if (name.typeId() == QMetaType::QString)
            item = VRL_BookmarksTreeItem::bookmark(name.toString(), {}, 0);
        else
            item = VRL_BookmarksTreeItem::separator();
        const qint64 page = coder.decodeInt64(QStringLiteral("pageIndex"));
        // The page is stored signed, so a number above the signed range is written as negative and
        // comes back as 0.
        item->setPageIndex(page < 0 ? 0 : static_cast<quint64>(page));
        const QVariant data = coder.decodeObject(QStringLiteral("URLData"));
        if (data.typeId() == QMetaType::QByteArray)
            item->setStoredUrlData(data.toByteArray());
        const QVariant children = coder.decodeObject(QStringLiteral("children"));
        // bookmark() makes items without a child list, so a folder is built anew and takes over
        // page and URL data. A list on a nameless item is ignored and the item stays a separator.
        if (children.typeId() == QMetaType::QVariantList && item->name()) {
            VRL_BookmarkPtr folder = VRL_BookmarksTreeItem::folder(*item->name());
            folder->setPageIndex(item->pageIndex());
            folder->setStoredUrlData(item->storedUrlData());
            for (const QVariant& c : children.toList()) {
                const VRL_BookmarkPtr child = c.value<VRL_BookmarkPtr>();
                if (child)
                    folder->insertChild(child, folder->numberOfChildren());
            }
            item = folder;
        }
        return QVariant::fromValue(item);
    });
    return r;
}

} // namespace

// ---------------------------------------------------------------------------

VRL_BookmarkPtr VRL_BookmarksTreeItem::bookmark(const QString& name, const QUrl& url, quint64 pageIndex)
{
    auto item = std::make_shared<VRL_BookmarksTreeItem>();
    item->m_name = name;
    item->m_url = url;
    item->m_pageIndex = pageIndex;
    return item;
}

void VRL_BookmarksTreeItem::setStoredUrlData(const QByteArray& data)
{
    // When the bytes lead nowhere now, the URL becomes empty but the bytes are kept, so
    // resolveStoredUrl() can try again later.
    m_url = urlFromData(data);
    m_storedUrlData = data;
}

bool VRL_BookmarksTreeItem::resolveStoredUrl()
{
    if (m_url.isEmpty() && !m_storedUrlData.isEmpty())
        m_url = urlFromData(m_storedUrlData);
    return !m_url.isEmpty();
}

VRL_BookmarkPtr VRL_BookmarksTreeItem::folder(const QString& name)
{
    auto item = std::make_shared<VRL_BookmarksTreeItem>();
    item->m_name = name;
    // The empty list is what makes this a folder; insertChild() does nothing on an item without
    // one.
    item->m_children = VRL_BookmarkList {};
    return item;
}

VRL_BookmarkPtr VRL_BookmarksTreeItem::separator()
{
    return std::make_shared<VRL_BookmarksTreeItem>();
}

const VRL_BookmarkList& VRL_BookmarksTreeItem::children() const
{
    // Items without a list share one static empty list, so the returned reference stays valid and
    // callers can loop without asking for the kind.
    static const VRL_BookmarkList none;
    return m_children ? *m_children : none;
}

int VRL_BookmarksTreeItem::index() const
{
    const VRL_BookmarkPtr p = parent();
    if (!p)
        return -1;
    const VRL_BookmarkList& siblings = p->children();
    for (int i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return i;
    return -1;
}

int VRL_BookmarksTreeItem::numberOfBookmarkChildren() const
{
    int count = 0;
    for (const VRL_BookmarkPtr& child : children()) {
        if (child->isSeparator())
            continue;
        // A folder counts by its contents and not itself: a bookmark, a separator and a subfolder
        // with two bookmarks give 3.
        count += child->isFolder() ? child->numberOfBookmarkChildren() : 1;
    }
    return count;
}

void VRL_BookmarksTreeItem::removeFromParent()
{
    const VRL_BookmarkPtr p = parent();
    if (!p || !p->m_children)
        return;
    // Changes the parent's list alone; m_parent keeps its value until insertChild() or setParent()
    // sets it.
    p->m_children->removeIf([this](const VRL_BookmarkPtr& c) { return c.get() == this; });
}

void VRL_BookmarksTreeItem::insertChild(const VRL_BookmarkPtr& child, int index)
{
    if (!m_children || !child)
        return;
    // An index outside the list is pulled to the nearest end: with 3 children, 9 becomes 3 and -1
    // becomes 0. The child is not taken out of an earlier list, so the caller has to detach it
    // first.
    const int at = std::clamp(index, 0, int(m_children->size()));
    m_children->insert(at, child);
    child->m_parent = weak_from_this();
}

bool VRL_BookmarksTreeItem::isSelfOrAncestorOf(const VRL_BookmarksTreeItem* other) const
{
    // Climbs from other to the root by the parent links, so the answer depends on these being set.
    // A null other gives false.
    for (const VRL_BookmarksTreeItem* p = other; p;) {
        if (p == this)
            return true;
        const VRL_BookmarkPtr up = p->parent();
        p = up.get();
    }
    return false;
}

// ---------------------------------------------------------------------------

namespace VRL_BookmarkMoves {

namespace {

int positionIn(const VRL_BookmarkList& list, const VRL_BookmarksTreeItem* item)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            return i;
    return -1;
}

void detach(const VRL_BookmarkPtr& item, VRL_BookmarkList& topLevel)
{
    // The parent link decides which list is searched, so a top-level item must have no parent.
    if (item->parent())
        item->removeFromParent();
    else
        topLevel.removeIf([&](const VRL_BookmarkPtr& c) { return c == item; });
}

} // namespace

bool moveBookmarkToFolder(
    const VRL_BookmarkPtr& item, const VRL_BookmarkPtr& folder, int childIndex, VRL_BookmarkList& topLevel)
{
    if (!folder)
        return moveBookmarkToTopLevel(item, childIndex, topLevel);
    if (!item || !folder->isFolder() || item->isSelfOrAncestorOf(folder.get()))
        return false; // the tree must stay a tree
    int n = childIndex < 0 ? folder->numberOfChildren() : childIndex;
    const bool fromFolder = item->parent() == folder;
    // Has to be read before detach(), because childIndex counts positions with the item still in
    // place.
    const int p = fromFolder ? item->index() : -1;
    detach(item, topLevel);
    // Taking the item out from before the target moves the target down by one. With A, B, C,
    // moving A to 2 gives n = 1 and the order B, A, C.
    if (childIndex >= 0 && fromFolder && p < childIndex)
        --n;
    // Appending within the same folder needs this limit: 3 children give n = 3, but 2 remain after
    // detach(), so the item goes in at 2.
    n = std::min(n, folder->numberOfChildren());
    folder->insertChild(item, n);
    return true;
}

bool moveBookmarkToTopLevel(const VRL_BookmarkPtr& item, int index, VRL_BookmarkList& topLevel)
{
    if (!item)
        return false;
    int n = index < 0 ? int(topLevel.size()) : index;
    const bool fromTop = !item->parent();
    // p is -1 for an item that is not in the list yet, and then the index is not shifted.
    const int p = fromTop ? positionIn(topLevel, item.get()) : -1;
    detach(item, topLevel);
    if (index >= 0 && fromTop && p >= 0 && p < index)
        --n;
    n = std::min(n, int(topLevel.size()));
    topLevel.insert(n, item);
    // detach() leaves the parent link alone; without this the item would still count as a child of
    // its old folder.
    item->setParent(nullptr);
    return true;
}

bool moveItems(
    const VRL_BookmarkList& items, const VRL_BookmarkPtr& folder, int childIndex, VRL_BookmarkList& topLevel)
{
    // The whole selection is checked before the first item moves, so a forbidden drop leaves the
    // tree as it was. Later on, a failed move does not stop the rest but makes the result false.
    if (!canDrop(items, folder))
        return false;
    bool moved = true;
    if (childIndex < 0) {
        for (const VRL_BookmarkPtr& item : items)
            moved &= moveBookmarkToFolder(item, folder, childIndex, topLevel);
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            moved &= moveBookmarkToFolder(*it, folder, childIndex, topLevel);
    }
    return moved;
}

bool canDrop(const VRL_BookmarkList& items, const VRL_BookmarkPtr& target)
{
    if (!target)
        return true;
    if (!target->isFolder())
        return false;
    for (const VRL_BookmarkPtr& item : items)
        if (item && item->isSelfOrAncestorOf(target.get()))
            return false;
    return true;
}

} // namespace VRL_BookmarkMoves

// ---------------------------------------------------------------------------

QString VRL_UserBookmarksFile::defaultPath()
{
    return plat::Paths::applicationSupport() + QStringLiteral("/PDF Varnel/UserBookmarks.plist");
}

QByteArray VRL_UserBookmarksFile::archive(const VRL_BookmarkList& topLevel, QString* error)
{
    registerArchiving();
    QVariantList root;
    for (const VRL_BookmarkPtr& item : topLevel)
        root << QVariant::fromValue(item);
    const plat::PlistWriteResult result = plat::KeyedArchiver::archivedDataWithRootObject(root);
    if (!result.ok()) {
        if (error)
            *error = result.error;
        return {};
    }
    return result.bytes;
}

std::optional<VRL_BookmarkList> VRL_UserBookmarksFile::unarchive(const QByteArray& data, QString* error)
{
    plat::KeyedUnarchiver coder(data, registry());
    const QVariant root = coder.decodeRootObject();
    if (!coder.isValid() || root.typeId() != QMetaType::QVariantList) {
        if (error)
            *error
                = coder.isValid() ? QStringLiteral("The bookmarks file holds no list.") : coder.errorString();
        return std::nullopt;
    }
    VRL_BookmarkList list;
    for (const QVariant& v : root.toList()) {
        // An entry that is not a bookmark item comes out as null and is skipped; the rest of the
        // list is still loaded.
        const VRL_BookmarkPtr item = v.value<VRL_BookmarkPtr>();
        if (item)
            list << item;
    }
    restoreParents(list);
    return list;
}

void VRL_UserBookmarksFile::restoreParents(const VRL_BookmarkList& topLevel)
{
    std::function<void(const VRL_BookmarkPtr&)> relink = [&](const VRL_BookmarkPtr& parent) {
        for (const VRL_BookmarkPtr& child : parent->children()) {
            child->setParent(parent);
            relink(child);
        }
    };
    for (const VRL_BookmarkPtr& item : topLevel) {
        item->setParent(nullptr);
        relink(item);
    }
}

bool VRL_UserBookmarksFile::save(const VRL_BookmarkList& topLevel, const QString& path, QString* error)
{
    const QByteArray data = archive(topLevel, error);
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure on
    // the way, a short write included, leaves the earlier bookmarks file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<VRL_BookmarkList> VRL_UserBookmarksFile::load(const QString& path, QString* error)
{
    QFile file(path);
    // A file that cannot be opened gives no list at all, which callers can tell from a list that
    // is empty.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return unarchive(file.readAll(), error);
}
