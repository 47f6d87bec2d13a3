// Page drags through the list widget (offscreen): within the list, between
// two documents' lists, files dropped in, and pages dragged out as a PDF file.
#include "PageListSupport.h"

#include "pagetools/PageListController.h"
#include "pagetools/PageListModel.h"
#include "pagetools/PagesListView.h"

#include "platform/testing/EventPump.h"
#include "platform/ui/Pasteboard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

using pagetools_test::Documents;

namespace {

// The list is given a size and shown so that its rows have rectangles on the viewport for dropAt
// to aim at.
std::unique_ptr<VRL_PagesListView> listOf(PDFVarnelDocument* document)
{
    auto view = std::make_unique<VRL_PagesListView>(document, nullptr);
    view->resize(320, 400);
    view->show();
    return view;
}

// Drags the data over the view and drops it at the top edge of the row (the
// end of the list for a row past the last); whether the drop was accepted.
bool dropAt(VRL_PagesListView& view, const QMimeData* data, int row)
{
    QPoint at(20, 2);
    if (row < view.model()->rowCount()) {
        // Two pixels below the top edge of the row is close enough to count as the gap above it,
        // so the pages go in before that row.
        at = view.visualRect(view.model()->index(row, 1)).topLeft() + QPoint(5, 2);
    } else {
        // Six pixels under the last row lies on no row at all, which means the end of the list.
        const QRect last = view.visualRect(view.model()->index(view.model()->rowCount() - 1, 1));
        at = QPoint(last.left() + 5, last.bottom() + 6);
    }
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The events go to the viewport, where Qt delivers the drags of a scrolling view, and
    // sendEvent handles each before it returns.
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    // As in a real drag, a refused enter ends it: neither move nor drop is sent.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    // Accepted means only that the drop was taken. Copies between documents and file imports can
    // still be running, so those tests wait before they look at the pages.
    return drop.isAccepted();
}

// Ends the current event before the undo, so that the undo does not share an event with the change
// it takes back, and once more after it.
void undo(PDFVarnelDocument* document)
{
    plat::EventPump::endEvent();
    document->undoManager()->undo();
    plat::EventPump::endEvent();
}

TEST(PageDrag, WithinTheListMovesWithOneUndo)
{
    Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("ABCDE"));
    auto view = listOf(document);
    std::unique_ptr<QMimeData> data(view->controller()->mimeDataForRows({ 1, 3 }));
    // B and D are dropped before row 4, which is E. Both stood above that row, so they land at 4 -
    // 2 = 2 and the moved pages are rows 2 and 3.
    ASSERT_TRUE(dropAt(*view, data.get(), 4));
    EXPECT_EQ(Documents::names(document), QStringLiteral("ACBDE"));
    EXPECT_EQ(view->controller()->selectedRows(), (QList<qint64> { 2, 3 }));
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Move pages"));
    undo(document);
    EXPECT_EQ(Documents::names(document), QStringLiteral("ABCDE"));
    // Below the last row.
    data.reset(view->controller()->mimeDataForRows({ 0, 1 }));
    // Row 5 is past the last one. With A and B taken out, the insertion point is 5 - 2 = 3, after
    // C, D and E.
    ASSERT_TRUE(dropAt(*view, data.get(), 5));
    EXPECT_EQ(Documents::names(document), QStringLiteral("CDEAB"));
}

