// The document window: its panes, toggles and limits, the busy state, the
// thumbnails' attachment, the password prompt of a locked file and the
// working settings the window starts.
#include "document/DocumentWindow.h"
#include "document/DocumentProgress.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowIcons.h"

#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/undo/UndoManager.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Kept at namespace scope so that the lambdas without captures that search the registered types
// can use it.
const QString kPdf = QStringLiteral("com.adobe.pdf");

// At a resolution of 72 one drawing unit is one point, so the page is 612 by 792 points, taller
// than wide, which the page turning test relies on. The writer starts with a page of its own, so
// newPage runs from the second page on: four times for five pages.
void writePdf(const QString& path, int pages)
{
    QPdfWriter w(path);
    w.setResolution(72);
    w.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.drawText(QPointF(72, 100), QStringLiteral("Page %1").arg(i + 1));
    }
}

class DocumentWindowTest : public ::testing::Test
{
protected:
    // Opens a five-page file in a window of known size. The animation time is set to 0 before the
    // window shows, so that panes toggled by a test stand at their final place when the call
    // returns.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Five.pdf"));
        writePdf(path, 5);
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->makeWindowControllers();
        ASSERT_EQ(doc->windowControllers().size(), 1);
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 800);
        doc->showWindows();
        // The layout reaches the split view through events. Divider positions mean nothing before
        // that, so no test starts until the split view is wider than 1000.
        ASSERT_TRUE(plat::EventPump::until([&] { return wc->splitView()->width() > 1000; }));
    }
    void TearDown() override
    {
        // Null when a test closed the window itself and the document was deleted, or when SetUp
        // stopped early; there is nothing to close then.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
    }
    // Distance of a main divider from the left edge. Divider 0 ends the side lists, so its
    // position is their width; divider 1 begins the outline list, whose width is the split view's
    // width less this position.
    double divider(int i) const { return wc->splitView()->positionOfDivider(i); }

    QTemporaryDir dir;
    QPointer<PDFVarnelDocument> doc;
    // A plain pointer that is not cleared when the document goes. After a test has closed the
    // window, check doc before using it.
    DocumentWindowController* wc = nullptr;
};

} // namespace

TEST_F(DocumentWindowTest, HasItsPanesControlsAndHiddenRibbons)
{
    auto* window = qobject_cast<QMainWindow*>(wc->window());
    ASSERT_TRUE(window);
    EXPECT_EQ(wc->splitView()->count(), 3);
    EXPECT_EQ(wc->bookmarksSplitView()->count(), 2);
    EXPECT_EQ(wc->canvasSplitView()->count(), 2);
    EXPECT_EQ(wc->listsTabView()->count(), 3);
    // The thumbnails are tab 1 of the lists; the test of the sections control depends on this
    // number.
    EXPECT_EQ(wc->listsTabView()->widget(1), wc->thumbnailView());
    EXPECT_EQ(wc->pdfView()->document(), doc->sourcePDFDocument());
    EXPECT_TRUE(wc->toolbar()->isVisible());
    EXPECT_FALSE(wc->topRibbonTabView()->isVisible()) << "the progress ribbon starts hidden";
    EXPECT_FALSE(wc->isPreviewCanvasRibbonShown()) << "the canvas ribbon starts hidden";
    EXPECT_FALSE(wc->isAssistantShown());
    EXPECT_TRUE(wc->isShowingLeftSideList());
    // 186 is the width the side lists open with, and also their smallest width when the divider is
    // dragged.
    EXPECT_DOUBLE_EQ(divider(0), 186);
    EXPECT_EQ(wc->pagesListView()->model()->rowCount(), 5);
    EXPECT_EQ(wc->statusBarRightSideLabel()->text(), QStringLiteral("Page 1 of 5"));
    // Segment tool tips of the toolbar items (English strings table).
    EXPECT_EQ(
        wc->activeViewSectionsSegmentedControl()->toolTip(2), QStringLiteral("Toggle Light Table Mode"));
    EXPECT_EQ(wc->activeListSegmentedControl()->toolTip(1), QStringLiteral("Thumbnails"));
    // Every segment has an image (our templates or the theme's).
    for (auto* c : wc->toolbar()->findChildren<plat::SegmentedControl*>())
        for (int i = 0; i < c->segmentCount(); ++i)
            EXPECT_FALSE(c->image(i).isNull()) << c->objectName().toStdString() << " " << i;
    // The ribbon menus keep their items, translated from English titles.
    QMenu* text = wc->dynamicAnnotationsRibbonSegmentedControl()->menu(1);
    ASSERT_TRUE(text);
    // Both indexes count from 0: the menu of the second segment, and the second item in it.
    EXPECT_EQ(text->actions().at(1)->text(), QStringLiteral("Free Text Annotation (Dynamic)"));
}

