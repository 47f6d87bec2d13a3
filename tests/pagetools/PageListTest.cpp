// The page list: moves, the page clipboard, reversing, relabelling and the
// selection commands, each with its undo step, on real documents.
#include "PageListSupport.h"

#include "pagetools/PageListController.h"
#include "pagetools/PageListModel.h"
#include "pagetools/PagesListView.h"

#include "platform/pdf/PDFTypes.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/ui/Pasteboard.h"

#include <QImage>
#include <QMenu>
#include <QMimeData>

using pagetools_test::Documents;

namespace {

// Drives the page list's view, controller and model on real PDF documents and checks what the
// commands leave behind. A test calls show() first, which opens a document whose page names spell
// a word and builds a view on it; the controller comes from that view. Commands act on the rows
// given to selectRows(), so a test sets the selection, runs a command and then compares the page
// order, the new selection and the undo name. undo() and redo() end the running event around the
// step. The rules for picking rows are free functions and are tested on plain lists, without a
// document.
class PageList : public ::testing::Test
{
protected:
    void show(const QString& letters)
    {
        // A second call in the same test opens another document and replaces the view. The earlier
        // document stays open in docs, so the old view still has its document while it is being
        // destroyed.
        document = docs.open(letters);
        view = std::make_unique<VRL_PagesListView>(document, nullptr);
        controller = view->controller();
    }
    QString names() const { return Documents::names(document); }
    QString undoName() const { return document->undoManager()->undoActionName(); }
    // Ends the event before and after the step, so that the changes made by the test, the undo
    // itself and whatever the test does next fall into separate events.
    void undo()
    {
        plat::EventPump::endEvent();
        document->undoManager()->undo();
        plat::EventPump::endEvent();
    }
    void redo()
    {
        plat::EventPump::endEvent();
        document->undoManager()->redo();
        plat::EventPump::endEvent();
    }

