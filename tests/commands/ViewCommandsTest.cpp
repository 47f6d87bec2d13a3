// The view commands: the physical actual size, the layout arithmetic, the
// go-to-page sheet and toolbar field with their codes, the status bar's page
// label, and the commands reaching the document through the responder chain.
#include "commands/ViewCommands.h"
#include "commands/DisplayToggles.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/FakeBeep.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/UserInterfaceItem.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using View = VRL_ViewCommands;

// The scale is pixels divided by the width in points, at 2.834645669 points per millimetre. For
// 508 mm that is 1440 points, and 1920 / 1440 gives 1.3333. Whenever a width cannot be used, the
// result is 96 / 72, which is the same 1.3333.
TEST(ViewCommandsArithmetic, ActualSizeFromTheScreensPhysicalWidth)
{
    struct Case
    {
        const char* name;
        double pixels;
        double millimetres;
        double scale;
    };
    // Comparisons with NaN are false, so a plain test for "zero or less" would let it through; it
    // needs a row of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // 1920 pixels over 508 mm (96 dpi): 1920 / (508 × 2.834645669).
        { "96 dpi screen", 1920, 508, 1920 / (508 * 2.834645669) },
        // 2560 pixels over 344 mm: a dense screen shows pages larger.
        { "dense screen", 2560, 344, 2560 / (344 * 2.834645669) },
        // A screen without a physical size counts as 96 dpi: never a division by zero.
        { "no physical width", 1920, 0, 96.0 / 72.0 },
        { "negative width", 1920, -10, 96.0 / 72.0 },
        { "not a number", 1920, nan, 96.0 / 72.0 },
        { "no pixels", 0, 300, 96.0 / 72.0 },
    };
    for (const Case& c : cases) {
        const double scale = View::actualSizeScale(c.pixels, c.millimetres);
        EXPECT_TRUE(std::isfinite(scale)) << c.name;
        EXPECT_NEAR(scale, c.scale, 1e-9) << c.name;
    }
    EXPECT_NEAR(View::actualSizeScale(1920, 508), 1.3333, 1e-3);
    // No screen at all gives the same fallback as a screen without a physical size.
    EXPECT_NEAR(View::actualSizeScale(nullptr), 96.0 / 72.0, 1e-12);
}

TEST(ViewCommandsArithmetic, LayoutModes)
{
    // 0 single, 1 single continuous, 2 two pages, 3 two pages continuous.
    const int single[] = { 0, 1, 0, 1 };
    const int facing[] = { 2, 3, 2, 3 };
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(View::singleSheetsMode(mode), single[mode]) << mode;
        EXPECT_EQ(View::facingSheetsMode(mode), facing[mode]) << mode;
    }
    // The direction comes from the item's check mark and not from the mode: mark on goes one mode
    // down, mark off one mode up. An empty result means that there is no such mode, so nothing is
    // to change.
    struct Case
    {
        int mode;
        bool itemOn;
        std::optional<int> result;
    };
    const Case cases[] = {
        { 1, true, 0 }, // single continuous, mark on: single page
        { 3, true, 2 }, { 0, true, std::nullopt }, // nothing below single page
        { 2, false, 3 }, // two pages, mark off: two pages continuous
        { 0, false, 1 }, { 3, false, std::nullopt }, // nothing above two pages continuous
    };
    for (const Case& c : cases)
        EXPECT_EQ(View::continuousToggled(c.mode, c.itemOn), c.result) << c.mode << " " << c.itemOn;
}

