#include "app/BookmarksWindow.h"
#include "app/AppDelegate.h"
#include "app/BookmarkCells.h"

#include "platform/base/Beep.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Item = VRL_BookmarkPtr;

Item bookmark(const QString& name, quint64 page = 0)
{
    return VRL_BookmarksTreeItem::bookmark(
        name, QUrl::fromLocalFile(QStringLiteral("/nowhere/") + name + ".pdf"), page);
}

QStringList names(const VRL_BookmarkList& list)
{
    QStringList out;
    for (const Item& i : list)
        out << (i->isSeparator() ? QStringLiteral("-") : i->name().value_or(QString()));
    return out;
}

void closeAlerts()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            b->done(0);
    QCoreApplication::processEvents();
}

struct BookmarksWindowFixture : ::testing::Test
{
    QTemporaryDir tmp;
    VRL_AppDelegate delegate;
    std::unique_ptr<VRL_BookmarksWindowController> c;

    void SetUp() override
    {
        c = std::make_unique<VRL_BookmarksWindowController>(&delegate);
        c->setFilePath(tmp.filePath(QStringLiteral("UserBookmarks.plist")));
    }
    void TearDown() override
    {
        closeAlerts();
        c.reset();
    }
    VRL_BookmarkList& top() { return *delegate.userBookmarks(); }
    VRL_BookmarkList saved() const
    {
        const auto list = VRL_UserBookmarksFile::load(c->filePath());
        return list ? *list : VRL_BookmarkList {};
    }
    void select(const Item& item)
    {
        c->outlineView->selectionModel()->setCurrentIndex(c->model()->indexFor(item.get()),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    Item selected() const { return c->itemAtRow(c->selectedRow()); }
    QString cell(const Item& item, int column) const
    {
        return c->model()->indexFor(item.get(), column).data().toString();
    }
    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(c->outlineView, &press);
    }
};

} // namespace