// Follows the panes through their different toggles. The steps build on one another: each block
// starts from the state the one before left, so moving a block changes the widths to expect.
TEST_F(DocumentWindowTest, PaneTogglesAndTheSectionsControl)
{
    // Read once at the start: toggling panes shares out the same total width, so it still serves
    // for the outline list below.
    const double width = wc->splitView()->width();
    wc->toggleLeftSideListsState();
    EXPECT_FALSE(wc->isShowingLeftSideList());
    EXPECT_FALSE(wc->activeViewSectionsSegmentedControl()->isSelected(0));
    wc->toggleLeftSideListsState();
    EXPECT_TRUE(wc->isShowingLeftSideList());
    EXPECT_DOUBLE_EQ(divider(0), 186);
    wc->togglePageListState();
    wc->togglePageListState();
    // The same lists come back at another width depending on the command: 254 after the page list
    // toggle, 186 after the side lists toggle.
    EXPECT_DOUBLE_EQ(divider(0), 254);

    // hideLeftSideLists with the side lists hidden shows them at 186.
    wc->hideLeftSideLists();
    EXPECT_FALSE(wc->isShowingLeftSideList());
    // The second call finds the lists hidden and shows them, in spite of the method's name.
    wc->hideLeftSideLists();
    EXPECT_DOUBLE_EQ(divider(0), 186);

    // The test file has no outline: the outline list starts hidden.
    EXPECT_FALSE(wc->isShowingBookmarksList());
    wc->toggleBookmarksListState();
    EXPECT_TRUE(wc->isShowingBookmarksList());
    // In a split view 1200 wide the divider stands at about 954, which leaves 246 for the outline
    // list. One pixel of slack allows for rounding and the divider itself.
    EXPECT_NEAR(width - divider(1), 246, 1);
    EXPECT_TRUE(wc->activeViewSectionsSegmentedControl()->isSelected(1));

    // Thumbnails filling the window, then back: side lists at 254, outline hidden.
    auto* sections = wc->activeViewSectionsSegmentedControl();
    // The segment is set first and the handler called after it, the state a click would leave. The
    // handler is called with the same index both ways, so the segment's state is what tells
    // filling the window from going back.
    sections->setSelected(true, 2);
    wc->sectionsDisplayChanged(2);
    EXPECT_FALSE(wc->isShowingPreviewCanvas());
    EXPECT_FALSE(wc->isShowingBookmarksList());
    EXPECT_EQ(wc->listsTabView()->currentIndex(), 1);
    // The thumbnails are attached to the canvas here because their tab is the one showing.
    EXPECT_EQ(wc->thumbnailView()->pdfView(), wc->pdfView());
    sections->setSelected(false, 2);
    wc->sectionsDisplayChanged(2);
    EXPECT_DOUBLE_EQ(divider(0), 254);
    // The outline list showed before the thumbnails filled the window, yet it does not return with
    // the other panes.
    EXPECT_FALSE(wc->isShowingBookmarksList());
    EXPECT_TRUE(sections->isSelected(0));
    EXPECT_FALSE(sections->isSelected(1));
    EXPECT_FALSE(sections->isSelected(2));
}

TEST_F(DocumentWindowTest, DraggedDividersStopAtTheirLimits)
{
    // The limit of the second divider exists only while the outline list shows, and the test file
    // has no outline, so the list is normally hidden here.
    if (!wc->isShowingBookmarksList())
        wc->toggleBookmarksListState();
    const double width = wc->splitView()->width();
    // A drag to 60 would leave the side lists 60 wide; the divider stops at their minimum of 186
    // instead of closing them.
    wc->splitView()->dragDivider(0, 60);
    EXPECT_DOUBLE_EQ(divider(0), 186);
    wc->splitView()->dragDivider(1, width - 80);
    // The drag asks for an outline list of 80, but it keeps at least 246. In a split view 1200
    // wide the divider must end between 952 and 954: the minimum is strict, the slack lies on the
    // wide side.
    EXPECT_LE(divider(1), width - 246);
    EXPECT_GE(divider(1), width - 246 - 2);
    wc->toggleBookmarksEditorState();
    const double h = wc->bookmarksSplitView()->height();
    wc->bookmarksSplitView()->dragDivider(0, 10);
    // Dragging to 10 would give the lower pane nearly the whole height; it stops at 283. With a
    // height of 700 the divider cannot go above 417, or 416 with the pixel of slack.
    EXPECT_GE(wc->bookmarksSplitView()->positionOfDivider(0), h - 283 - 1);
}

// Resizing the window (the desktop, or a ribbon that needs more room) gives
// the change to the panes that show: the hidden outline list stays hidden,
// whatever pixel the panes' shares leave over.
TEST_F(DocumentWindowTest, ResizingTheWindowLeavesTheHiddenOutlineListHidden)
{
    ASSERT_FALSE(wc->isShowingBookmarksList());
    // The widths go up and down by uneven amounts: from 1200 by +37, -26, +92 and -153. The shares
    // of the panes then leave odd pixels over, which must not open the hidden list.
    for (const int width : { 1237, 1211, 1303, 1150 }) {
        SCOPED_TRACE(width);
        wc->window()->resize(width, 800);
        ASSERT_TRUE(plat::EventPump::until([&] { return wc->window()->width() == width; }));
        plat::EventPump::endEvent();
        // Checked again after another event turn: a layout that needed more room could have pushed
        // the window wider in the meantime.
        EXPECT_EQ(wc->window()->width(), width);
        EXPECT_FALSE(wc->isShowingBookmarksList());
        EXPECT_TRUE(wc->isShowingLeftSideList());
    }
}

// The page shown is taken out: the page controls show no number for the
// page gone (never one past the largest number), and the right one again
// once the canvas moves.
TEST_F(DocumentWindowTest, PageControlsShowNoNumberForAPageTakenOut)
{
    auto* field = wc->window()->findChild<QLineEdit*>(QStringLiteral("toolbarPageNumberTextField"));
    ASSERT_TRUE(field);
    wc->pdfView()->goToLastPage();
    plat::EventPump::endEvent();
    EXPECT_EQ(wc->statusBarRightSideLabel()->text(), QStringLiteral("Page 5 of 5"));
    QStringList shown;
    // Records every text the field takes on the way, not just the last one, so a wrong number that
    // shows for a moment is caught too.
    QObject::connect(field, &QLineEdit::textChanged, field, [&](const QString& t) { shown << t; });
    // The last page is the one on the canvas. With it gone the largest number is 4, so a 5 left in
    // the field would be one past the end.
    doc->removeObjectFromPagesAtIndex(4);
    plat::EventPump::endEvent();
    // A text that is no number converts to 0 and fails as well, so the field must be empty or hold
    // 1 to 4.
    for (const QString& t : shown)
        EXPECT_TRUE(t.isEmpty() || (t.toInt() >= 1 && t.toInt() <= 4)) << t.toStdString();
    EXPECT_FALSE(wc->statusBarRightSideLabel()->text().contains(QLatin1Char('-')))
        << wc->statusBarRightSideLabel()->text().toStdString();
    wc->pdfView()->goToFirstPage();
    plat::EventPump::endEvent();
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    EXPECT_EQ(wc->statusBarRightSideLabel()->text(), QStringLiteral("Page 1 of 4"));
}