TEST(PageDrag, BetweenDocumentsCopiesAsOneUndoStep)
{
    Documents docs;
    PDFVarnelDocument* source = docs.open(QStringLiteral("PQR"));
    PDFVarnelDocument* target = docs.open(QStringLiteral("XYZ"));
    auto from = listOf(source);
    auto to = listOf(target);
    std::unique_ptr<QMimeData> data(from->controller()->mimeDataForRows({ 0, 2 }));
    // P and R go in before Y, in their order in the source, and so become rows 1 and 2 of the
    // target.
    ASSERT_TRUE(dropAt(*to, data.get(), 1));
    // The import goes on after the drop has returned; the page order is settled only when it ends.
    ASSERT_TRUE(plat::EventPump::until([&] { return !to->controller()->isImporting(); }));
    EXPECT_EQ(Documents::names(target), QStringLiteral("XPRYZ"));
    EXPECT_EQ(Documents::names(source), QStringLiteral("PQR"));
    EXPECT_EQ(to->controller()->selectedRows(), (QList<qint64> { 1, 2 }));
    // The target gets page objects of its own, not those of the source.
    EXPECT_NE(target->objectInPagesAtIndex(1), source->objectInPagesAtIndex(0));
    EXPECT_EQ(target->undoManager()->undoActionName(), QStringLiteral("Dragged rows drop"));
    undo(target);
    EXPECT_EQ(Documents::names(target), QStringLiteral("XYZ"));
    EXPECT_FALSE(source->undoManager()->canUndo());
}

TEST(PageDrag, StoppedOrStaleCopiesSelectOnlyWhatWasCopied)
{
    Documents docs;
    PDFVarnelDocument* source = docs.open(QStringLiteral("PQR"));
    PDFVarnelDocument* target = docs.open(QStringLiteral("XY"));
    auto to = listOf(target);
    VRL_PageListController* controller = to->controller();

    // Stopped (Escape) before the second page: the first page stays, selected alone.
    int copied = -1;
    // The callback reports the number of pages copied. The starting value of -1 stands for "not
    // called yet", so a result of 0 can still be told from no result.
    controller->importDraggedRows(source->sessionID(), { 0, 1, 2 }, 0, [&](int n) { copied = n; });
    // Asked for as soon as the import call returns, before this test runs the event loop again:
    // one page of the three is copied and the other two are not.
    controller->requestStop();
    ASSERT_TRUE(plat::EventPump::until([&] { return copied >= 0; }));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Documents::names(target), QStringLiteral("PXY"));
    EXPECT_EQ(controller->selectedRows(), (QList<qint64> { 0 }));
    undo(target);
    EXPECT_EQ(Documents::names(target), QStringLiteral("XY"));

    // Rows that are no pages of the source are passed over.
    copied = -1;
    // The source has rows 0 to 2, so 7 and 99 drop out and only Q is copied. Row 2 is the end of
    // the two-page target.
    controller->importDraggedRows(source->sessionID(), { 1, 7, 99 }, 2, [&](int n) { copied = n; });
    ASSERT_TRUE(plat::EventPump::until([&] { return copied >= 0; }));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Documents::names(target), QStringLiteral("XYQ"));

    // A source that closed meanwhile changes nothing.
    const QString gone = source->sessionID();
    // The ID was taken beforehand, because the import finds its source by session ID and the
    // document pointer is not to be used after this.
    docs.close(source);
    copied = -1;
    controller->importDraggedRows(gone, { 0 }, 0, [&](int n) { copied = n; });
    // The callback comes even when the source cannot be found, with 0, so a caller waiting for it
    // does not hang.
    ASSERT_TRUE(plat::EventPump::until([&] { return copied >= 0; }));
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(Documents::names(target), QStringLiteral("XYQ"));
}

TEST(PageDrag, RowsOfAnotherProcessOrOutOfRangeAreNotRead)
{
    Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("ABC"));
    auto view = listOf(document);
    std::unique_ptr<QMimeData> own(view->controller()->mimeDataForRows({ 0, 2 }));
    // The second argument is the number of pages the rows must fit: with 3, rows 0 and 2 are both
    // in range.
    EXPECT_EQ(VRL_PageListController::draggedRows(own.get(), 3), (QList<qint64> { 0, 2 }));
    // With 2 pages row 2 is out of range, and the whole list is refused, not cut down to row 0.
    EXPECT_TRUE(VRL_PageListController::draggedRows(own.get(), 2).isEmpty());
    QMimeData foreign;
    // The data has three lines: a mark of the process, the session ID and the rows. The session ID
    // is that of the open document and the rows are in range, so the refusal must come from the
    // first line.
    plat::Pasteboard(&foreign).setData(
        VRL_MovedPagesRowsType, "12345-99\n" + document->sessionID().toUtf8() + "\n0,1");
    EXPECT_TRUE(VRL_PageListController::draggedRows(&foreign, 3).isEmpty());
    EXPECT_FALSE(dropAt(*view, &foreign, 0));
    EXPECT_EQ(Documents::names(document), QStringLiteral("ABC"));
}