TEST(ViewCommandsArithmetic, GoToPageCodesAndFieldNumbers)
{
    using O = View::GoToPageOutcome;
    // The sheet has three outcomes for a typed number and a page count. 0 is a quiet way out, 1 up
    // to the count goes to the page, and the rest, negative numbers included, alerts. In a
    // document without pages even 1 alerts.
    EXPECT_EQ(View::goToPageOutcome(0, 5), O::Nothing);
    EXPECT_EQ(View::goToPageOutcome(1, 5), O::Go);
    EXPECT_EQ(View::goToPageOutcome(5, 5), O::Go);
    EXPECT_EQ(View::goToPageOutcome(6, 5), O::Alert);
    EXPECT_EQ(View::goToPageOutcome(-3, 5), O::Alert);
    EXPECT_EQ(View::goToPageOutcome(1, 0), O::Alert);

    // The field takes the user's number, counted from 1, and gives an index counted from 0: " 3 "
    // is trimmed and becomes 2. Unlike the sheet it has no special meaning for 0. The last row is
    // too large for 64 bits and must be refused, not wrapped round to some valid page.
    struct Case
    {
        const char* text;
        std::optional<qint64> index;
    };
    const Case cases[] = {
        { "1", 0 },
        { " 3 ", 2 },
        { "5", 4 },
        { "0", std::nullopt }, // no page 0
        { "6", std::nullopt }, // past the end
        { "-2", std::nullopt },
        { "", std::nullopt },
        { "two", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(View::pageIndexForField(QString::fromLatin1(c.text), 5), c.index) << c.text;
}

TEST(ViewCommandsArithmetic, StatusBarPageLabel)
{
    EXPECT_EQ(View::pageLabelText(QStringLiteral("iv"), 3), QStringLiteral("Page: iv"));
    // Without a label, the user's page number (the seventh page is 7).
    EXPECT_EQ(View::pageLabelText(QString(), 6), QStringLiteral("Page: 7"));
    // A negative index means that no page is shown, and the label is then empty instead of reading
    // "Page: 0".
    EXPECT_EQ(View::pageLabelText(QString(), -1), QString());
}

// Opens a five-page file in a real window with the view commands installed. Tests act through the
// responder chain or the commands object and then look at two places that have to agree: the
// selected row of the pages list and the page the canvas shows.
class ViewCommandsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Five.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                QStringLiteral("Four"), QStringLiteral("Five") })));
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        // The commands are installed before the window controllers are made, so they are already
        // there when the window loads. The wait at the end of SetUp depends on this.
        VRL_ViewCommands::installAll(doc);
        commands = VRL_ViewCommands::install(doc);
        doc->makeWindowControllers();
        wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        // A fixed size before showing, since the layout of the pages, and with it the page counted
        // as current, depends on the room the canvas has.
        wc->window()->resize(1200, 800);
        doc->showWindows();
        canvas = qobject_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
        // The commands take over the window once it has loaded: its status bar
        // then shows "Page: 1".
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return wc->statusBarRightSideLabel()->text() == QStringLiteral("Page: 1"); }));
    }
    void TearDown() override
    {
        // A failed SetUp may leave no document to close; the factory is static and has to be reset
        // in either case.
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    // -1 stands for no selected row and for several, so a comparison with a row number also proves
    // that it is the only one selected.
    qint64 selectedRow() const
    {
        const QModelIndexList rows = wc->pagesListView()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    qint64 shownIndex() const { return canvas->document()->indexForPage(canvas->currentPage().get()); }
    // Starts at the canvas, so a command has to climb the chain to the document, as it does when
    // the canvas has the focus.
    bool send(const QString& command) { return plat::ResponderChain::send(command, nullptr, canvas); }

    QTemporaryDir dir;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    VRL_ViewCommands* commands = nullptr;
    VRL_PDFView* canvas = nullptr;
};

TEST_F(ViewCommandsWindow, MenuCommandsReachTheDocument)
{
    // Asks only whether the document answers to each name and runs none of them. The lists come
    // from the command classes, so a name added there is covered here at once.
    for (const QString& name : VRL_ViewCommands::commandNames())
        EXPECT_TRUE(plat::ResponderChain::respondsTo(doc, name)) << name.toStdString();
    for (const QString& name : VRL_DisplayToggles::commandNames())
        EXPECT_TRUE(plat::ResponderChain::respondsTo(doc, name)) << name.toStdString();
    EXPECT_TRUE(plat::ResponderChain::respondsTo(doc, QStringLiteral("setSearchCategoryFrom")));
}

TEST_F(ViewCommandsWindow, GoToPageSheetProposesTheSelectionAndGoesToTheNumberTyped)
{
    plat::FakeBeep beep;
    // Opening the window may have selected a row; it is cleared so that the proposal of 1 below
    // comes from the empty selection.
    wc->pagesListView()->selectionModel()->clearSelection();
    ASSERT_TRUE(send(QStringLiteral("goToPage")));
    QDialog* panel = commands->goToPagePanel();
    ASSERT_TRUE(panel);
    // The sheet is attached in a later pass of the event loop, so the test waits for it before
    // reading the fields.
    ASSERT_TRUE(plat::EventPump::until([&] { return plat::Sheet::attachedSheet(wc->window()) == panel; }));
    EXPECT_EQ(commands->goToPagePromptField()->text(), QStringLiteral("Go to Page (1-5):"));
    // Nothing selected: 1 is proposed.
    EXPECT_EQ(commands->goToPageInputField()->text(), QStringLiteral("1"));
    commands->goToPageInputField()->setText(QStringLiteral("4"));
    plat::Sheet::end(panel, plat::Sheet::OK);
    // Typing 4 means index 3. List and canvas are both waited for, because the move is carried out
    // after the sheet has ended and either may follow later.
    ASSERT_TRUE(plat::EventPump::until([&] { return selectedRow() == 3 && shownIndex() == 3; }));
    EXPECT_EQ(beep.count(), 0);

    // The same panel again, proposing the selected page.
    ASSERT_TRUE(send(QStringLiteral("goToPage")));
    // The panel is kept between uses, so its old text has to be replaced on each opening. Here "4"
    // is the selected row 3 plus one.
    EXPECT_EQ(commands->goToPagePanel(), panel);
    EXPECT_EQ(commands->goToPageInputField()->text(), QStringLiteral("4"));
    // 0 and OK is as Cancel.
    commands->goToPageInputField()->setText(QStringLiteral("0"));
    plat::Sheet::end(panel, plat::Sheet::OK);
    plat::EventPump::endEvent();
    EXPECT_EQ(selectedRow(), 3);
    // No beep tells the quiet way out of 0 apart from the alert that a page past the end gives.
    EXPECT_EQ(beep.count(), 0);
    // Past the end: the alert, nothing changes.
    ASSERT_TRUE(send(QStringLiteral("goToPage")));
    commands->goToPageInputField()->setText(QStringLiteral("9"));
    plat::Sheet::end(panel, plat::Sheet::OK);
    plat::EventPump::endEvent();
    // The count runs from the start of the test, so one beep belongs to the 9 alone.
    EXPECT_EQ(beep.count(), 1);
    EXPECT_EQ(selectedRow(), 3);
    // Cancel changes nothing whatever was typed.
    ASSERT_TRUE(send(QStringLiteral("goToPage")));
    // 2 is a page that exists: had Cancel been taken as OK, the selection would have moved to row
    // 1.
    commands->goToPageInputField()->setText(QStringLiteral("2"));
    plat::Sheet::end(panel, plat::Sheet::Cancel);
    plat::EventPump::endEvent();
    EXPECT_EQ(selectedRow(), 3);
}

TEST_F(ViewCommandsWindow, ToolbarPageFieldIsRangeChecked)
{
    plat::FakeBeep beep;
    auto* field = wc->window()->findChild<QLineEdit*>(QStringLiteral("toolbarPageNumberTextField"));
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("3"));
    // Return is what hands the text over; setText alone does not move to a page. "3" leads to
    // index 2 in the list and on the canvas.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(plat::EventPump::until([&] { return selectedRow() == 2 && shownIndex() == 2; }));
    // "0" cannot be entered (the field takes page numbers only); past the
    // end is refused with the alert.
    for (const char* wrong : { "0", "6" }) {
        field->setText(QString::fromLatin1(wrong));
        QTest::keyClick(field, Qt::Key_Return);
        plat::EventPump::endEvent();
        EXPECT_EQ(selectedRow(), 2) << wrong;
        EXPECT_EQ(shownIndex(), 2) << wrong;
    }
    // Two wrong entries but one beep: a QLineEdit does not report Return while its validator
    // refuses the text, so "0" stops in the field and only "6" gets as far as the range check.
    EXPECT_EQ(beep.count(), 1);
}