TEST_F(DocumentWindowTest, ThumbnailsFollowTheCanvasOnlyOnTheirTab)
{
    // The window opens on another tab, so the thumbnails have no canvas to follow yet.
    EXPECT_EQ(wc->thumbnailView()->pdfView(), nullptr);
    wc->showThumbnails();
    EXPECT_EQ(wc->thumbnailView()->pdfView(), wc->pdfView());
    EXPECT_TRUE(wc->statusBarLeftSideLabel()->text().isEmpty());
    wc->showSearch();
    EXPECT_EQ(wc->thumbnailView()->pdfView(), nullptr);
    EXPECT_TRUE(wc->listStatusLabel()->isVisibleTo(wc->window()));
    wc->showPageList();
    EXPECT_FALSE(wc->listStatusLabel()->isVisibleTo(wc->window()));
    // Rows count from 0 and labels from 1: selecting row 2 also moves the canvas to page 3.
    wc->pagesListView()->selectRow(2);
    EXPECT_EQ(wc->statusBarLeftSideLabel()->text(), QStringLiteral("1 of 5 pages selected"));
    EXPECT_EQ(wc->statusBarRightSideLabel()->text(), QStringLiteral("Page 3 of 5"));
}

// The page commands of the menus (turning, merging, boxes) act on the pages
// selected in the side list shown, not on the page the canvas shows.
TEST_F(DocumentWindowTest, PageCommandsTakeThePagesSelectedInTheSideList)
{
    QTableView* list = wc->pagesListView();
    // Replaces the selection with the given rows. Columns 0 to 2 of each row are selected because
    // selectedRows() reports a row only when all its columns are selected.
    const auto selectRows = [&](const QList<int>& rows) {
        QItemSelection selection;
        for (const int row : rows)
            selection.select(list->model()->index(row, 0), list->model()->index(row, 2));
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    };
    // Sorted because the selection model promises no order, and the result is compared with an
    // ordered list.
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Lists the pages that look wider than tall, whether the turn is kept as a rotation or was
    // worked into the page. A 612 by 792 box turned by 90 counts, and so does a 792 by 612 box at
    // 0; a 792 by 612 box turned by 90 does not.
    const auto landscape = [&] {
        QList<int> pages;
        for (int i = 0; i < doc->countOfPages(); ++i) {
            const auto page = doc->objectInPagesAtIndex(i);
            const QSizeF size = page->boundsForBox(plat::PDFDisplayBox::Media).size();
            if ((page->rotation() % 180 == 0) != (size.width() < size.height()))
                pages << i;
        }
        return pages;
    };
    selectRows({ 1, 3 });
    // The canvas goes to the page at index 4, which is not selected, so a command that took the
    // canvas's page would show up in the result.
    wc->pdfView()->goToPage(wc->pdfView()->document()->pageAtIndex(4));
    EXPECT_EQ(doc->indexSetWithSelectedPages(), (QList<qint64> { 1, 3 }));

    // Turned while the list has the focus: both selected pages turn, and the
    // list selects them again once the turned pages are rebuilt upright.
    list->setFocus();
    doc->rotateRight();
    // The turned pages are rebuilt in the background. Waiting for that is not enough for the list,
    // which takes up its selection again through events; hence the second wait below.
    ASSERT_TRUE(doc->waitForBackgroundWork(60000));
    EXPECT_TRUE(plat::EventPump::until([&] {
        return selectedRows() == QList<int> { 1, 3 };
    })) << selectedRows().size();
    EXPECT_EQ(landscape(), (QList<int> { 1, 3 }));

    // With the canvas focused the turn is for the canvas's selected
    // objects; with none selected there, for the pages again.
    wc->pdfView()->setFocus();
    doc->rotateRight();
    ASSERT_TRUE(doc->waitForBackgroundWork(60000));
    // A second quarter turn stands pages 1 and 3 upright again, so no page is wider than tall. Had
    // the turn gone to nothing, both would still be listed.
    EXPECT_TRUE(plat::EventPump::until([&] { return landscape().isEmpty(); })) << landscape().size();

    // The thumbnails' selection counts while their tab shows.
    wc->showThumbnails();
    // The thumbnails are filled in through events once their tab shows; item() has nothing to give
    // before that.
    ASSERT_TRUE(plat::EventPump::until([&] { return wc->thumbnailView()->count() == 5; }));
    wc->thumbnailView()->clearSelection();
    wc->thumbnailView()->item(0)->setSelected(true);
    wc->thumbnailView()->item(2)->setSelected(true);
    // The page list still has its own selection, but its tab is hidden, so the thumbnails decide.
    EXPECT_EQ(doc->indexSetWithSelectedPages(), (QList<qint64> { 0, 2 }));
    // The page list's count shows only on its own tab.
    selectRows({ 4 });
    EXPECT_TRUE(wc->statusBarLeftSideLabel()->text().isEmpty());
    wc->showPageList();
    // The selection made while the list was hidden was kept and counts again with its tab.
    EXPECT_EQ(doc->indexSetWithSelectedPages(), (QList<qint64> { 4 }));
    EXPECT_EQ(wc->statusBarLeftSideLabel()->text().toStdString(), "1 of 5 pages selected");
}