TEST_F(BookmarksWindowFixture, AddingGoesBesideTheSelectionAndSaves)
{
    // Before the window was ever shown: appended at the top level.
    c->addUserBookmark(bookmark(QStringLiteral("a")));
    ASSERT_TRUE(delegate.userBookmarks());
    EXPECT_EQ(names(top()), QStringList { QStringLiteral("a") });
    EXPECT_EQ(names(saved()), QStringList { QStringLiteral("a") });

    c->showWindow();
    EXPECT_EQ(c->window()->windowTitle(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(c->addFolderButton->text(), QStringLiteral("Add Folder"));

    // Nothing selected: at the end.
    c->outlineView->selectionModel()->clear();
    c->addFolderButton->click();
    ASSERT_EQ(top().size(), 2);
    const Item folder = top().at(1);
    EXPECT_TRUE(folder->isFolder());
    EXPECT_EQ(folder->name(), QStringLiteral("Folder"));
    EXPECT_EQ(selected(), folder); // the new item is selected

    // A collapsed folder selected: right after it, at its level.
    c->addSeparatorButton->click();
    EXPECT_EQ(
        names(top()), (QStringList { QStringLiteral("a"), QStringLiteral("Folder"), QStringLiteral("-") }));
    EXPECT_FALSE(top().at(2)->parent());

    // An expanded folder selected: its first child.
    select(folder);
    c->outlineView->expand(c->model()->indexFor(folder.get()));
    c->addUserBookmark(bookmark(QStringLiteral("in1")));
    c->addUserBookmark(bookmark(QStringLiteral("in2"))); // after in1, inside the folder
    EXPECT_EQ(names(folder->children()), (QStringList { QStringLiteral("in1"), QStringLiteral("in2") }));
    EXPECT_EQ(folder->children().at(1)->parent(), folder);
    EXPECT_EQ(selected(), folder->children().at(1));

    // Every change was written; parents come back from the file.
    const VRL_BookmarkList file = saved();
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(names(file.at(1)->children()), (QStringList { QStringLiteral("in1"), QStringLiteral("in2") }));
    EXPECT_EQ(file.at(1)->children().at(0)->parent(), file.at(1));

    // Remove takes the selection (a folder with its subtree) and saves.
    select(folder);
    c->removeButton->click();
    EXPECT_EQ(names(top()), (QStringList { QStringLiteral("a"), QStringLiteral("-") }));
    EXPECT_EQ(saved().size(), 2);
}

TEST_F(BookmarksWindowFixture, ColumnsShowNamesCountsAndPages)
{
    VRL_BookmarkList& list = delegate.ensureUserBookmarks();
    const Item empty = VRL_BookmarksTreeItem::folder(QStringLiteral("Empty"));
    empty->insertChild(VRL_BookmarksTreeItem::separator(), 0);
    empty->insertChild(VRL_BookmarksTreeItem::folder(QStringLiteral("Inner")), 1);
    const Item deep = VRL_BookmarksTreeItem::folder(QStringLiteral("Deep"));
    const Item sub = VRL_BookmarksTreeItem::folder(QStringLiteral("Sub"));
    sub->insertChild(bookmark(QStringLiteral("b")), 0);
    deep->insertChild(sub, 0);
    const Item two = VRL_BookmarksTreeItem::folder(QStringLiteral("Two"));
    two->insertChild(bookmark(QStringLiteral("x")), 0);
    two->insertChild(bookmark(QStringLiteral("y")), 1);
    const Item first = bookmark(QStringLiteral("first"), 0);
    const Item sep = VRL_BookmarksTreeItem::separator();
    list << empty << deep << two << first << sep;
    c->showWindow();

    EXPECT_EQ(cell(empty, 1), QStringLiteral("0 items"));
    EXPECT_EQ(cell(deep, 1), QStringLiteral("1 item"));
    EXPECT_EQ(cell(two, 1), QStringLiteral("2 items"));
    EXPECT_EQ(cell(first, 0), QStringLiteral("first"));
    EXPECT_EQ(cell(first, 1), QStringLiteral("Page 1"));
    EXPECT_EQ(cell(sep, 0), QString());
    EXPECT_EQ(cell(sep, 1), QString());
    // An empty folder can still be opened; a separator is never edited and
    // spans the row.
    EXPECT_TRUE(c->model()->hasChildren(c->model()->indexFor(empty->children().at(1).get())));
    EXPECT_FALSE(c->model()->flags(c->model()->indexFor(sep.get())) & Qt::ItemIsEditable);
    EXPECT_TRUE(c->outlineView->isFirstColumnSpanned(c->model()->indexFor(sep.get()).row(), {}));

    // Renaming stores the name and saves.
    EXPECT_TRUE(
        c->model()->setData(c->model()->indexFor(first.get()), QStringLiteral("renamed"), Qt::EditRole));
    EXPECT_EQ(first->name(), QStringLiteral("renamed"));
    EXPECT_EQ(saved().at(3)->name(), QStringLiteral("renamed"));

    // The path bar shows the selected bookmark's file, nothing for a folder.
    select(first);
    EXPECT_EQ(c->pathbar->url(), first->url());
    select(two);
    EXPECT_TRUE(c->pathbar->url().isEmpty());
}

TEST_F(BookmarksWindowFixture, DropsMoveItemsAndKeepTheTreeATree)
{
    VRL_BookmarkList& list = delegate.ensureUserBookmarks();
    const Item folder = VRL_BookmarksTreeItem::folder(QStringLiteral("F"));
    const Item a = bookmark(QStringLiteral("a")), b = bookmark(QStringLiteral("b")),
               d = bookmark(QStringLiteral("d"));
    folder->insertChild(a, 0);
    folder->insertChild(b, 1);
    folder->insertChild(d, 2);
    const Item inner = VRL_BookmarksTreeItem::folder(QStringLiteral("Inner"));
    folder->insertChild(inner, 3);
    const Item loose = bookmark(QStringLiteral("loose"));
    const Item sep = VRL_BookmarksTreeItem::separator();
    list << folder << loose << sep;
    c->showWindow();
    c->outlineView->expandAll();
    const auto row = [&](const Item& i) { return c->rowForItem(i.get()); };

    // Where a drop may go.
    EXPECT_TRUE(c->validateDrop({ row(loose) }, nullptr));
    EXPECT_TRUE(c->validateDrop({ row(loose) }, folder));
    EXPECT_FALSE(c->validateDrop({ row(loose) }, a)); // onto a bookmark
    EXPECT_FALSE(c->validateDrop({ row(loose) }, sep)); // onto a separator
    EXPECT_FALSE(c->validateDrop({ row(folder) }, folder)); // onto itself
    EXPECT_FALSE(c->validateDrop({ row(folder) }, inner)); // into its own sub-folder
    const long long beeps = plat::Beep::count();
    EXPECT_FALSE(c->acceptDrop({ row(folder) }, inner, 0));
    EXPECT_EQ(plat::Beep::count(), beeps + 1);
    EXPECT_EQ(inner->numberOfChildren(), 0);

    // The first of three to position 2 lands second; onto the folder, last.
    EXPECT_TRUE(c->acceptDrop({ row(a) }, folder, 2));
    EXPECT_EQ(names(folder->children()),
        (QStringList {
            QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("Inner") }));
    EXPECT_TRUE(c->acceptDrop({ row(b) }, folder, -1));
    EXPECT_EQ(names(folder->children()),
        (QStringList {
            QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("Inner"), QStringLiteral("b") }));

    // To the top level, and into a folder from the top level.
    EXPECT_TRUE(c->acceptDrop({ row(d) }, nullptr, 0));
    EXPECT_EQ(names(top()).first(), QStringLiteral("d"));
    EXPECT_FALSE(d->parent());
    EXPECT_TRUE(c->acceptDrop({ row(loose) }, inner, -1));
    EXPECT_EQ(loose->parent(), inner);
    const VRL_BookmarkList file = saved();
    EXPECT_EQ(names(file), (QStringList { QStringLiteral("d"), QStringLiteral("F"), QStringLiteral("-") }));

    // The drag data names this outline's rows; other outlines refuse it.
    std::unique_ptr<QMimeData> data(c->model()->mimeData({ c->model()->indexFor(a.get()) }));
    EXPECT_GE(row(a), 0);
    EXPECT_TRUE(c->validateDrop({ row(a) }, nullptr));
    EXPECT_TRUE(c->model()->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, {}));
    VRL_BookmarksOutlineModel other([] { return nullptr; });
    EXPECT_FALSE(other.canDropMimeData(data.get(), Qt::MoveAction, -1, -1, {}));
}

TEST_F(BookmarksWindowFixture, KeysAndDoubleClicks)
{
    VRL_BookmarkList& list = delegate.ensureUserBookmarks();
    const Item a = bookmark(QStringLiteral("a"));
    const Item sep = VRL_BookmarksTreeItem::separator();
    const Item noFile = VRL_BookmarksTreeItem::bookmark(QStringLiteral("nofile"), {}, 0);
    list << a << sep << noFile;
    c->showWindow();

    // Delete and Return with nothing selected beep and are consumed.
    c->outlineView->selectionModel()->clear();
    long long beeps = plat::Beep::count();
    key(Qt::Key_Delete);
    key(Qt::Key_Return);
    EXPECT_EQ(plat::Beep::count(), beeps + 2);
    EXPECT_EQ(list.size(), 3);

    // Return on a separator starts no editing; on a bookmark it edits the name.
    select(sep);
    key(Qt::Key_Return);
    EXPECT_FALSE(c->outlineView->indexWidget(c->model()->indexFor(sep.get())));
    select(a);
    key(Qt::Key_Return);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(c->outlineView->indexWidget(c->model()->indexFor(a.get()))));
    c->outlineView->reset(); // ends the editing

    // A bookmark without a file beeps and says so.
    select(noFile);
    beeps = plat::Beep::count();
    c->doubleClickAction();
    EXPECT_EQ(plat::Beep::count(), beeps + 1);
    bool said = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            said = said || b->text() == QStringLiteral("Invalid bookmark.");
    EXPECT_TRUE(said);
    closeAlerts();
    // A separator opens nothing.
    select(sep);
    beeps = plat::Beep::count();
    c->doubleClickAction();
    EXPECT_EQ(plat::Beep::count(), beeps);

    // Delete removes the selection.
    select(a);
    key(Qt::Key_Delete);
    EXPECT_EQ(names(list), (QStringList { QStringLiteral("-"), QStringLiteral("nofile") }));
}