TEST(PageDrag, PagesDraggedOutArriveAsACheckedPdfFile)
{
    Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("ABCDEFGH"));
    // Indexes 2 to 6 are pages 3 to 7 counted from one, which gives the "3-7" in the file name
    // checked below.
    for (qint64 i = 2; i < 7; ++i)
        document->objectInPagesAtIndex(i)->setPrivSourceName(QStringLiteral("Report"));
    auto view = listOf(document);
    std::unique_ptr<QMimeData> data(view->controller()->mimeDataForRows({ 2, 3, 4, 5, 6 }));
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 1);
    const QString path = urls.first().toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Report 3-7.pdf"));
    const plat::testing::QpdfCheck check = plat::testing::qpdfCheck(path);
    // The test fails when qpdf could not be run, so a missing tool cannot pass for a good file.
    ASSERT_TRUE(check.ran) << "qpdf is needed to check the written file";
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    const auto written = VRL_PDFDocument::fromFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pageCount(), 5);

    // One page alone; a source name that would climb out stays one component.
    document->objectInPagesAtIndex(2)->setPrivSourceName(QStringLiteral("../../x"));
    // The name is joined to a folder, so a slash in it would lead to another place.
    EXPECT_EQ(view->controller()->exportFileNameForRows({ 2 }).count(QLatin1Char('/')), 0);
    document->objectInPagesAtIndex(2)->setPrivSourceName(QStringLiteral("Report"));
    EXPECT_EQ(view->controller()->exportFileNameForRows({ 2 }), QStringLiteral("Report 3.pdf"));

    // A write that fails says so.
    QString reason;
    // The folder "missing" was never made, so the file cannot be opened for writing.
    EXPECT_FALSE(view->controller()->exportRowsToFile({ 0 }, docs.folder() + "/missing/x.pdf", &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(PageDrag, DroppedFilesAreInsertedAtTheRow)
{
    Documents docs;
    PDFVarnelDocument* document = docs.open(QStringLiteral("ABC"));
    const QString file = docs.folder() + QStringLiteral("/two.pdf");
    ASSERT_TRUE(
        plat::testing::writeFile(file, plat::testing::makePdf({ QStringLiteral("1"), QStringLiteral("2") })));
    auto view = listOf(document);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(file) });
    ASSERT_TRUE(dropAt(*view, &data, 1));
    // Waits for both the count, 3 + 2 = 5, and the end of the operation, since all pages may be in
    // place before the import has finished and its undo step is complete.
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return document->countOfPages() == 5 && !document->longWindedOperationInProgress(); }));
    // The file's pages stand before B (an untitled file's pages are named
    // after the file).
    EXPECT_EQ(document->objectInPagesAtIndex(0)->sourceName(), QStringLiteral("A"));
    EXPECT_EQ(document->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("two"));
    EXPECT_EQ(document->objectInPagesAtIndex(3)->sourceName(), QStringLiteral("B"));
    // names() joins the source names of the pages, so the two inserted pages appear as "twotwo"
    // between A and B.
    EXPECT_EQ(Documents::names(document), QStringLiteral("AtwotwoBC"));
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Import document"));
    // A single undo takes out both pages of the file.
    undo(document);
    EXPECT_EQ(Documents::names(document), QStringLiteral("ABC"));
}

} // namespace