// The thumbnails fill their pane in rows as wide as it is, and a drag still
// puts pages where the user points: the right half of a thumbnail drops
// after it, the left half before it, each one step that Undo takes back.
TEST_F(DocumentWindowTest, ThumbnailsFillThePaneAndDropsLandBetweenNeighbours)
{
    wc->showThumbnails();
    plat::PDFThumbnailView* thumbs = wc->thumbnailView();
    ASSERT_TRUE(plat::EventPump::until([&] { return thumbs->count() == 5; }));
    auto* slider = wc->window()->findChild<QSlider*>(QStringLiteral("thumbnailSizeSlider"));
    ASSERT_TRUE(slider && slider->isVisible());
    slider->setValue(slider->minimum()); // the smallest thumbnails, as the user drags the slider
    plat::EventPump::endEvent();
    // The slider's value reaches the thumbnails later, through events.
    ASSERT_TRUE(plat::EventPump::until([&] { return thumbs->thumbnailSize().width() == slider->minimum(); }));
    // A list view puts off its layout. Without doing it now, the rectangles read below could still
    // be those of the former size.
    thumbs->doItemsLayout();
    const QRect first = thumbs->visualItemRect(thumbs->item(0));
    const QRect second = thumbs->visualItemRect(thumbs->item(1));
    // Without room for two in a row the left and right halves would not decide the drop, and the
    // checks below would test the other rule.
    ASSERT_GT(thumbs->viewport()->width(), 2 * first.width()) << "the pane holds two thumbnails side by side";
    EXPECT_EQ(second.top(), first.top()) << "the second thumbnail is beside the first, not below it";
    EXPECT_GT(second.left(), first.right());

    const auto pdf = wc->pdfView()->document();
    const auto pages = pdf->pages();
    // Gives, for each place in the document now, the index that page had at the start, found by
    // comparing the page objects themselves. A result of 1, 0, 2, 3, 4 means the first two pages
    // changed places; a page that is not one of the first five would show as 5.
    const auto order = [&] {
        QList<int> out;
        for (const auto& p : pdf->pages())
            out << int(std::find(pages.begin(), pages.end(), p) - pages.begin());
        return out;
    };
    // Sends the viewport the whole course of a drag, enter, move and drop, as the view would get
    // it from a real one. The page is given by its place at that moment, not by its first index.
    // The mime data lives until the three events are handled, and the event turn lets the
    // thumbnails follow the new order before rectangles are read again.
    const auto dropAt = [&](int page, QPoint at) {
        std::unique_ptr<QMimeData> data(thumbs->mimeDataForPages({ pdf->pageAtIndex(page) }));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thumbs->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thumbs->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(thumbs->viewport(), &drop);
        plat::EventPump::endEvent();
        return drop.isAccepted();
    };
    // Asked anew for each drop, because the thumbnails change after a move and a stored rectangle
    // could be out of date.
    const auto rectOf = [&](int row) { return thumbs->visualItemRect(thumbs->item(row)); };
    // The first page onto the right half of the second: after it.
    ASSERT_TRUE(dropAt(0, QPoint(rectOf(1).right() - 3, rectOf(1).center().y())));
    EXPECT_EQ(order(), (QList<int> { 1, 0, 2, 3, 4 }));
    // The last page onto the left half of the first: before it.
    ASSERT_TRUE(dropAt(4, QPoint(rectOf(0).left() + 3, rectOf(0).center().y())));
    // The page in place 4 goes to the front of 1, 0, 2, 3, 4, which gives 4, 1, 0, 2, 3.
    EXPECT_EQ(order(), (QList<int> { 4, 1, 0, 2, 3 }));
    // Past the last thumbnail, beside it in its row: to the end.
    const QRect last = rectOf(thumbs->count() - 1);
    ASSERT_TRUE(dropAt(0, QPoint(last.right() + 4, last.center().y())));
    // Place 0 holds the former last page at this point, so moving it to the end brings back 1, 0,
    // 2, 3, 4.
    EXPECT_EQ(order(), (QList<int> { 1, 0, 2, 3, 4 }));
    // The three drops need three undos. The first takes back just the last drop; were the moves
    // joined into one step, the original order would already be back here.
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("undo"), nullptr, wc->pdfView()));
    EXPECT_EQ(order(), (QList<int> { 4, 1, 0, 2, 3 }));
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("undo"), nullptr, wc->pdfView()));
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("undo"), nullptr, wc->pdfView()));
    EXPECT_EQ(order(), (QList<int> { 0, 1, 2, 3, 4 }));
    // The thumbnails still show the pages in order and in rows.
    ASSERT_TRUE(plat::EventPump::until([&] { return thumbs->count() == 5; }));
    EXPECT_EQ(rectOf(1).top(), rectOf(0).top());

    // The largest thumbnails stand one a row: there the lower half drops
    // after, wherever across the thumbnail the pointer is.
    slider->setValue(slider->maximum());
    plat::EventPump::endEvent();
    ASSERT_TRUE(plat::EventPump::until([&] { return thumbs->thumbnailSize().width() == slider->maximum(); }));
    thumbs->doItemsLayout();
    // Makes sure that the thumbnails do stand one below the other, since that is what changes the
    // rule for drops.
    ASSERT_GT(rectOf(1).top(), rectOf(0).top());
    ASSERT_TRUE(dropAt(0, QPoint(rectOf(1).left() + 3, rectOf(1).bottom() - 3)));
    // The point was in the left half but the lower part. By the rule for rows the page would have
    // landed before the second one, and nothing would have moved.
    EXPECT_EQ(order(), (QList<int> { 1, 0, 2, 3, 4 }));
    ASSERT_TRUE(dropAt(4, QPoint(rectOf(0).right() - 3, rectOf(0).top() + 3)));
    // Here the point was in the right half but the upper part: the page goes before the first. The
    // rule for rows would have given 1, 4, 0, 2, 3.
    EXPECT_EQ(order(), (QList<int> { 4, 1, 0, 2, 3 }));
}

// Pages taken out or put back: the status bar counts the rows the list has
// and the selection it keeps; undoing a removal selects the page again.
TEST_F(DocumentWindowTest, SelectionFeedbackFollowsRemovedAndRestoredPages)
{
    QTableView* list = wc->pagesListView();
    QLabel* status = wc->statusBarLeftSideLabel();
    list->selectRow(1);
    EXPECT_EQ(status->text().toStdString(), "1 of 5 pages selected");
    plat::UndoManager* um = doc->undoManager();
    // Grouping by event is turned off and the group opened by hand, so that the removal is exactly
    // one step for the undo below, whatever else the event loop does.
    um->setGroupsByEvent(false);
    um->beginUndoGrouping();
    doc->removeObjectFromPagesAtIndex(0);
    um->endUndoGrouping();
    EXPECT_TRUE(plat::EventPump::until([&] { return list->model()->rowCount() == 4; }));
    // The text is built from the selection the list really has, so the test asks for agreement
    // between the two and leaves open how many rows stay selected.
    EXPECT_EQ(status->text().toStdString(),
        QStringLiteral("%1 of 4 pages selected")
            .arg(list->selectionModel()->selectedRows().size())
            .toStdString());
    um->undo();
    EXPECT_TRUE(plat::EventPump::until([&] { return list->model()->rowCount() == 5; }));
    // Row 1 was selected at the start. After the undo the returned page in row 0 is selected, and
    // it alone.
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(status->text().toStdString(), "1 of 5 pages selected");
}