TEST(BookmarkCells, FramesRulesAndTints)
{
    ImageAndTextCell cell;
    QPixmap image(16, 16);
    image.fill(Qt::red);
    // Without an image the title keeps 3 points for the image slice.
    EXPECT_EQ(cell.titleRectForBounds(QRectF(10, 20, 200, 22)), QRectF(15, 22, 197, 18));
    cell.setImage(image);
    // The field editor starts 5 points right of the image and 2 below the top,
    // 4 points lower than the row.
    EXPECT_EQ(cell.titleRectForBounds(QRectF(10, 20, 200, 22)), QRectF(31, 22, 181, 18));
    QRectF imageFrame, textFrame;
    cell.frames(QRectF(0, 0, 200, 22), 14, &imageFrame, &textFrame);
    EXPECT_EQ(imageFrame, QRectF(0, 0, 16, 22));
    EXPECT_EQ(textFrame, QRectF(16, 4, 184, 14));

    EXPECT_EQ(SeparatorCell::upperRule(QRectF(0, 10, 100, 20)), QRectF(0, 19.5, 84, 1));
    EXPECT_EQ(SeparatorCell::lowerRule(QRectF(0, 10, 100, 20)), QRectF(0, 20.5, 84, 1));

    // A tinted image keeps the transparency of the original.
    QImage source(4, 4, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    source.setPixelColor(1, 1, Qt::red);
    const QImage tinted
        = tintedImageWithColor(QPixmap::fromImage(source), QColor::fromRgbF(0.25f, 0.25f, 0.25f)).toImage();
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(tinted.pixelColor(1, 1).alpha(), 255);
    EXPECT_NEAR(tinted.pixelColor(1, 1).redF(), 0.25, 0.01);
    EXPECT_NEAR(tinted.pixelColor(1, 1).greenF(), 0.25, 0.01);

    // The path bar keeps its height and wants no size of its own.
    ITPathbar bar;
    const int height = bar.height();
    bar.resize(300, height + 40);
    EXPECT_EQ(bar.height(), height);
    EXPECT_EQ(bar.sizeHint().width(), -1);
}
