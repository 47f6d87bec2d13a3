#include "app/BookmarksTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList names(const VRL_BookmarkList& list)
{
    QStringList out;
    for (const VRL_BookmarkPtr& item : list)
        out << (item->name() ? *item->name() : QStringLiteral("--"));
    return out;
}

} // namespace

TEST(Bookmarks, KindsAndCountsFollowTheFields)
{
    auto folder = VRL_BookmarksTreeItem::folder(QStringLiteral("F"));
    auto inner = VRL_BookmarksTreeItem::folder(QStringLiteral("Inner"));
    folder->insertChild(VRL_BookmarksTreeItem::separator(), 0);
    folder->insertChild(inner, 1);
    EXPECT_EQ(folder->numberOfBookmarkChildren(), 0);
    inner->insertChild(VRL_BookmarksTreeItem::bookmark(QStringLiteral("b"), {}, 4), 0);
    EXPECT_EQ(folder->numberOfBookmarkChildren(), 1);
    EXPECT_TRUE(folder->isFolder());
    EXPECT_FALSE(folder->isSeparator());
    EXPECT_TRUE(folder->children().at(0)->isSeparator());
    EXPECT_EQ(inner->index(), 1);
    EXPECT_EQ(inner->parent(), folder);
    EXPECT_EQ(VRL_BookmarksTreeItem::folder(QStringLiteral("empty"))->numberOfChildren(), 0);
    EXPECT_TRUE(VRL_BookmarksTreeItem::folder(QStringLiteral("empty"))->isFolder());
}

TEST(Bookmarks, MovesKeepPositionsAndRefuseToPutAFolderIntoItself)
{
    VRL_BookmarkList top;
    auto folder = VRL_BookmarksTreeItem::folder(QStringLiteral("F"));
    auto sub = VRL_BookmarksTreeItem::folder(QStringLiteral("Sub"));
    auto a = VRL_BookmarksTreeItem::bookmark(QStringLiteral("a"), {}, 0);
    auto b = VRL_BookmarksTreeItem::bookmark(QStringLiteral("b"), {}, 1);
    auto c = VRL_BookmarksTreeItem::bookmark(QStringLiteral("c"), {}, 2);
    top << folder;
    folder->insertChild(a, 0);
    folder->insertChild(b, 1);
    folder->insertChild(c, 2);

    // The first of three moved to drop position 2 lands second.
    ASSERT_TRUE(VRL_BookmarkMoves::moveBookmarkToFolder(a, folder, 2, top));
    EXPECT_EQ(names(folder->children()), (QStringList { "b", "a", "c" }));
    // Onto the folder itself: the last child.
    ASSERT_TRUE(VRL_BookmarkMoves::moveBookmarkToFolder(b, folder, -1, top));
    EXPECT_EQ(names(folder->children()), (QStringList { "a", "c", "b" }));

    // A folder cannot go into itself or below itself.
    folder->insertChild(sub, 0);
    EXPECT_FALSE(VRL_BookmarkMoves::canDrop({ folder }, sub));
    EXPECT_FALSE(VRL_BookmarkMoves::canDrop({ folder }, folder));
    EXPECT_FALSE(VRL_BookmarkMoves::moveItems({ folder }, sub, -1, top));
    EXPECT_FALSE(VRL_BookmarkMoves::moveBookmarkToFolder(folder, sub, 0, top));
    EXPECT_EQ(names(top), (QStringList { "F" }));
    EXPECT_EQ(sub->parent(), folder);
    // Nor onto a bookmark or separator.
    EXPECT_FALSE(VRL_BookmarkMoves::canDrop({ c }, a));
    EXPECT_TRUE(VRL_BookmarkMoves::canDrop({ c }, nullptr));

    // Out to the top level and back in.
    ASSERT_TRUE(VRL_BookmarkMoves::moveItems({ c }, nullptr, 0, top));
    EXPECT_EQ(names(top), (QStringList { "c", "F" }));
    EXPECT_FALSE(c->parent());
    ASSERT_TRUE(VRL_BookmarkMoves::moveBookmarkToTopLevel(c, -1, top));
    EXPECT_EQ(names(top), (QStringList { "F", "c" }));
    ASSERT_TRUE(VRL_BookmarkMoves::moveItems({ c }, sub, 0, top));
    EXPECT_EQ(c->parent(), sub);
    EXPECT_EQ(names(top), (QStringList { "F" }));
}