TEST_F(DocumentWindowTest, StatusBarToggleIsRememberedForNewWindows)
{
    auto& defaults = plat::UserDefaults::standard();
    // The start value comes from stored preferences, so everything is compared with it and not
    // with a fixed true or false. The second toggle also puts the stored value back.
    const bool was = wc->isStatusBarShown();
    wc->toggleStatusBar();
    EXPECT_NE(wc->isStatusBarShown(), was);
    EXPECT_EQ(defaults.boolFor(QStringLiteral("ShowStatusbarOnNewDocumentWindows")), !was);
    wc->toggleStatusBar();
    EXPECT_EQ(wc->isStatusBarShown(), was);
    EXPECT_EQ(wc->statusBar()->height(), 22);
    EXPECT_EQ(defaults.boolFor(QStringLiteral("ShowStatusbarOnNewDocumentWindows")), was);
}

// Menu items get their title and check mark when they are validated. Each check makes a new item
// and validates it, so it reflects the window at that moment.
TEST_F(DocumentWindowTest, MenuItemsOfThePanesSayWhatTheyWouldDo)
{
    // Validated as a menu does it, through the responder chain from the window.
    const auto validated = [&](const QString& command) {
        plat::UserInterfaceItem item { command };
        EXPECT_TRUE(plat::ResponderChain::validate(item, wc->window())) << command.toStdString();
        return item;
    };
    const auto title = [&](const char* command) { return validated(QString::fromLatin1(command)).title(); };
    const auto state = [&](const QString& command) { return validated(command).state(); };
    // One row for each toggle: the command whose item is validated, the call that toggles, and the
    // titles in the opening state and after one toggle.
    struct Toggle
    {
        const char* command;
        std::function<void()> toggle;
        const char* before;
        const char* after;
    };
    const Toggle toggles[] = {
        { "toggleStatusBar", [&] { wc->toggleStatusBar(); }, "Hide Status Bar", "Show Status Bar" },
        { "toggleLeftSideListsState", [&] { wc->toggleLeftSideListsState(); }, "Hide Lists", "Show Lists" },
        { "toggleRightSideListsState", [&] { wc->toggleBookmarksListState(); }, "Show Outlines",
            "Hide Outlines" },
        { "toggleToolbarShown", [&] { wc->toggleToolbarShown(); }, "Hide Toolbar", "Show Toolbar" },
    };
    // Each toggle runs twice, so a row leaves the window as it found it and the rows do not depend
    // on their order. The outline row starts with "Show" because the test file has no outline.
    for (const Toggle& t : toggles) {
        EXPECT_EQ(title(t.command), QLatin1String(t.before)) << t.command;
        t.toggle();
        EXPECT_EQ(title(t.command), QLatin1String(t.after)) << t.command;
        t.toggle();
        EXPECT_EQ(title(t.command), QLatin1String(t.before)) << t.command;
    }

    // After each step only the item named is checked in its group: the list
    // tab shown; "Don't Split" or the orientation of the split.
    const QStringList lists { "showPageList", "showThumbnails", "showSearch" };
    const QStringList splits { "dontSplit", "splitHorizontal", "splitVertical" };
    // The steps run in order on the same window. The first step for the splits does nothing on
    // purpose: it checks the state the window opens with.
    const struct
    {
        std::function<void()> act;
        // A reference to one of the two lists above, which must stay declared before this table
        // and live as long as it.
        const QStringList& group;
        QString on;
    } steps[] = {
        { [&] { wc->showThumbnails(); }, lists, "showThumbnails" },
        { [&] { wc->showSearch(); }, lists, "showSearch" },
        { [&] { wc->showPageList(); }, lists, "showPageList" },
        { [] {}, splits, "dontSplit" },
        { [&] { wc->splitVertical(); }, splits, "splitVertical" },
        { [&] { wc->splitHorizontal(); }, splits, "splitHorizontal" },
        { [&] { wc->dontSplit(); }, splits, "dontSplit" },
    };
    for (const auto& step : steps) {
        step.act();
        // Every command of the group is checked, not just the expected one, so two marks at once
        // would fail.
        for (const QString& command : step.group)
            EXPECT_EQ(state(command), command == step.on ? Qt::Checked : Qt::Unchecked)
                << step.on.toStdString() << ": " << command.toStdString();
    }
}

TEST_F(DocumentWindowTest, CloseIsRefusedWhileBusyAndTheVeilDims)
{
    DocumentProgress* progress = doc->progress();
    // From here the document counts as busy until endLongWindedOperation. The toolbar and the
    // closing of the window follow this state.
    progress->beginLongWindedOperation();
    progress->showProgressRibbonWithMinValue(0, 3, false);
    EXPECT_TRUE(wc->topRibbonTabView()->isVisible());
    EXPECT_FALSE(wc->toolbar()->isEnabled());
    const auto shownBox = []() -> QMessageBox* {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    };
    // Answers the box on screen by the text of its button and returns what the box said. The text
    // is read before the click, as the box may not outlive it. With no box it records a failure
    // and returns an empty text, so the checks on the text fail too instead of crashing.
    const auto answer = [&](const QString& button) {
        QMessageBox* box = shownBox();
        EXPECT_TRUE(box);
        if (!box)
            return QString();
        const QString said = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                b->click();
        // Waits up to two seconds for the box to go, so that the next question is not mistaken for
        // this one.
        plat::EventPump::until([&] { return !shownBox(); }, 2000);
        return said;
    };
    // A job that can stop: closing asks whether to stop it; kept, it runs on.
    EXPECT_FALSE(wc->window()->close());
    plat::EventPump::endEvent();
    EXPECT_TRUE(answer(QStringLiteral("Cancel")).contains(QStringLiteral("still busy")));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(wc->window()->isVisible());
    // Answering Cancel refuses the closing and must not be taken as a request to cancel the job.
    EXPECT_FALSE(progress->userCancelRequested());
    // One that cannot: closing says why it stays open.
    progress->setCancellable(false);
    EXPECT_FALSE(wc->window()->close());
    plat::EventPump::endEvent();
    EXPECT_TRUE(answer(QStringLiteral("OK")).contains(QStringLiteral("cannot close while it is busy")));
    // Tried while the job cannot stop: the request has to be dropped, not kept for when the job
    // can be cancelled again.
    wc->cancelOperation();
    EXPECT_FALSE(progress->userCancelRequested()) << "a job that cannot stop took the cancel";
    progress->setCancellable(true);
    // The Cancel command gets through while busy.
    wc->cancelOperation();
    EXPECT_TRUE(progress->userCancelRequested());

    progress->endLongWindedOperation(false);
    EXPECT_FALSE(wc->topRibbonTabView()->isVisible());
    EXPECT_TRUE(wc->toolbar()->isEnabled());
    wc->window()->close();
    // With the job ended the window closes without a question, and the document is deleted through
    // events. TearDown then finds doc null.
    ASSERT_TRUE(plat::EventPump::until([&] { return doc.isNull(); }));
}

