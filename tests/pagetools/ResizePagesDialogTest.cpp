// The sheet before the page-size menu resizes every page: scaling as chosen,
// Cancel changing nothing, and the setting that skips it.
#include "PageListSupport.h"

#include "pagetools/ResizePagesDialog.h"

#include "model/VRL_PDFDocument.h"
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"
#include "platform/ui/MenuItemState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

namespace {

// Runs the document's resize command for A4 through the sheet that comes before it and checks what
// happens to the pages. choose() sends the command as a menu item would, shownDialog() finds the
// sheet that results, and the tests click its controls. A resize replaces the source document with
// a new object, so a test keeps the old one and waits in waitForA4() for the change. The setting
// that skips the sheet lives in the shared user defaults, which SetUp() and TearDown() both put
// back to true.
constexpr int kA4 = 1006;
// A4 in points: 210 mm is 210 / 25.4 * 72 = 595.28 and 297 mm is 841.89. Sizes are compared with a
// tolerance of 0.01.
const QSizeF kA4Size(595.27559049, 841.889763693);

// The command hands back no pointer to its sheet, so it is looked up among the widgets of the
// application. The visibility test leaves out a closed sheet that has not been deleted yet.
// Returns null when none is showing.
VRL_ResizePagesDialogWindowController* shownDialog()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<VRL_ResizePagesDialogWindowController*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class ResizePagesDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRL_ResizePagesDialogWindowController::install();
        plat::UserDefaults::standard().setBool(
            QStringLiteral("VRL_ShowStandardPageResizingAlertSheet"), true);
        document = docs.open(QStringLiteral("AB"));
        // An undo action that does nothing, registered so that canUndo() starts out true. Cancel
        // must keep it and a finished resize must clear it.
        document->undoManager()->registerUndo(document, [] {});
    }
    // One test turns the setting off through the sheet; without this reset the change would reach
    // later tests.
    void TearDown() override
    {
        VRL_ResizePagesDialogWindowController::uninstall();
        plat::UserDefaults::standard().setBool(
            QStringLiteral("VRL_ShowStandardPageResizingAlertSheet"), true);
    }
    // The menu item of A4, with or without the Alt alternate's title.
    void choose(bool scaling)
    {
        // The tag is the same for both titles, so the title alone carries the wish to scale. The
        // action dies when choose() returns, while the sheet is worked afterwards, so the command
        // must not hold on to it.
        QAction item(scaling ? QStringLiteral("A4 (Scaling)") : QStringLiteral("A4"));
        plat::MenuItemState::setTag(&item, kA4);
        document->resizePages(&item);
    }
    QSizeF firstPageSize() const
    {
        return document->sourcePDFDocument()
            ->varnelPageAtIndex(0)
            ->boundsForBox(plat::PDFDisplayBox::Media)
            .size();
    }
    // Until the resize has written the document and read it back.
    bool waitForA4(const std::shared_ptr<VRL_PDFDocument>& before)
    {
        return plat::EventPump::until(
            [&] {
                // The caller's pointer keeps the old document alive, so a new one cannot get the
                // same address and the comparison is reliable. The height and the busy flag are
                // checked too, so the test goes on after the work has ended and not in the middle
                // of it.
                return document->sourcePDFDocument() != before
                    && std::abs(firstPageSize().height() - kA4Size.height()) < 0.01
                    && !document->longWindedOperationInProgress();
            },
            60000);
    }

    pagetools_test::Documents docs;
    PDFVarnelDocument* document = nullptr;
};

} // namespace

TEST_F(ResizePagesDialog, ScalingAsTickedAndCancelChangesNothing)
{
    // The tick box must start out as the chosen menu item says, and Cancel must leave both the
    // page size and the undo action alone in either case.
    for (bool alt : { false, true }) {
        SCOPED_TRACE(alt);
        choose(alt);
        VRL_ResizePagesDialogWindowController* dialog = nullptr;
        ASSERT_TRUE(plat::EventPump::until([&] { return (dialog = shownDialog()) != nullptr; }));
        EXPECT_EQ(dialog->sheetSize(), kA4);
        EXPECT_EQ(dialog->resizePageContentCheckBox()->isChecked(), alt);
        EXPECT_EQ(dialog->wantsScaling(), alt);
        EXPECT_EQ(dialog->resizeButton()->text(), QStringLiteral("Resize"));
        dialog->cancelButton()->click();
        plat::EventPump::endEvent();
        EXPECT_EQ(firstPageSize(), QSizeF(612, 792));
        EXPECT_TRUE(document->undoManager()->canUndo());
    }

    // Ticked in the sheet: the content is scaled (the trim box is the new page).
    choose(false);
    VRL_ResizePagesDialogWindowController* dialog = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] { return (dialog = shownDialog()) != nullptr; }));
    // The plain A4 item leaves the box unticked, so one click ticks it.
    dialog->resizePageContentCheckBox()->click();
    EXPECT_TRUE(dialog->wantsScaling());
    // Taken before the click, since the resize may already have replaced the document by the time
    // the click returns.
    const auto before = document->sourcePDFDocument();
    dialog->resizeButton()->click();
    ASSERT_TRUE(waitForA4(before));
    const QRectF trim
        = document->sourcePDFDocument()->varnelPageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Trim);
    // The trim box grew with the content, from 792 to 841.89 points high. An unscaled resize
    // leaves it at 792, as the next test shows.
    EXPECT_NEAR(trim.height(), kA4Size.height(), 0.01);
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(ResizePagesDialog, DoNotShowAgainResizesAtOnceAfterwards)
{
    choose(false);
    VRL_ResizePagesDialogWindowController* dialog = nullptr;
    ASSERT_TRUE(plat::EventPump::until([&] { return (dialog = shownDialog()) != nullptr; }));
    dialog->doNotShowAgainCheckBox()->click();
    // The setting changes as soon as the box is clicked, so it holds even though the sheet is then
    // cancelled.
    EXPECT_FALSE(
        plat::UserDefaults::standard().boolFor(QStringLiteral("VRL_ShowStandardPageResizingAlertSheet")));
    dialog->cancelButton()->click();
    plat::EventPump::endEvent();
    EXPECT_EQ(firstPageSize(), QSizeF(612, 792));

    // Without the sheet: resized at once, content not scaled.
    const auto before = document->sourcePDFDocument();
    choose(false);
    EXPECT_FALSE(shownDialog());
    ASSERT_TRUE(waitForA4(before));
    const QRectF trim
        = document->sourcePDFDocument()->varnelPageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Trim);
    // The page is A4 by now, as waitForA4() checked on the media box, but the trim box keeps the
    // old height of 792: the content was not scaled.
    EXPECT_NEAR(trim.height(), 792, 0.01);
}
