// The imposed-sheets list beside the page list: it comes with an imposition
// sheet opened from the Tools menu, lists the sheet sides of each layout,
// moves the sheet's preview and follows it, counts its selection in the
// status bar, and goes away with the sheet.
#include "imposition/editors/AdvancedImpositionsController.h"
#include "imposition/editors/BookletImpositionController.h"
#include "imposition/editors/ImposedPagesList.h"
#include "imposition/editors/ImpositionEditors.h"
#include "imposition/editors/ImpositionPreview.h"
#include "tests/imposition/editors/EditorWindow.h"

#include "app/AppDelegate.h"
#include "document/DocumentStrings.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "imposition/ImposedDocument.h"
#include "imposition/ImposedSheetsArray.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ImposedSheetsList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window = imposition_test::openPages(dir, QStringLiteral("Report.pdf"), 10);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        window.close();
        DocumentWindowController::setCanvasFactory({});
    }

    // The list as the window holds it, in its side lists.
    QTableView* list() const
    {
        QWidget* pane = window.window->listsTabView()->parentWidget();
        return pane->findChild<QTableView*>(QStringLiteral("imposedPagesListView"));
    }
    bool listShows() const { return list() && list()->isVisibleTo(window.window->window()); }
    QString cell(int row, int column) const { return list()->model()->index(row, column).data().toString(); }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& index : list()->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QString status() const { return window.window->statusBarLeftSideLabel()->text(); }

    void done(QDialog* sheet)
    {
        QTest::mouseClick(imposition_test::control<QPushButton>(sheet, "doneButton"), Qt::LeftButton);
        ASSERT_TRUE(
            plat::EventPump::until([&] { return !VRL_ImpositionEditors::editor(window.window->window()); }));
    }

    plat::TempXdg xdg;
    VRL_AppDelegate delegate;
    QTemporaryDir dir;
    varnel::test::CanvasWindow window;
};

} // namespace

TEST_F(ImposedSheetsList, ComesWithTheBookletSheetFollowsItsPreviewAndGoesWithIt)
{
    EXPECT_FALSE(listShows());
    EXPECT_FALSE(window.doc->imposedPDFDocument());

    auto* sheet = imposition_test::chooseFromTools<VRL_BookletImpositionController>(
        window, QStringLiteral("Create Book/Magazine…"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(window.doc->imposedPDFDocument().get(), &sheet->imposedPDF());
    ASSERT_TRUE(listShows());
    // Ten pages as a magazine: three sheets (two pages left blank), six sides.
    ASSERT_EQ(list()->model()->rowCount(), 6);
    const VRL_ImposedSheetsArray sheets(window.doc->imposedPDFDocument());
    EXPECT_EQ(sheets.count(), 6);
    EXPECT_FALSE(sheets.objectAtIndex(6));
    EXPECT_FALSE(sheets.objectAtIndex(-1));
    struct Row
    {
        int row;
        QString number, pages, side;
    };
    const Row rows[] = {
        { 0, "1", "1", "Sheet 1 Front" }, // 12 is a blank
        { 1, "2", "2", "Sheet 1 Back" },
        { 2, "3", "10, 3", "Sheet 2 Front" },
        { 5, "6", "6, 7", "Sheet 3 Back" },
    };
    for (const Row& r : rows) {
        EXPECT_EQ(cell(r.row, 0), r.number) << r.row;
        EXPECT_EQ(cell(r.row, 1), r.pages) << r.row;
        EXPECT_EQ(cell(r.row, 2), r.side) << r.row;
    }
    // Read-only: no editing, no drags, no sorting by its headers.
    EXPECT_FALSE(list()->model()->flags(list()->model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(list()->dragEnabled());
    EXPECT_FALSE(list()->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(selectedRows(), QList<int>({ 0 })) << "the side the preview shows";
    EXPECT_EQ(status(), QStringLiteral("1 of 6 pages selected"));

    // Choosing a row shows that side in the sheet's preview.
    VRL_ImpositionPreview* preview = sheet->previewCanvas();
    list()->selectRow(3);
    EXPECT_EQ(preview->currentPage(), 3);
    EXPECT_EQ(preview->verticalScrollBar()->value(), int(preview->sideRects().at(3).top()) - 12);
    list()->selectionModel()->select(
        list()->model()->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(status(), QStringLiteral("2 of 6 pages selected"));
    // Scrolling the preview to its end selects the last side.
    preview->verticalScrollBar()->setValue(preview->verticalScrollBar()->maximum());
    EXPECT_EQ(selectedRows(), QList<int>({ 5 }));
    EXPECT_EQ(status(), QStringLiteral("1 of 6 pages selected"));

    // Two sheets per signature: two signatures of four sides, read again.
    auto* perSignature = imposition_test::control<QComboBox>(sheet, "sheetsperSignaturePopupButton");
    perSignature->setCurrentIndex(2);
    emit perSignature->activated(2);
    ASSERT_EQ(list()->model()->rowCount(), 8);
    EXPECT_EQ(cell(7, 2), QStringLiteral("Sheet 4 Back"));
    EXPECT_EQ(selectedRows(), QList<int>({ int(preview->currentPage()) }));
    EXPECT_EQ(status(), QStringLiteral("1 of 8 pages selected"));

    done(sheet);
    EXPECT_FALSE(listShows());
    EXPECT_FALSE(window.doc->imposedPDFDocument());
    // The page list's count comes back.
    const auto pagesSelected = window.window->pagesListView()->selectionModel()->selectedRows().size();
    EXPECT_EQ(status(), QStringLiteral("%1 of 10 pages selected").arg(pagesSelected));
    // The array held the sheet's imposed document weakly.
    const QPointer<QDialog> ended(sheet);
    ASSERT_TRUE(plat::EventPump::until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !ended;
    }));
    EXPECT_EQ(sheets.count(), 0);
}

TEST_F(ImposedSheetsList, FollowsTheTemplateEditorAfterTheBookletSheet)
{
    auto* sheet = imposition_test::chooseFromTools<VRL_BookletImpositionController>(
        window, QStringLiteral("Create Book/Magazine…"));
    ASSERT_TRUE(sheet);
    done(sheet);

    auto* editor = imposition_test::chooseFromTools<VRL_AdvancedImpositionsController>(
        window, QStringLiteral("Imposition Templates…"));
    ASSERT_TRUE(editor);
    ASSERT_EQ(window.doc->imposedPDFDocument().get(), &editor->imposedPDF());
    ASSERT_TRUE(listShows());
    const int sides = int(editor->imposedPDF().pageCount());
    ASSERT_GT(sides, 2);
    EXPECT_EQ(list()->model()->rowCount(), sides);
    // The editor's preview is the one the list moves now.
    list()->selectRow(2);
    EXPECT_EQ(editor->previewCanvas()->currentPage(), 2);
    EXPECT_EQ(status(), QStringLiteral("1 of %1 pages selected").arg(sides));
    done(editor);
    EXPECT_FALSE(listShows());
}

TEST(PageSelectionFeedback, TheNounFollowsTheNumberOfRows)
{
    struct Case
    {
        qint64 selected, rows;
        const char* text;
    };
    const Case cases[] = {
        { 2, 5, "2 of 5 pages selected" },
        { 1, 1, "1 of 1 page selected" },
        { 0, 1, "0 of 1 page selected" },
        { 0, 0, "0 of 0 pages selected" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_DocumentStrings::pageSelectionFeedback(c.selected, c.rows), QString::fromUtf8(c.text));
}