TEST_F(DocumentWindowTest, ClosingMarksTheDocumentClosingAndCancelsWork)
{
    DocumentProgress* progress = doc->progress();
    progress->showProgressRibbonAnimated(false);
    wc->window()->close();
    // The checks that follow depend on this: no events may run between the close and them, or the
    // document and its progress would be gone.
    ASSERT_TRUE(doc) << "deleted later, not at once";
    EXPECT_TRUE(progress->isClosing());
    EXPECT_TRUE(progress->userCancelRequested());
    EXPECT_TRUE(wc->isClosing());
    // A hide while closing only counts.
    progress->hideTopRibbonAnimated(false);
    // The ribbon was shown once and hidden once, but still reports itself as shown, because the
    // window is closing.
    EXPECT_TRUE(progress->isTopRibbonShown());
}

// The preferences on lists decide what a new window shows: the side lists
// unless turned off, the outline list for a file with an outline unless it
// is never wanted.
TEST(DocumentWindowOpening, ListsShownFollowThePreferences)
{
    VARNEL_REQUIRE_CORPUS();
    plat::TempXdg xdg;
    QTemporaryDir dir;
    ASSERT_TRUE(xdg.isValid() && dir.isValid());
    const QString outlined = varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"))->path;
    const QString leftKey = QStringLiteral("ShowLeftSideListsWhenOpeningDocument");
    const QString neverKey = QStringLiteral("NeverShowBookmarksListsWhenOpeningDocument");
    // What one opening gets and what it must show. outline chooses the kind of file; the last two
    // fields are the panes expected.
    struct Case
    {
        const char* name;
        bool outline;
        // Without a value the key is removed and the built-in preference applies, which differs
        // from storing false.
        std::optional<bool> showLeft, neverOutline;
        bool leftShown, outlineShown;
    };
    // The last row shows that allowing the outline list is not enough: a file without an outline
    // still opens with it hidden.
    const Case cases[] = {
        { "factory values, an outline", true, std::nullopt, std::nullopt, true, true },
        { "both lists off, an outline", true, false, true, false, false },
        { "side lists on, no outline", false, true, false, true, false },
    };
    auto& defaults = plat::UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are set or removed for every case, so no case inherits a value from the one
        // before.
        for (const auto& [key, value] :
            { std::pair(leftKey, c.showLeft), std::pair(neverKey, c.neverOutline) })
            value ? defaults.setBool(key, *value) : defaults.remove(key);
        // A file of its own each time: no window state of another case.
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        if (c.outline)
            ASSERT_TRUE(QFile::copy(outlined, file));
        else
            writePdf(file, 2);
        QPointer<PDFVarnelDocument> doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(file), kPdf, &error));
        doc->makeWindowControllers();
        auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 800);
        doc->showWindows();
        ASSERT_TRUE(plat::EventPump::until([&] { return wc->splitView()->width() > 1000; }));
        // The panes may still settle in the turn after the split view has its width, so the state
        // is read after it.
        plat::EventPump::endEvent();
        EXPECT_EQ(wc->isShowingLeftSideList(), c.leftShown);
        EXPECT_EQ(wc->isShowingBookmarksList(), c.outlineShown);
        EXPECT_TRUE(wc->isShowingPreviewCanvas());
        // The segments have to agree with the panes at opening too, not just after a toggle.
        EXPECT_EQ(wc->activeViewSectionsSegmentedControl()->isSelected(0), c.leftShown);
        EXPECT_EQ(wc->activeViewSectionsSegmentedControl()->isSelected(1), c.outlineShown);
        // Closed within the loop, so the next case starts without this window.
        doc->close();
        plat::EventPump::endEvent();
    }
    // The keys are removed again so that the last case's values do not stay in the shared
    // preferences.
    defaults.remove(leftKey);
    defaults.remove(neverKey);
}

TEST(DocumentWindowCascade, NextWindowGoesDownAndRightWithinTheScreen)
{
    // A window of 1000 by 700 fits this screen as long as its corner is at most at 400 across and
    // 200 down. The rows below stay within these limits or go just over one of them.
    const QRect screen(0, 0, 1400, 900);
    const QSize size(1000, 700);
    struct Row
    {
        QPoint previous, want;
    };
    // Each step is 24 right and 24 down, and starts again at the corner of the screen when the
    // window would not fit. From 390 across the right edge would come to 414 + 1000 = 1414, past
    // 1400; from 190 down the bottom would come to 214 + 700 = 914, past 900.
    const Row rows[] = {
        { { 0, 0 }, { 24, 24 } }, { { 100, 50 }, { 124, 74 } },
        { { 390, 150 }, { 0, 0 } }, // would leave at the right
        { { 100, 190 }, { 0, 0 } }, // would leave at the bottom
    };
    for (const Row& r : rows)
        EXPECT_EQ(DocumentWindowController::cascadePoint(r.previous, screen, size), r.want)
            << r.previous.x() << "," << r.previous.y();
}