TEST(Bookmarks, FileRoundTripKeepsTreeNamesPagesAndOrder)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    VRL_BookmarkList top;
    auto folder = VRL_BookmarksTreeItem::folder(QStringLiteral("Reading"));
    auto nested = VRL_BookmarksTreeItem::folder(QStringLiteral("Nested"));
    top << VRL_BookmarksTreeItem::bookmark(QStringLiteral("Cover"), QUrl::fromLocalFile(pdf), 0);
    top << VRL_BookmarksTreeItem::separator();
    top << folder;
    folder->insertChild(
        VRL_BookmarksTreeItem::bookmark(QStringLiteral("Chapter"), QUrl::fromLocalFile(pdf), 41), 0);
    folder->insertChild(nested, 1);
    nested->insertChild(VRL_BookmarksTreeItem::bookmark(QStringLiteral("Gone"),
                            QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.pdf"))), 3),
        0);

    const QString path = dir.filePath(QStringLiteral("UserBookmarks.plist"));
    QString error;
    ASSERT_TRUE(VRL_UserBookmarksFile::save(top, path, &error)) << error.toStdString();
    const auto back = VRL_UserBookmarksFile::load(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    ASSERT_EQ(names(*back), (QStringList { "Cover", "--", "Reading" }));
    EXPECT_EQ(back->at(0)->url(), QUrl::fromLocalFile(pdf));
    EXPECT_FALSE(back->at(0)->parent());
    EXPECT_TRUE(back->at(1)->isSeparator());
    const VRL_BookmarkPtr reading = back->at(2);
    ASSERT_TRUE(reading->isFolder());
    ASSERT_EQ(names(reading->children()), (QStringList { "Chapter", "Nested" }));
    EXPECT_EQ(reading->children().at(0)->pageIndex(), 41u);
    EXPECT_EQ(reading->children().at(0)->parent(), reading);
    const VRL_BookmarkPtr gone = reading->children().at(1)->children().at(0);
    EXPECT_EQ(gone->parent(), reading->children().at(1));
    EXPECT_EQ(gone->pageIndex(), 3u);
    EXPECT_TRUE(gone->url().isEmpty()); // its file never existed: no URL

    // Missing or damaged files leave no list.
    EXPECT_FALSE(VRL_UserBookmarksFile::load(dir.filePath(QStringLiteral("none.plist"))));
    QFile bad(dir.filePath(QStringLiteral("bad.plist")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("bplist00 garbage");
    bad.close();
    EXPECT_FALSE(VRL_UserBookmarksFile::load(bad.fileName()));
    // A failed save is reported.
    EXPECT_FALSE(
        VRL_UserBookmarksFile::save(top, dir.filePath(QStringLiteral("no/such/folder/x.plist")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A bookmark whose file is missing when the list is read keeps its target:
// saving the list after a change writes the bookmark data it read, and once
// the file is back the bookmark leads to it again.
TEST(Bookmarks, UnresolvedBookmarkKeepsItsTargetThroughASave)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    // Another folder: a file renamed within its folder is still found.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString away = dir.filePath(QStringLiteral("elsewhere/doc.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    const QString path = dir.filePath(QStringLiteral("UserBookmarks.plist"));
    ASSERT_TRUE(VRL_UserBookmarksFile::save(
        { VRL_BookmarksTreeItem::bookmark(QStringLiteral("Doc"), QUrl::fromLocalFile(pdf), 7) }, path));

    // The file is away (an unmounted disk, say) while the program starts.
    ASSERT_TRUE(QFile::rename(pdf, away));
    auto list = VRL_UserBookmarksFile::load(path);
    ASSERT_TRUE(list && list->size() == 1);
    const VRL_BookmarkPtr item = list->at(0);
    EXPECT_TRUE(item->url().isEmpty());
    EXPECT_FALSE(item->resolveStoredUrl());
    // Another change to the list saves it.
    *list << VRL_BookmarksTreeItem::separator();
    ASSERT_TRUE(VRL_UserBookmarksFile::save(*list, path));

    ASSERT_TRUE(QFile::rename(away, pdf));
    // A bookmark read while the file was away finds it now...
    EXPECT_TRUE(item->resolveStoredUrl());
    EXPECT_EQ(item->url(), QUrl::fromLocalFile(pdf));
    // ...and so does the list read again at the next start.
    const auto again = VRL_UserBookmarksFile::load(path);
    ASSERT_TRUE(again && again->size() == 2);
    EXPECT_EQ(again->at(0)->url(), QUrl::fromLocalFile(pdf));
    EXPECT_EQ(again->at(0)->pageIndex(), 7u);

    // A new target replaces the data read from the file.
    again->at(0)->setUrl(QUrl());
    EXPECT_FALSE(again->at(0)->resolveStoredUrl());
}