TEST_F(ViewCommandsWindow, StatusBarShowsTheLabelOrTheNumberOfThePageShown)
{
    auto pdf = doc->sourcePDFDocument();
    canvas->goToPage(pdf->pageAtIndex(4));
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return wc->statusBarRightSideLabel()->text() == QStringLiteral("Page: 5"); }));
    // The label is set while another page is shown, so it is the move to page index 1 that has to
    // pick it up. Without it the text would be "Page: 2".
    pdf->varnelPageAtIndex(1)->setLabel(QStringLiteral("ii"));
    canvas->goToPage(pdf->pageAtIndex(1));
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return wc->statusBarRightSideLabel()->text() == QStringLiteral("Page: ii"); }));
}

TEST_F(ViewCommandsWindow, LayoutCommandsAndTheirCheckMarks)
{
    // Validation writes the check mark into the item, so a new item is validated for each question
    // and shows the canvas's mode at that moment.
    const auto state = [&](const char* command) {
        plat::UserInterfaceItem item { QString::fromLatin1(command) };
        EXPECT_TRUE(plat::ResponderChain::validate(item, canvas)) << command;
        return item.state();
    };
    canvas->setDisplayMode(plat::PDFDisplayMode::SinglePage);
    ASSERT_TRUE(send(QStringLiteral("setFacingSheets")));
    EXPECT_EQ(canvas->displayMode(), plat::PDFDisplayMode::TwoUp);
    EXPECT_EQ(state("setFacingSheets"), Qt::Checked);
    EXPECT_EQ(state("setSingleSheets"), Qt::Unchecked);
    EXPECT_EQ(state("toggleContinuous"), Qt::Unchecked);
    // Continuous from an item without its mark: two pages continuous.
    plat::ResponderChain::perform(doc, QStringLiteral("toggleContinuous"), canvas);
    // The mark was off in mode 2, so the toggle went up to 3. Single sheets then lead from 3 to 1,
    // and the toggle with its mark on leads from 1 to 0.
    EXPECT_EQ(canvas->displayMode(), plat::PDFDisplayMode::TwoUpContinuous);
    EXPECT_EQ(state("toggleContinuous"), Qt::Checked);
    ASSERT_TRUE(send(QStringLiteral("setSingleSheets")));
    EXPECT_EQ(canvas->displayMode(), plat::PDFDisplayMode::SinglePageContinuous);
    // Its mark on: single page.
    plat::ResponderChain::perform(doc, QStringLiteral("toggleContinuous"), canvas);
    EXPECT_EQ(canvas->displayMode(), plat::PDFDisplayMode::SinglePage);
    // Without a sender nothing happens.
    commands->toggleContinuousDisplay(std::nullopt);
    // The direction is read from the sender's mark; with no sender there is no direction and the
    // mode has to stay.
    EXPECT_EQ(canvas->displayMode(), plat::PDFDisplayMode::SinglePage);

    // The starting value is read and not assumed, so the test holds whichever way the canvas
    // starts; the same goes for the page breaks below.
    const bool book = canvas->displaysAsBook();
    ASSERT_TRUE(send(QStringLiteral("toggleBookMode")));
    EXPECT_EQ(canvas->displaysAsBook(), !book);
    EXPECT_EQ(state("toggleBookMode"), book ? Qt::Unchecked : Qt::Checked);
    const bool breaks = canvas->displaysPageBreaks();
    ASSERT_TRUE(send(QStringLiteral("toggleSheetBreaks")));
    EXPECT_EQ(canvas->displaysPageBreaks(), !breaks);
}