TEST(DocumentWindowLocked, PasswordPromptIsCentredInTheView)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("enc-rc4-128-libreoffice-user-owner.pdf"));
    ASSERT_TRUE(entry);
    const QString path = entry->path;
    QPointer<PDFVarnelDocument> doc = new PDFVarnelDocument;
    plat::Error error;
    // Opening a locked file succeeds; the password is asked for later, in the view.
    ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error))
        << error.toString().toStdString();
    doc->makeWindowControllers();
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    wc->window()->resize(1200, 800);
    doc->showWindows();
    plat::PDFView* view = wc->pdfView();
    auto* panel = view->findChild<QWidget*>(QStringLiteral("passwordPanel"));
    ASSERT_TRUE(panel);
    // Waits for the view's size as well as for the panel, since centring can only be judged once
    // the view has been laid out.
    ASSERT_TRUE(plat::EventPump::until([&] { return view->width() > 500 && panel->isVisible(); }));
    plat::EventPump::endEvent();
    const QRect r = panel->geometry();
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), view->width());
    // In a view 800 wide the panel's centre must lie between 398 and 402.
    EXPECT_NEAR(r.center().x(), view->width() / 2, 2);
    EXPECT_GE(r.width(), 200);
    doc->close();
    plat::EventPump::endEvent();
}

TEST(DocumentWorkingSettings, StartValuesAndWindowValuesFromDefaults)
{
    // This document has no file and no window, so its settings hold the plain start values.
    PDFVarnelDocument fresh;
    const VRL_DocumentWorkingSettings& w = fresh.workingSettings();
    EXPECT_EQ(w.currentActionType, -1);
    EXPECT_EQ(w.activeAnnotationType, -1);
    EXPECT_EQ(w.selectedShapeActionType, 19);
    EXPECT_EQ(w.selectedTextBoxActionType, 18);
    EXPECT_EQ(w.selectedNoteActionType, 0);
    EXPECT_FALSE(w.trackAnnotationChanges);
    EXPECT_EQ(w.commonImpositionTemplateDefaults.slotSizeMode, 4);
    EXPECT_EQ(w.commonImpositionTemplateDefaults.numberOfSheetsPerSignature, 0u);
    EXPECT_TRUE(w.commonImpositionTemplateDefaults.sheetSize.isNull());
    EXPECT_DOUBLE_EQ(w.printedPageScaling, 0) << "set when the window loads";

    QTemporaryDir dir;
    // A preferences file of its own in a temporary folder: the values stored here do not reach the
    // shared preferences.
    plat::UserDefaults defaults(dir.filePath(QStringLiteral("prefs.plist")));
    defaults.setInteger(QStringLiteral("TextExportFormat"), 2);
    defaults.setInteger(QStringLiteral("TextExportSelectionQualifier"), 1);
    defaults.setDouble(QStringLiteral("VRL_MeasurementsScaleLHS"), 2.5);
    defaults.setDouble(QStringLiteral("VRL_MeasurementsScaleRHS"), 100);
    VRL_DocumentWorkingSettings loaded;
    loaded.loadWindowStartValues(defaults);
    // Nothing was stored for this value or the next three, so they show what loading a window
    // gives by itself. The scaling goes from 0 to 1. The four after them come from the keys stored
    // above.
    EXPECT_DOUBLE_EQ(loaded.printedPageScaling, 1);
    EXPECT_TRUE(loaded.autoRotatePrintOut);
    EXPECT_EQ(loaded.exportBitmapDPIValue, 72u);
    EXPECT_EQ(loaded.exportFirstPageNumberValue, 1u);
    EXPECT_EQ(loaded.textExportFormat, 2);
    EXPECT_EQ(loaded.textExportSelectionQualifier, 1);
    EXPECT_DOUBLE_EQ(loaded.measurementScaleLHS, 2.5);
    EXPECT_DOUBLE_EQ(loaded.measurementScaleRHS, 100);
}