    // Declared before the view because members are destroyed in reverse order: the view goes
    // first, while the document it shows still exists.
    Documents docs;
    PDFVarnelDocument* document = nullptr;
    std::unique_ptr<VRL_PagesListView> view;
    // Borrowed from the view, so it is valid until the next show() replaces that view.
    VRL_PageListController* controller = nullptr;
};

using Rows = QList<qint64>;

// Rows 0, 2, 3 and 5 hold A, C, D and F. Written back in reverse they give F, D, C, A in the same
// four rows, while B and E between them stay where they are.
TEST_F(PageList, ReverseExchangesOnlyTheSelectedPositions)
{
    show(QStringLiteral("ABCDEF"));
    controller->selectRows({ 0, 2, 3, 5 });
    controller->reverseSelectedPages();
    EXPECT_EQ(names(), QStringLiteral("FBDCEA"));
    EXPECT_EQ(undoName(), QStringLiteral("Reverse Selected Pages"));
    // The selection belongs to the positions, not to the pages: the same rows stay selected
    // although other pages now stand in them.
    EXPECT_EQ(controller->selectedRows(), (Rows { 0, 2, 3, 5 }));
    undo();
    EXPECT_EQ(names(), QStringLiteral("ABCDEF"));
    redo();
    EXPECT_EQ(names(), QStringLiteral("FBDCEA"));
    // A second reverse of the same rows is the way back too.
    controller->selectRows({ 0, 2, 3, 5 });
    controller->reverseSelectedPages();
    EXPECT_EQ(names(), QStringLiteral("ABCDEF"));
}

TEST_F(PageList, MovesPutThePagesTogetherBeforeTheTarget)
{
    struct Case
    {
        Rows rows;
        // An insertion position in the order before the move, from 0 to the page count; 5 means
        // behind the last of five pages.
        qint64 target;
        QString result;
        // The rows where the moved pages end up, which the list is expected to select after the
        // move.
        Rows selected;
        QString undoName;
    };
    // In the first case B and D are taken out of ABCDE, leaving ACE. Both stood before target 4,
    // so the insertion point drops to 4 - 2 = 2 and the result is AC, BD, E with rows 2 and 3
    // selected. In the last case target 5 becomes 3, behind CDE.
    const Case cases[] = {
        { { 1, 3 }, 4, QStringLiteral("ACBDE"), { 2, 3 }, QStringLiteral("Move pages") },
        { { 2 }, 0, QStringLiteral("CABDE"), { 0 }, QStringLiteral("Move page") },
        { { 0, 1 }, 5, QStringLiteral("CDEAB"), { 3, 4 }, QStringLiteral("Move pages") },
    };
    show(QStringLiteral("ABCDE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        EXPECT_TRUE(controller->moveRowsFromIndexes(c.rows, c.target));
        EXPECT_EQ(names(), c.result);
        EXPECT_EQ(controller->selectedRows(), c.selected);
        EXPECT_EQ(undoName(), c.undoName);
        // Puts ABCDE back, since the rows and targets of the next case count from that order.
        undo();
        EXPECT_EQ(names(), QStringLiteral("ABCDE"));
    }
    // A drop onto its own selection is refused with a beep.
    plat::FakeBeep beep;
    controller->selectRows({ 1, 2 });
    // The caller owns the mime data that mimeDataForRows() returns, hence the unique_ptr;
    // acceptDrop() gets a plain pointer to it.
    const auto data = std::unique_ptr<QMimeData>(controller->mimeDataForRows({ 1, 2 }));
    // Row 2 is one of the dragged rows 1 and 2, so the drop has no place to go: it returns false
    // and the order stays as it was.
    EXPECT_FALSE(controller->acceptDrop(data.get(), 2, true));
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(names(), QStringLiteral("ABCDE"));
}

// Copies B and D, which are not neighbours, and pastes them as a block before row 0, giving BD
// followed by ABCD. The pasted pages become the selection, and one undo removes both.
TEST_F(PageList, PasteInsertsFreshCopiesBeforeTheSelectedRow)
{
    show(QStringLiteral("ABCD"));
    controller->selectRows({ 1, 3 });
    controller->copy();
    controller->selectRows({ 0 });
    controller->paste();
    EXPECT_EQ(names(), QStringLiteral("BDABCD"));
    EXPECT_EQ(controller->selectedRows(), (Rows { 0, 1 }));
    EXPECT_EQ(undoName(), QStringLiteral("Paste pages"));
    undo();
    EXPECT_EQ(names(), QStringLiteral("ABCD"));

    // Without a selection at the end; two pastes give two pages of their own.
    controller->selectRows({ 2 });
    controller->copy();
    controller->selectRows({});
    controller->paste();
    // The first paste selects the page it made, so the selection is cleared again. Otherwise the
    // second paste would go before row 4 instead of to the end, and the word would still read
    // ABCDCC.
    controller->selectRows({});
    controller->paste();
    EXPECT_EQ(names(), QStringLiteral("ABCDCC"));
    EXPECT_EQ(undoName(), QStringLiteral("Paste page"));
    // The names cannot tell the three C pages apart, so the objects are compared: the pages at 4
    // and 5 must differ from one another and from the copied page at 2.
    EXPECT_NE(document->objectInPagesAtIndex(4), document->objectInPagesAtIndex(5));
    EXPECT_NE(document->objectInPagesAtIndex(4), document->objectInPagesAtIndex(2));
}

TEST_F(PageList, PastingAnImageMakesAPastedImagePage)
{
    show(QStringLiteral("AB"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The general pasteboard is shared, so it is emptied first; pages left there by an earlier
    // copy must not be what gets pasted.
    plat::Pasteboard::general().clearContents();
    plat::Pasteboard::general().setImage(image);
    controller->selectRows({ 1 });
    controller->paste();
    // Stops the test if no page was added, because the next check relies on the new page at index
    // 1, where it was put before B.
    ASSERT_EQ(document->countOfPages(), 3);
    EXPECT_EQ(document->objectInPagesAtIndex(1)->sourceName(), QStringLiteral("Pasted Image"));
    EXPECT_EQ(undoName(), QStringLiteral("Paste image as page"));
}

// The copies go behind the last selected row as a block: for rows 2 to 4 they start at 5, giving
// ABCDE, CDE, FGHIJ. The undo name carries the number of pages when there are several and leaves
// it out for one.
TEST_F(PageList, DuplicatePlacesCopiesAfterTheLastSelectedPage)
{
    show(QStringLiteral("ABCDEFGHIJ"));
    controller->selectRows({ 2, 3, 4 });
    controller->duplicate();
    EXPECT_EQ(names(), QStringLiteral("ABCDECDEFGHIJ"));
    EXPECT_EQ(controller->selectedRows(), (Rows { 5, 6, 7 }));
    EXPECT_EQ(undoName(), QStringLiteral("Duplicate 3 pages"));
    undo();
    EXPECT_EQ(names(), QStringLiteral("ABCDEFGHIJ"));

    // The last row is the edge case: the copy of J lands at index 10, behind the former end of the
    // list.
    controller->selectRows({ 9 });
    controller->duplicate();
    EXPECT_EQ(names(), QStringLiteral("ABCDEFGHIJJ"));
    EXPECT_EQ(undoName(), QStringLiteral("Duplicate page"));

    // With nothing selected: a beep, and the clipboard keeps its page.
    plat::FakeBeep beep;
    controller->selectRows({});
    controller->duplicate();
    EXPECT_EQ(beep.count(), 1);
    // Nothing in this test calls copy(), so the J on the clipboard was put there by duplicate()
    // itself. The refused call must not empty or replace it. The size is asserted first because
    // first() needs a list that is not empty.
    ASSERT_EQ(VRL_PageListController::clipboardPages().size(), 1);
    EXPECT_EQ(VRL_PageListController::clipboardPages().first()->sourceName(), QStringLiteral("J"));
}

// Cut takes B and C out of ABCD and a paste before row 0 puts them back in front, giving BCAD.
// This shows that cut fills the clipboard before the pages leave the document.
TEST_F(PageList, CutAndDeleteRemoveWithTheirNames)
{
    show(QStringLiteral("ABCD"));
    controller->selectRows({ 1, 2 });
    controller->cut();
    EXPECT_EQ(names(), QStringLiteral("AD"));
    EXPECT_EQ(undoName(), QStringLiteral("Cut pages"));
    controller->selectRows({ 0 });
    controller->paste();
    EXPECT_EQ(names(), QStringLiteral("BCAD"));
    // Separates the paste from the delete that follows. The single undo below is expected to bring
    // back D alone and leave the pasted B and C in place.
    plat::EventPump::endEvent();
    controller->selectRows({ 3 });
    controller->deleteSelection();
    EXPECT_EQ(names(), QStringLiteral("BCA"));
    EXPECT_EQ(undoName(), QStringLiteral("Remove page"));
    undo();
    EXPECT_EQ(names(), QStringLiteral("BCAD"));
    // Created just before the refused delete, so that the count covers this call and not the
    // commands above.
    plat::FakeBeep beep;
    controller->selectRows({});
    controller->deleteSelection();
    EXPECT_EQ(beep.count(), 1);
}

// A blank page put before an existing page takes that page's boxes. Page B gets an unusual crop
// box here, so that a copy from A or a default box would show.
TEST_F(PageList, BlankPagesTakeTheirNeighboursBoxes)
{
    show(QStringLiteral("AB"));
    const QRectF crop(10, 20, 300, 400);
    document->objectInPagesAtIndex(1)->setBoundsForBox(crop, plat::PDFDisplayBox::Crop);
    controller->insertBlankPageAtIndex(1);
    ASSERT_EQ(document->countOfPages(), 3);
    // The new page now stands at index 1 and B has moved to 2, so this reads the blank page and
    // not the one whose crop box was set.
    EXPECT_EQ(document->objectInPagesAtIndex(1)->boundsForBox(plat::PDFDisplayBox::Crop), crop);
    EXPECT_EQ(undoName(), QStringLiteral("Insert page"));
    EXPECT_EQ(controller->selectedRows(), (Rows { 1 }));
    // Appended: the boxes of the last page.
    controller->insertBlankPageAtIndex(3);
    // Index 3 was the page count, so there was no page to stand before; the crop box comes from B,
    // the last page at that moment.
    EXPECT_EQ(document->objectInPagesAtIndex(3)->boundsForBox(plat::PDFDisplayBox::Crop), crop);
    // Appends without being given an index and goes by its own undo name, "Add page" rather than
    // "Insert page".
    controller->addBlankPage();
    EXPECT_EQ(document->countOfPages(), 5);
    EXPECT_EQ(undoName(), QStringLiteral("Add page"));
}

// Uses TEST without the fixture because both functions take plain row lists and counts and need no
// document or view.
TEST(PageListRules, SelectionCommands)
{
    struct Case
    {
        const char* what;
        Rows selected;
        qint64 count;
        // The rows passed over between two that are taken, so the step is skip + 1: a skip of 2
        // takes every third row.
        qint64 skip;
        Rows expected;
    };
    // With several rows selected the step runs through the selection: of 1, 2, 4, 5, 6 the first,
    // third and fifth entries are taken, giving 1, 4, 6. With one row selected it starts there and
    // runs to the end of the list, so row 1 of 10 with skip 2 gives 1, 4, 7 and stops before 10.
    // With none it starts at row 0.
    const Case cases[] = {
        { "alternating from nothing", {}, 7, 1, { 0, 2, 4, 6 } },
        { "alternating within a selection", { 1, 2, 4, 5, 6 }, 7, 1, { 1, 4, 6 } },
        { "alternating from one row", { 3 }, 7, 1, { 3, 5 } },
        { "every third from row 1", { 1 }, 10, 2, { 1, 4, 7 } },
        { "n of 1 takes every row", { 7 }, 10, 0, { 7, 8, 9 } },
        { "a negative skip counts as none", {}, 3, -1, { 0, 1, 2 } },
        { "no rows", {}, 0, 1, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_everyNthRows(c.selected, c.count, c.skip), c.expected) << c.what;
    EXPECT_EQ(VRL_invertedRows({ 0, 2 }, 5), (Rows { 1, 3, 4 }));
    // Inverting an empty selection gives an empty list, not all five rows.
    EXPECT_TRUE(VRL_invertedRows({}, 5).isEmpty());
}

TEST_F(PageList, RelabelCountsInTheChosenStyle)
{
    struct Case
    {
        // As the cases show, 0 counts in digits, 1 and 2 in small and capital Roman numerals, 3
        // and 4 in small and capital letters.
        int style;
        QString start;
        QStringList labels;
    };
    // Letters go on from z to aa and ab. The style decides the case of the label, not the start
    // value: "b" in style 4 begins with B. A number is accepted for a letter style too, so "2" in
    // style 3 begins with b.
    const Case cases[] = {
        { 0, QStringLiteral("5"), { QStringLiteral("p5s"), QStringLiteral("p6s"), QStringLiteral("p7s") } },
        { 1, QStringLiteral("iv"),
            { QStringLiteral("pivs"), QStringLiteral("pvs"), QStringLiteral("pvis") } },
        { 2, QStringLiteral("IV"),
            { QStringLiteral("pIVs"), QStringLiteral("pVs"), QStringLiteral("pVIs") } },
        { 3, QStringLiteral("z"), { QStringLiteral("pzs"), QStringLiteral("paas"), QStringLiteral("pabs") } },
        { 4, QStringLiteral("b"), { QStringLiteral("pBs"), QStringLiteral("pCs"), QStringLiteral("pDs") } },
        { 3, QStringLiteral("2"), { QStringLiteral("pbs"), QStringLiteral("pcs"), QStringLiteral("pds") } },
    };
    show(QStringLiteral("ABCD"));
    for (const Case& c : cases) {
        // Row 1 is left out on purpose: the numbering counts the selected pages and not the
        // positions, so rows 0, 2 and 3 get 5, 6 and 7 without a gap.
        controller->selectRows({ 0, 2, 3 });
        EXPECT_TRUE(controller->relabelSelectedPages(
            c.style, c.start, QStringLiteral("p"), QStringLiteral("s"), true));
        QStringList labels;
        for (const qint64 i : { 0, 2, 3 })
            labels << document->objectInPagesAtIndex(i)->label();
        EXPECT_EQ(labels, c.labels) << c.start.toStdString();
        EXPECT_EQ(undoName(), QStringLiteral("Relabel pages"));
    }
    // Without a start value only prefix and suffix.
    controller->selectRows({ 1 });
    EXPECT_TRUE(controller->relabelSelectedPages(0, {}, QStringLiteral("p"), QStringLiteral("s"), false));
    EXPECT_EQ(document->objectInPagesAtIndex(1)->label(), QStringLiteral("ps"));
    EXPECT_EQ(undoName(), QStringLiteral("Relabel page"));
    undo();
    EXPECT_NE(document->objectInPagesAtIndex(1)->label(), QStringLiteral("ps"));
    // A start value that is no numeral of its style counts from its integer
    // value less one.
    plat::FakeBeep beep;
    // Row 1 is still the selection from the step above. The call succeeds without a beep although
    // "3" is not Roman: 3 - 1 = 2, written ii.
    EXPECT_TRUE(controller->relabelSelectedPages(1, QStringLiteral("3"), {}, {}, true));
    EXPECT_EQ(document->objectInPagesAtIndex(1)->label(), QStringLiteral("ii"));
    EXPECT_EQ(beep.count(), 0);
    // Without a selection nothing is relabelled.
    controller->selectRows({});
    EXPECT_FALSE(controller->relabelSelectedPages(0, QStringLiteral("1"), {}, {}, true));
}

// Both selected pages get the whole new name, so the joined names read A, Report, Report, D, E. In
// the feedback text the singular or plural follows the total number of pages and not the number
// selected: "0 of 1 page".
TEST_F(PageList, RenameSourceAndFeedback)
{
    show(QStringLiteral("ABCDE"));
    controller->selectRows({ 1, 2 });
    controller->renameSourceOfSelectedPages(QStringLiteral("Report"));
    EXPECT_EQ(names(), QStringLiteral("AReportReportDE"));
    EXPECT_EQ(undoName(), QStringLiteral("Rename sources"));
    EXPECT_EQ(controller->selectionFeedback(), QStringLiteral("2 of 5 pages selected"));
    undo();
    EXPECT_EQ(names(), QStringLiteral("ABCDE"));

    show(QStringLiteral("A"));
    controller->selectRows({ 0 });
    EXPECT_EQ(controller->selectionFeedback(), QStringLiteral("1 of 1 page selected"));
    controller->selectRows({});
    EXPECT_EQ(controller->selectionFeedback(), QStringLiteral("0 of 1 page selected"));
}

// Column 0 shows the page number counted from 1 and cannot be edited; columns 1 and 2 hold the
// source name and the label. An edit through setData() gets the same kind of undo name as the
// command.
TEST_F(PageList, EditingInPlaceGoesThroughThePagesSetters)
{
    show(QStringLiteral("AB"));
    VRL_PageListModel* model = view->pageModel();
    EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toInt(), 2);
    EXPECT_TRUE(model->setData(model->index(1, 1), QStringLiteral("Other"), Qt::EditRole));
    EXPECT_EQ(undoName(), QStringLiteral("Rename source"));
    EXPECT_TRUE(model->setData(model->index(1, 2), QStringLiteral("x-$totalPages"), Qt::EditRole));
    // A label may hold a placeholder. Display shows it filled in, here with the 2 pages of the
    // document, while the editor gets the text as typed, so that editing a label does not freeze
    // the number in it.
    EXPECT_EQ(model->data(model->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("x-2"));
    EXPECT_EQ(model->data(model->index(1, 2), Qt::EditRole).toString(), QStringLiteral("x-$totalPages"));
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
}

// Reversing needs at least two selected rows, relabelling is offered for one, and renaming sources
// is refused without a selection, whereas copy stays enabled even then.
TEST_F(PageList, MenuItemsFollowTheSelectionAndTheBusyDocument)
{
    show(QStringLiteral("ABC"));
    controller->selectRows({ 1 });
    EXPECT_FALSE(view->validateCommand(QStringLiteral("reverseSelectedPages")));
    EXPECT_TRUE(view->validateCommand(QStringLiteral("showRelabelPanel")));
    controller->selectRows({ 0, 1 });
    EXPECT_TRUE(view->validateCommand(QStringLiteral("reverseSelectedPages")));
    controller->selectRows({});
    EXPECT_FALSE(view->validateCommand(QStringLiteral("showRenameSourceNamesPanel")));
    EXPECT_TRUE(view->validateCommand(QStringLiteral("copy")));
    // The caller owns the menu. The check below is a lower bound, so adding an item does not break
    // it.
    std::unique_ptr<QMenu> menu(view->makeContextMenu());
    EXPECT_GE(menu->actions().size(), 8);
}

} // namespace