TEST_F(ViewCommandsWindow, ActualSizeIsPhysicalAndTheToolbarsMiddleSegmentIsOne)
{
    // With automatic scaling on, the canvas would fit the page again and overwrite the factor. The
    // 0.5 set next differs from both the physical size and 1.0, so a command that did nothing
    // would be noticed.
    canvas->setAutoScales(false);
    canvas->setScaleFactor(0.5);
    canvas->setFocus();
    // From the menu, with the canvas focused, the document's physical size.
    ASSERT_TRUE(send(QStringLiteral("zoomToActualSize")));
    const QScreen* screen = wc->window()->screen();
    EXPECT_NEAR(canvas->scaleFactor(), View::actualSizeScale(screen), 1e-6);
    // The middle segment sets exactly 1.0, one point per pixel, and not the physical size, which
    // is about 1.333 on a 96 dpi screen.
    commands->zoomBySelectedSegment(1);
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), 1.0);
    commands->zoomBySelectedSegment(2);
    EXPECT_GT(canvas->scaleFactor(), 1.0);
    // One step out may only take back the step in before it, so two are needed to be sure of
    // ending below 1.0.
    commands->zoomBySelectedSegment(0);
    commands->zoomBySelectedSegment(0);
    EXPECT_LT(canvas->scaleFactor(), 1.0);
    const double before = canvas->scaleFactor();
    // Only segments 0 to 2 have a meaning here; another number has to leave the scale alone.
    commands->zoomBySelectedSegment(7);
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), before);

    const bool autoScales = canvas->autoScales();
    ASSERT_TRUE(send(QStringLiteral("toggleAutoZoomState")));
    EXPECT_EQ(canvas->autoScales(), !autoScales);
}

TEST_F(ViewCommandsWindow, NavigationSegments)
{
    auto pdf = doc->sourcePDFDocument();
    canvas->goToPage(pdf->pageAtIndex(0));
    // In the large control 3 is the last page and 0 the first; in the small one 0 goes a page back
    // and 1 a page on. The indexes shown run 4, 3, 0, 1.
    commands->browsePagesLarge(3);
    EXPECT_EQ(shownIndex(), 4);
    commands->browsePages(0);
    EXPECT_EQ(shownIndex(), 3);
    commands->browsePagesLarge(0);
    EXPECT_EQ(shownIndex(), 0);
    commands->browsePages(1);
    EXPECT_EQ(shownIndex(), 1);
    // A segment that does not exist changes nothing.
    commands->browsePages(5);
    EXPECT_EQ(shownIndex(), 1);
    // History goes by the pages visited, not by their order: back returns to index 0, shown before
    // the last move, and forward to index 1 again.
    commands->browseHistory(0);
    EXPECT_EQ(shownIndex(), 0);
    commands->browseHistory(1);
    EXPECT_EQ(shownIndex(), 1);
}

} // namespace