TEST(WindowIcons, TemplatesAreTintedForEveryStateAndSize)
{
    // Each state gets a colour of its own, so an icon painted with the colour of another state
    // cannot pass.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 200, 0));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0, 0, 200));
    const QIcon icon = VRL_WindowIcons::icon(QStringLiteral("color"), QString(), palette);
    ASSERT_FALSE(icon.isNull());
    const struct
    {
        QIcon::Mode mode;
        QColor color;
    } states[] = { { QIcon::Normal, QColor(200, 0, 0) }, { QIcon::Disabled, QColor(0, 200, 0) },
        { QIcon::Selected, QColor(0, 0, 200) } };
    for (const auto& state : states)
        for (int size : { 16, 32 }) {
            // The device pixel ratio is fixed at 1, so the image has exactly the size asked for on
            // a high-resolution screen too.
            const QImage image = icon.pixmap(QSize(size, size), 1.0, state.mode).toImage();
            ASSERT_EQ(image.size(), QSize(size, size));
            bool found = false;
            for (int y = 0; y < size && !found; ++y)
                for (int x = 0; x < size && !found; ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Only a fully opaque pixel is compared, as the half-transparent ones at the
                    // edges of a shape need not give the exact colour. The first one found ends
                    // the search.
                    if (pixel.alpha() == 255) {
                        EXPECT_EQ(pixel.rgb(), state.color.rgb()) << size << " " << int(state.mode);
                        found = true;
                    }
                }
            // An empty image would pass the colour check without a single comparison; this catches
            // it.
            EXPECT_TRUE(found) << size << " " << int(state.mode);
        }
    // Painted into a rect that is not square, the template is centred.
    for (const QSize rectSize : { QSize(48, 16), QSize(16, 48) }) {
        QImage canvas(rectSize, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels of the canvas are read.
            QPainter painter(&canvas);
            icon.paint(&painter, QRect(QPoint(0, 0), rectSize));
        }
        // Grows into the smallest rectangle around all pixels that are not fully transparent. For
        // a canvas of 48 by 16 its centre must be near 24 across and 8 down.
        QRect inked;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.pixelColor(x, y).alpha() > 0)
                    inked |= QRect(x, y, 1, 1);
        ASSERT_FALSE(inked.isEmpty()) << rectSize.width();
        EXPECT_NEAR(inked.center().x(), rectSize.width() / 2, 2) << rectSize.width();
        EXPECT_NEAR(inked.center().y(), rectSize.height() / 2, 2) << rectSize.width();
    }
    // An unknown name gives a null icon, which a caller can test for, and not a blank picture.
    EXPECT_TRUE(VRL_WindowIcons::icon(QStringLiteral("no-such-template"), QString(), palette).isNull());
}
// Saving through the window's Save command shows its progress in the
// ribbon: "Saving Document" over a bar for the pages, "Finished Saving
// Document" with the bar full once written.
TEST_F(DocumentWindowTest, SavingShowsItsProgressInTheRibbon)
{
    DocumentProgress* progress = doc->progress();
    // The finished state stays for a minute, so it cannot vanish before the checks at the end have
    // read it.
    progress->setWrapUpDelay(60000);
    QStringList shownWith;
    // Notes the text and range at the moment the ribbon shows. They are replaced when the save
    // finishes, so they could not be read afterwards.
    QObject::connect(progress, &DocumentProgress::topRibbonShownChanged, progress, [&](bool shown) {
        if (shown)
            shownWith
                << progress->progressText()
                << QStringLiteral("%1-%2").arg(progress->progressMinimum()).arg(progress->progressMaximum());
    });
    // PDF is a type the program writes: Save writes the file in place.
    plat::DocumentController* controller = plat::DocumentController::shared();
    // The controller is shared, so another test may have registered a writable PDF type already; a
    // second one is not added.
    if (std::none_of(controller->documentTypes().cbegin(), controller->documentTypes().cend(),
            [](const plat::DocumentType& t) { return t.identifier == kPdf && t.writable; }))
        controller->registerDocumentType(
            { kPdf, QStringLiteral("PDF"), { QStringLiteral("pdf") }, false, true });
    // The save needs a real change: without one, the wait below for a document that is no longer
    // edited would hold from the start.
    doc->objectInPagesAtIndex(1)->setLabel(QStringLiteral("ii"));
    plat::EventPump::endEvent();
    ASSERT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("saveDocument"), nullptr, wc->pdfView()));
    // Both conditions are asked because "not saving" alone is also true before the save has begun.
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->isSaving() && !doc->isDocumentEdited(); }, 20000));
    ASSERT_TRUE(plat::EventPump::until([&] { return progress->isWrappingUp(); }, 5000));
    // A single entry of text and range means the ribbon was shown once. The range 0-5 comes from
    // the five pages.
    EXPECT_EQ(shownWith, (QStringList { QStringLiteral("Saving Document"), QStringLiteral("0-5") }));
    EXPECT_TRUE(wc->topRibbonTabView()->isVisible());
    EXPECT_EQ(progress->progressText(), QStringLiteral("Finished Saving Document"));
    EXPECT_DOUBLE_EQ(progress->progressValue(), 5);
    EXPECT_TRUE(plat::testing::qpdfCheck(doc->fileUrl().toLocalFile()).passed());
}

// Save from the window does not replace a read-only file in silence: it
// asks; Cancel leaves the file and the changes as they are, Replace writes
// the document in its place, which stays read-only.
TEST_F(DocumentWindowTest, SaveAsksBeforeReplacingAReadOnlyFile)
{
    plat::DocumentController* controller = plat::DocumentController::shared();
    if (std::none_of(controller->documentTypes().cbegin(), controller->documentTypes().cend(),
            [](const plat::DocumentType& t) { return t.identifier == kPdf && t.writable; }))
        controller->registerDocumentType(
            { kPdf, QStringLiteral("PDF"), { QStringLiteral("pdf") }, false, true });
    const QString path = doc->fileUrl().toLocalFile();
    // Read rights for everyone and write rights for nobody, the state the file must also have
    // after it was replaced.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    // Closed after reading, so the test holds no open handle on the file while it is replaced.
    original.close();
    doc->objectInPagesAtIndex(1)->setLabel(QStringLiteral("ii"));
    plat::EventPump::endEvent();
    ASSERT_TRUE(doc->isDocumentEdited());
    // Waits for a message box and returns it, or null if none comes in time. The result of the
    // wait is dropped because the pointer already tells.
    const auto question = [] {
        QMessageBox* shown = nullptr;
        (void)plat::EventPump::until([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    shown = box;
            return shown != nullptr;
        });
        return shown;
    };
    // Clicks the button with this title; a title that no button has does nothing, and the checks
    // after it fail.
    const auto press = [](QMessageBox* box, const QString& title) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title)
                b->click();
    };

    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("saveDocument"), nullptr, wc->pdfView()));
    QMessageBox* box = question();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("The file “Five.pdf” is read-only."));
    press(box, QStringLiteral("Cancel"));
    plat::EventPump::endEvent();
    EXPECT_FALSE(doc->isSaving());
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Read anew from disk: after Cancel the file must be the same byte for byte, while the
    // document still has its change to save.
    EXPECT_EQ(original.readAll(), before);
    original.close();

    // The same command again, since the first answer must not be remembered: the question has to
    // come up once more.
    ASSERT_TRUE(plat::ResponderChain::send(QStringLiteral("saveDocument"), nullptr, wc->pdfView()));
    box = question();
    ASSERT_TRUE(box);
    press(box, QStringLiteral("Replace"));
    ASSERT_TRUE(plat::EventPump::until([&] { return !doc->isSaving() && !doc->isDocumentEdited(); }, 20000));
    EXPECT_TRUE(plat::testing::qpdfCheck(path).passed());
    // Keeps just the three write rights and expects none of them. The file that took the old one's
    // place has to be read-only again although it was just written.
    EXPECT_EQ(QFile::permissions(path)
            & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The content must differ now. Together with the rights above this shows that the file was
    // replaced and not just left alone.
    EXPECT_NE(original.readAll(), before);
}
