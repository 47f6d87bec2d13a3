// The outline list of the document window, driven as a user drives it: drags
// between rows, keys, the context menu, renaming in place; and the list
// following the pages and the tree through every change.
#include "document/DocumentWindow.h"
#include "outlines/OutlineListModel.h"
#include "outlines/OutlineView.h"
#include "platform/pdfview/PDFView.h"
#include "tests/outlines/OutlineWindow.h"

#include "platform/pdf/PDFAction.h"
#include "platform/testing/EventPump.h"
#include "platform/ui/DropHelper.h"
#include "platform/ui/Pasteboard.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace outlines_test;

namespace {

// Catches the addresses the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST_F(OutlineList, DragsAnOutlineUnderAnotherAndUndoes)
{
    open(3, "A@0 B@1 C@2");
    click("A");
    std::unique_ptr<QMimeData> data(dragSelected());
    ASSERT_TRUE(drop(data.get(), "C"));
    EXPECT_EQ(describe(doc.data()), "B C(A)");
    EXPECT_EQ(rows(), QStringList({ "B", "C", ".A" }));
    EXPECT_EQ(view->selectedOutlines(), std::vector<VRL_OutlinePtr>({ find(doc.data(), "A") }));
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Move outline");
    EXPECT_TRUE(doc->isDocumentEdited());

    doc->undoManager()->undo();
    plat::EventPump::endEvent();
    EXPECT_EQ(describe(doc.data()), "A B C");
    EXPECT_EQ(rows(), QStringList({ "A", "B", "C" }));
    doc->undoManager()->redo();
    EXPECT_EQ(rows(), QStringList({ "B", "C", ".A" }));
}

TEST_F(OutlineList, RefusesDropsThatWouldBreakTheTreeOrThatItCannotRead)
{
    open(3, "A@0(B@1(C@2)) D@0");
    click("A");
    std::unique_ptr<QMimeData> data(dragSelected());
    EXPECT_FALSE(drop(data.get(), "C")) << "onto a descendant";
    EXPECT_FALSE(drop(data.get(), "A")) << "onto itself";

    QMimeData unknown;
    unknown.setData(QStringLiteral("application/x-unknown"), "A");
    EXPECT_FALSE(drop(&unknown, "D"));

    // A payload of another process names no outlines.
    QMimeData forged;
    plat::Pasteboard(&forged).setData(
        VRL_MovedOutlinesRowsType, "other\n" + doc->sessionID().toUtf8() + "\n0");
    EXPECT_FALSE(drop(&forged, "D"));
    EXPECT_EQ(describe(doc.data()), "A(B(C)) D");
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(OutlineList, DroppedPagesAndTextBecomeOutlines)
{
    open(5, "A@0");
    QMimeData pages;
    plat::Pasteboard(&pages).setData(VRL_OutlineListPageRowsType,
        plat::Pasteboard::processToken() + '\n' + doc->sessionID().toUtf8() + '\n'
            + plat::DropHelper::encodeRows({ 3, 1, 4 }));
    ASSERT_TRUE(drop(&pages, "A"));
    EXPECT_EQ(describe(doc.data(), true), "A@0(Page 2@1 Page 4@3 Page 5@4)");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Add outlines for pages");
    EXPECT_TRUE(find(doc.data(), "A")->isOpen());
    const auto made = find(doc.data(), "Page 4")->destination();
    EXPECT_EQ(made.point(), QPointF(0, 792)) << "the page's top-left corner";

    QMimeData text;
    text.setText(QStringLiteral("  Summary 3 \n"));
    ASSERT_TRUE(drop(&text, {}));
    EXPECT_EQ(describe(doc.data(), true), "A@0(Page 2@1 Page 4@3 Page 5@4) Summary@2");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Add outline");
    doc->undoManager()->undo();
    doc->undoManager()->undo();
    EXPECT_EQ(describe(doc.data(), true), "A@0");
}

TEST_F(OutlineList, KeysIndentOutdentDeleteAndRename)
{
    open(3, "A@0 B@1 C@2");
    view->setFocus();
    click("B");
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(describe(doc.data()), "A(B) C");
    EXPECT_EQ(rows(), QStringList({ "A", ".B", "C" }));
    click("C");
    QTest::keyClick(view, Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(describe(doc.data()), "A(C B)") << "Alt-Tab makes it the first child";
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(describe(doc.data()), "A(B) C");
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(describe(doc.data()), "A(B) C") << "a top-level outline stays";
    click("A");
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(describe(doc.data()), "A(B) C") << "the first child stays";

    click("B");
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Bee"));
    QTest::keyClick(editor, Qt::Key_Return);
    plat::EventPump::endEvent();
    EXPECT_EQ(describe(doc.data()), "A(Bee) C");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Edit outline label");
    EXPECT_EQ(rows(), QStringList({ "A", ".Bee", "C" }));

    click("A");
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(describe(doc.data()), "C");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Remove outlines");
    doc->undoManager()->undo();
    EXPECT_EQ(describe(doc.data()), "A(Bee) C");
    doc->undoManager()->undo();
    EXPECT_EQ(describe(doc.data()), "A(B) C");
}

TEST_F(OutlineList, ContextMenuSelectsALevel)
{
    open(3, "A@0(B@1(C@2) D@1) E@2(F@2)");
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            titles << a->text();
    EXPECT_EQ(titles,
        QStringList({ "Remove Selected Outlines", "Edit Destination", "Find and Replace…", "Select Level 1",
            "Select Level 2", "Select Level 3" }));
    menu->actions().at(5)->trigger(); // "Select Level 2"
    EXPECT_EQ(view->selectedOutlines(),
        std::vector<VRL_OutlinePtr>({ find(doc.data(), "B"), find(doc.data(), "D"), find(doc.data(), "F") }));
    EXPECT_EQ(rows(), QStringList({ "A", ".B", ".D", "E", ".F" }));
    menu->actions().at(0)->trigger(); // remove them
    EXPECT_EQ(describe(doc.data()), "A E");
}

// The list follows the pages: outlines of a removed page go with it, and
// every row leads to its own page after pages are removed, put back or moved.
TEST_F(OutlineList, FollowsPageChanges)
{
    open(4, "A@0 B@1 C@2 D@3");
    doc->removeObjectFromPagesAtIndex(1);
    plat::EventPump::endEvent();
    EXPECT_EQ(rows(), QStringList({ "A", "C", "D" }));
    click("C");
    EXPECT_EQ(canvasPage(), 1);
    click("D");
    EXPECT_EQ(canvasPage(), 2);

    doc->undoManager()->undo();
    plat::EventPump::endEvent();
    EXPECT_EQ(rows(), QStringList({ "A", "B", "C", "D" }));
    click("B");
    EXPECT_EQ(canvasPage(), 1);
    doc->undoManager()->redo();
    plat::EventPump::endEvent();
    EXPECT_EQ(rows(), QStringList({ "A", "C", "D" }));

    // The last page moved to the front: D leads to the first page.
    const auto last = doc->objectInPagesAtIndex(2);
    doc->moveObjectOutOfPagesAtIndex(2);
    doc->moveObjectIntoPagesAtIndex(last, 0);
    plat::EventPump::endEvent();
    click("D");
    EXPECT_EQ(canvasPage(), 0);
    click("A");
    EXPECT_EQ(canvasPage(), 1);

    ASSERT_TRUE(doc->revertToContentsOfUrl(doc->fileUrl(), QStringLiteral("com.adobe.pdf"), nullptr));
    plat::EventPump::endEvent();
    EXPECT_EQ(rows(), QStringList({ "A", "B", "C", "D" }));
    click("C");
    EXPECT_EQ(canvasPage(), 2);
}

// A document read again from its file (Revert) has a new tree: the list
// shows it at once, before the canvas moves to the pages read back and asks
// the list for the row of its page, and holds nothing of the tree that went
// with the old pages.
TEST_F(OutlineList, ShowsTheTreeReadBackOnRevert)
{
    open(3, "A@0 B@1 C@2");
    find(doc.data(), "C")->setLabel(QStringLiteral("Changed"));
    click("B");
    EXPECT_EQ(canvasPage(), 1);
    std::weak_ptr<plat::PDFOutline> oldRoot = doc->sourcePDFDocument()->outlineRoot();
    ASSERT_TRUE(doc->revertToContentsOfUrl(doc->fileUrl(), QStringLiteral("com.adobe.pdf"), nullptr));
    const auto root = doc->sourcePDFDocument()->outlineRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(view->outlineModel()->shownRoot(), root);
    EXPECT_TRUE(oldRoot.expired()) << "the list let go of the old tree";
    plat::EventPump::endEvent();
    EXPECT_EQ(rows(), QStringList({ "A", "B", "C" }));
    click("C");
    EXPECT_EQ(canvasPage(), 2);
}

// Turning a page replaces it by an upright copy: the list shows the outlines
// again once the pages are in place, leading to the turned page.
TEST_F(OutlineList, ShowsTheOutlinesAgainAfterAPageIsTurned)
{
    open(4, "A@0 B@1 C@2 D@3");
    bool done = false;
    doc->rotatePagesWithIndexes({ 2 }, 90, [&] { done = true; });
    ASSERT_TRUE(plat::EventPump::until([&] { return done; }));
    plat::EventPump::endEvent();
    EXPECT_EQ(rows(), QStringList({ "A", "B", "C", "D" }));
    click("C");
    EXPECT_EQ(canvasPage(), 2);
}

// Selecting an outline shows a page of this document; a web or file target
// never opens on a mere selection.
TEST_F(OutlineList, SelectingNeverOpensAWebAddressOrAFile)
{
    open(3, "A@0 Web File B@2");
    find(doc.data(), "Web")->setAction(std::make_shared<plat::PDFActionURL>(QUrl("https://example.org/")));
    find(doc.data(), "File")
        ->setAction(std::make_shared<plat::PDFActionURL>(QUrl::fromLocalFile("/bin/true")));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    click("B");
    EXPECT_EQ(canvasPage(), 2);
    click("Web");
    QTest::keyClick(view, Qt::Key_Down);
    click("A");
    EXPECT_EQ(canvasPage(), 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(catcher.opened.isEmpty()) << catcher.opened.value(0).toString().toStdString();
}

#include "OutlineListTest.moc"
