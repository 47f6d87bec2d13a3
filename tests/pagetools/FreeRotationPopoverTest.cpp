// The free rotation and deskew popover: its scope and button titles by the
// keys held, the typed angle and its normalisation, and what it asks of the
// canvas for previews, the commit and every other way of closing (with a
// fake canvas); then in a document window, from a click on the page's tools
// panel: preview, commit as one step, and closes that leave nothing behind.
#include "pagetools/FreeRotationPopover.h"

#include "canvas/CanvasTypes.h"
#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Stepper.h"
#include "platform/undo/UndoManager.h"
#include "shapes/Shape.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/ShapeKinds.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using Pages = QList<std::shared_ptr<VRL_PDFPage>>;

// Records what the popover asks for; closing runs the popover's close
// handlers as the canvas's popover does.
class FakeCanvas : public VRL_FreeRotationCanvas
{
public:
    struct Turn
    {
        double degrees; // NaN: a deskew
        Pages pages;
        bool undoable;
    };
    // Kept outside the canvas because the controller takes ownership of the canvas; the test reads
    // the log through its own object.
    struct Log
    {
        QList<Turn> turns;
        QList<std::shared_ptr<VRL_PDFPage>> deskewPreviews;
        // The answer to a deskew preview is held back here until the test calls it, which lets it
        // arrive before or after the popover closes.
        std::function<void(double)> pendingDeskew;
        Pages scopePages[3];
        QList<int> scopesAsked;
        int closes = 0;
        int modeEnds = 0;
        // Not owned. It has to be set before anything closes the popover, as closePopover() calls
        // it without a check.
        VRL_FreeRotationViewController* controller = nullptr;
    };
    explicit FakeCanvas(Log& log)
        : m_log(log)
    {
    }
    void rotatePagesToAngle(double degrees, const Pages& pages, bool undoable) override
    {
        m_log.turns.append({ degrees, pages, undoable });
    }
    // Logged as undoable because a deskew request is a commit; the preview goes through
    // previewDeskew() instead. undoableTurns() therefore counts it.
    void deskewPages(const Pages& pages) override { m_log.turns.append({ qQNaN(), pages, true }); }
    void previewDeskew(const std::shared_ptr<VRL_PDFPage>& page, std::function<void(double)> done) override
    {
        m_log.deskewPreviews.append(page);
        m_log.pendingDeskew = std::move(done);
    }
    // The page is ignored and the scope is used as an index, so it must be 0, 1 or 2. Appending
    // from a const method works because m_log is a reference.
    Pages pagesForScope(const std::shared_ptr<VRL_PDFPage>&, int scope) const override
    {
        m_log.scopesAsked.append(scope);
        return m_log.scopePages[scope];
    }
    void closePopover() override
    {
        // The handlers run before closePopover() returns, so a controller that closes from a
        // button click is still inside that click when it hears of the close.
        ++m_log.closes;
        m_log.controller->popoverWillClose();
        m_log.controller->popoverDidClose();
    }
    void endFreeRotationMode() override { ++m_log.modeEnds; }

private:
    Log& m_log;
};

class FreeRotationPopover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto& page : pages)
            page = VRL_PDFPage::create();
        // The selection leaves out the master page, pages[0], so a commit to the selected pages
        // cannot be mistaken for a turn of the master page.
        log.scopePages[0] = { pages[0] };
        log.scopePages[1] = { pages[1], pages[2] };
        log.scopePages[2] = { pages[0], pages[1], pages[2] };
    }
    void open()
    {
        // Opening again replaces the controller and with it the old canvas. The log learns of the
        // new controller before show(), so a close can reach it from then on.
        controller
            = std::make_unique<VRL_FreeRotationViewController>(std::make_unique<FakeCanvas>(log), pages[0]);
        log.controller = controller.get();
        controller->show();
    }
    void type(const QString& text)
    {
        // Selecting first makes the first key replace the old text. Each key changes the text, so
        // typing 45 previews 4 and then 45.
        controller->degreesTextField()->selectAll();
        QTest::keyClicks(controller->degreesTextField(), text);
    }
    // The turns that would leave an undo entry.
    int undoableTurns() const
    {
        return int(
            std::count_if(log.turns.begin(), log.turns.end(), [](const auto& t) { return t.undoable; }));
    }

    std::shared_ptr<VRL_PDFPage> pages[3];
    // Declared before the controller and so destroyed after it; the canvas inside the controller
    // refers to this log until then.
    FakeCanvas::Log log;
    std::unique_ptr<VRL_FreeRotationViewController> controller;
};

} // namespace

TEST_F(FreeRotationPopover, ScopeAndTitleFollowTheKeys)
{
    // Held at the opening, Option changes nothing until a key changes.
    {
        plat::ModifierKeys::ScopedOverride option(plat::ModifierKeys::Option);
        open();
    }
    EXPECT_EQ(controller->applicationScope(), 0);
    EXPECT_EQ(controller->rotateButton()->text(), QStringLiteral("Rotate"));
    EXPECT_EQ(controller->rotationLabel()->text(), QStringLiteral("Rotation:"));
    EXPECT_EQ(controller->hintLabel()->text(),
        QStringLiteral("Hold down the alt key to rotate selected pages\nHold down the alt and shift keys to "
                       "rotate all pages"));

    struct Case
    {
        Qt::KeyboardModifiers keys;
        int scope;
        const char* rotateTitle;
        const char* deskewTitle;
    };
    // Only Option and Shift decide, and Shift counts only along with Option: Shift alone stays at
    // 0, Option gives 1, both give 2. Control and Meta change nothing in the combinations listed.
    const Case cases[] = {
        { Qt::NoModifier, 0, "Rotate", "Deskew" },
        { Qt::ShiftModifier, 0, "Rotate", "Deskew" },
        { Qt::AltModifier, 1, "Rotate Selected", "Deskew Selected" },
        { Qt::AltModifier | Qt::ShiftModifier, 2, "Rotate All", "Deskew All" },
        { Qt::ControlModifier | Qt::MetaModifier, 0, "Rotate", "Deskew" },
        { Qt::AltModifier | Qt::ControlModifier, 1, "Rotate Selected", "Deskew Selected" },
        { Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 2, "Rotate All", "Deskew All" },
    };
    // Deskew comes second because the click toggles the box: it is still on after the loop, which
    // the step below relies on.
    for (const bool deskew : { false, true }) {
        if (deskew) {
            controller->deskewCheckbox()->click();
            ASSERT_TRUE(controller->autoDeskew());
            EXPECT_FALSE(controller->degreesTextField()->isEnabled());
        }
        for (const Case& c : cases) {
            controller->flagsChanged(c.keys);
            EXPECT_EQ(controller->applicationScope(), c.scope) << c.rotateTitle;
            EXPECT_EQ(controller->rotateButton()->text(),
                QString::fromLatin1(deskew ? c.deskewTitle : c.rotateTitle));
        }
    }
    // Off again: the field takes typing and the angle stays as it was.
    const double angle = controller->rotation();
    controller->deskewCheckbox()->click();
    EXPECT_TRUE(controller->degreesTextField()->isEnabled());
    EXPECT_EQ(controller->rotateButton()->text(), QStringLiteral("Rotate"));
    EXPECT_EQ(controller->rotation(), angle);

    // Option and Shift pressed and released reach it as key events.
    QTest::keyPress(controller->degreesTextField(), Qt::Key_Alt);
    EXPECT_EQ(controller->applicationScope(), 1);
    // Alt goes in as the modifier already held and Shift as the key now pressed, so the scope has
    // to add the key of the event itself to reach 2.
    QTest::keyPress(controller->degreesTextField(), Qt::Key_Shift, Qt::AltModifier);
    EXPECT_EQ(controller->applicationScope(), 2);
    // Shift is still among the modifiers, but without Option it widens nothing, so the scope drops
    // from 2 straight to 0.
    QTest::keyRelease(controller->degreesTextField(), Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->applicationScope(), 0);
}

TEST_F(FreeRotationPopover, TypedAnglesAndTheirNormalisation)
{
    struct Typed
    {
        const char* text;
        double value;
    };
    // Reading starts after leading blanks and stops at the first character that cannot continue
    // the number: "12.5abc" gives 12.5, and "12,5" gives 12 because the comma is no decimal point.
    // Text without a number at its start gives 0.
    const Typed typed[] = {
        { "", 0 }, { "abc", 0 }, { "12.5abc", 12.5 }, { "  -30", -30 }, { "+7°", 7 }, { ".5", 0.5 },
        { "1e1", 10 }, { "12,5", 12 }, { "0.1", double(0.1f) }, // single precision, as typed angles are read
    };
    for (const Typed& t : typed)
        EXPECT_EQ(VRL_FreeRotationViewController::leadingNumber(QString::fromUtf8(t.text)), t.value)
            << t.text;

    // Negative angles gain a turn and angles above 360 lose one: -30 + 360 = 330, 400 - 360 = 40.
    // The upper end belongs to the range, so 360 stays as it is and 720 becomes 360, not 0.
    const std::pair<double, double> normalised[]
        = { { -30, 330 }, { 400, 40 }, { 0, 0 }, { 360, 360 }, { 359.5, 359.5 }, { -360, 0 }, { 720, 360 } };
    for (const auto& [angle, stored] : normalised)
        EXPECT_EQ(VRL_FreeRotationViewController::normalizedAngle(angle), stored) << angle;

    // Every change of the text previews on the master page alone, with no
    // undo entry; an emptied field previews 0.
    open();
    type(QStringLiteral("12.5x"));
    ASSERT_FALSE(log.turns.isEmpty());
    EXPECT_EQ(log.turns.last().degrees, 12.5);
    EXPECT_EQ(log.turns.last().pages, Pages { pages[0] });
    controller->degreesTextField()->selectAll();
    QTest::keyClick(controller->degreesTextField(), Qt::Key_Backspace);
    EXPECT_EQ(log.turns.last().degrees, 0);
    EXPECT_EQ(controller->rotation(), 0);
    // The stepper previews as well.
    controller->degreesStepper()->stepUp();
    EXPECT_EQ(log.turns.last().degrees, 1);
    EXPECT_EQ(controller->degreesTextField()->text(), QStringLiteral("1"));
    EXPECT_EQ(undoableTurns(), 0);

    // Committing -30 hands the canvas 330, undoably, for the scope's pages,
    // after the master page went back to its angle from the opening.
    type(QStringLiteral("-30"));
    controller->flagsChanged(Qt::AltModifier);
    // Typing -30 left its own previews in the log. Clearing them leaves only what the commit asks
    // for; scopesAsked is not cleared, so its single entry below shows that no preview asked for a
    // scope.
    log.turns.clear();
    controller->rotateButton()->click();
    ASSERT_EQ(log.turns.size(), 2);
    EXPECT_EQ(log.turns[0].degrees, 0);
    EXPECT_FALSE(log.turns[0].undoable);
    EXPECT_EQ(log.turns[0].pages, Pages { pages[0] });
    EXPECT_EQ(log.turns[1].degrees, 330);
    EXPECT_TRUE(log.turns[1].undoable);
    EXPECT_EQ(log.turns[1].pages, log.scopePages[1]);
    EXPECT_EQ(log.scopesAsked, QList<int> { 1 });
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(log.modeEnds, 1);
}

TEST_F(FreeRotationPopover, CancelAndAnOutsideClickPutTheAngleBackWithoutAnUndoEntry)
{
    // The master page's detached contents at 20 degrees.
    auto contents = VRL_Rectangle::create(pages[0], QRectF(0, 0, 612, 792));
    // The controller takes its opening angle from the detached contents, so 20 is what each way of
    // closing has to bring back.
    contents->setRotation(20);
    pages[0]->setDetachedContents(contents);

    enum class Close { CancelButton, Escape, Outside };
    for (const Close how : { Close::CancelButton, Close::Escape, Close::Outside }) {
        for (const bool deskew : { false, true }) {
            SCOPED_TRACE(testing::Message() << int(how) << " deskew " << deskew);
            // A new log for each round makes the counts start at 0 and drops the old deskew
            // callback, so a round without deskew has none.
            log = FakeCanvas::Log();
            open();
            EXPECT_EQ(controller->initialRotation(), 20);
            EXPECT_EQ(controller->degreesTextField()->text(), QStringLiteral("20"));
            type(QStringLiteral("45"));
            if (deskew) {
                controller->deskewCheckbox()->click();
                ASSERT_EQ(log.deskewPreviews, Pages { pages[0] });
                // The measured angle arrives while the popover is open: it becomes the rotation
                // and the field's text with its sign kept, since only a commit is normalised.
                log.pendingDeskew(-1.5);
                EXPECT_EQ(controller->rotation(), -1.5);
                EXPECT_EQ(controller->degreesTextField()->text(), QStringLiteral("-1.5"));
            }
            if (how == Close::CancelButton)
                controller->cancelButton()->click();
            else if (how == Close::Escape)
                QTest::keyClick(controller->degreesTextField(), Qt::Key_Escape);
            else {
                // A popover that is closed from outside does not ask the canvas for it, so only
                // the two close notices are sent, in their order.
                controller->popoverWillClose();
                controller->popoverDidClose();
            }
            ASSERT_FALSE(log.turns.isEmpty());
            EXPECT_EQ(log.turns.last().degrees, 20);
            EXPECT_EQ(log.turns.last().pages, Pages { pages[0] });
            EXPECT_EQ(undoableTurns(), 0);
            EXPECT_EQ(controller->rotation(), 20);
            EXPECT_EQ(log.modeEnds, 1);
            // A deskew angle found after the close changes nothing.
            const int turns = int(log.turns.size());
            // Empty in the rounds without deskew, and calling an empty std::function throws. In
            // the others the callback reaches a controller that still exists but has closed, and
            // has to do nothing.
            if (log.pendingDeskew)
                log.pendingDeskew(3);
            EXPECT_EQ(controller->rotation(), 20);
            EXPECT_EQ(log.turns.size(), turns);
        }
    }

    // Opened and closed without a preview: the page is not touched at all.
    log = FakeCanvas::Log();
    open();
    controller->cancelButton()->click();
    EXPECT_TRUE(log.turns.isEmpty());
    EXPECT_EQ(log.modeEnds, 1);
}

TEST_F(FreeRotationPopover, DeskewCommitsTheScopesPagesAsOneDeskew)
{
    open();
    controller->deskewCheckbox()->click();
    log.pendingDeskew(2.25);
    controller->flagsChanged(Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->rotateButton()->text(), QStringLiteral("Deskew All"));
    log.turns.clear();
    controller->rotateButton()->click();
    ASSERT_EQ(log.turns.size(), 2);
    EXPECT_EQ(log.turns[0].degrees, 0); // the preview taken back first
    EXPECT_FALSE(log.turns[0].undoable);
    // The commit names the pages but passes no angle, so the 2.25 measured for the master page is
    // not handed on for the others. NaN never equals itself, hence isnan().
    EXPECT_TRUE(std::isnan(log.turns[1].degrees));
    EXPECT_EQ(log.turns[1].pages, log.scopePages[2]);
    EXPECT_EQ(log.closes, 1);
}

// ---- in a document window -----------------------------------------------------------------------

namespace {

class FreeRotationInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        VRL_registerShapeClasses();
        const QString path = dir.filePath(QStringLiteral("Two.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            path, plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two") })));
        openInWindow(path);
    }
    void openInWindow(const QString& path)
    {
        // The factory and install() come before makeWindowControllers(), because the window's
        // canvas is made through the factory, and the cast further down fails for another kind of
        // view.
        DocumentWindowController::setCanvasFactory(
            [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
        VRL_FreeRotationViewController::install();
        doc = new PDFVarnelDocument;
        plat::Error error;
        ASSERT_TRUE(
            doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), QStringLiteral("com.adobe.pdf"), &error));
        doc->makeWindowControllers();
        auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        ASSERT_TRUE(wc);
        wc->setAnimationDuration(0);
        wc->window()->resize(1200, 900);
        doc->showWindows();
        canvas = dynamic_cast<VRL_PDFView*>(wc->pdfView());
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewport()->height() > 300; }));
        canvas->setAutoScales(false);
        canvas->setScaleFactor(0.5);
        plat::EventPump::endEvent();
        // Drops whatever the opening registered, so the undo counts in the tests start at 0.
        doc->undoManager()->removeAllActions();
    }
    void TearDown() override
    {
        // What install() set up, the tools image and the canvas factory are static and would reach
        // the next test. The factory is reset last, after the document has closed.
        VRL_FreeRotationViewController::uninstall();
        VRL_PDFView::setToolsImage(QImage());
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<VRL_PDFPage> page(int i) const
    {
        return VRL_PDFPage::cast(canvas->document()->pageAtIndex(i));
    }
    // The rotation of the page's detached contents (none: NaN).
    double angle(int i) const
    {
        // NaN tells a page that was never detached from one detached at angle 0. It equals no
        // number, so turnsTo() keeps waiting until the contents appear.
        const auto* contents = dynamic_cast<const VRL_Shape*>(page(i)->detachedContents().get());
        return contents ? contents->rotation() : qQNaN();
    }
    void click(const QPointF& at)
    {
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(canvas->viewport(), &event);
        }
        plat::EventPump::endEvent();
    }
    // Free-rotation mode, and a click on the page's tools panel.
    VRL_FreeRotationViewController* openPopover(int i)
    {
        VRL_PDFView::setToolsImage(QImage(16, 16, QImage::Format_ARGB32));
        canvas->setViewMode(VRLViewModeFreeRotation, false);
        // The panel's rectangle is in page space while click() takes viewport points, so its
        // centre is converted first.
        click(canvas->pageSpace(*page(i)).toView(canvas->freeRotateToolsRectForPage(*page(i)).center()));
        // ASSERT_TRUE cannot be used in a function that returns a value. After a failure this one
        // goes on and can return null, and the callers assert on that.
        EXPECT_TRUE(
            plat::EventPump::until([&] { return canvas->popover() && canvas->popover()->isShown(); }));
        return canvas->popover()
            ? qobject_cast<VRL_FreeRotationViewController*>(canvas->popover()->contentWidget())
            : nullptr;
    }
    void type(VRL_FreeRotationViewController* popover, const QString& text)
    {
        popover->degreesTextField()->selectAll();
        QTest::keyClicks(popover->degreesTextField(), text);
    }
    bool turnsTo(int i, double degrees) const
    {
        // Polls while events run, since the turn may land later than the request. Comparing
        // exactly works for the whole-number angles used here.
        return plat::EventPump::until([&] { return angle(i) == degrees; }, 20000);
    }
    bool closedToTextMode() const
    {
        return plat::EventPump::until(
            [&] { return !canvas->popover() && canvas->viewMode() == VRLViewModeText; }, 5000);
    }

    QTemporaryDir dir;
    QPointer<PDFVarnelDocument> doc;
    VRL_PDFView* canvas = nullptr;
};

} // namespace

TEST_F(FreeRotationInWindow, PreviewCommitAndCloseFromTheToolsPanel)
{
    plat::UndoManager* um = doc->undoManager();
    VRL_FreeRotationViewController* popover = openPopover(0);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->masterPage(), page(0));
    EXPECT_EQ(popover->degreesTextField()->text(), QStringLiteral("0"));

    // Typed angles preview live, with no undo entry; the commit is one step
    // stored normalised, and the mode ends.
    type(popover, QStringLiteral("15"));
    ASSERT_TRUE(turnsTo(0, 15));
    type(popover, QStringLiteral("-30"));
    ASSERT_TRUE(turnsTo(0, -30));
    EXPECT_EQ(um->undoCount(), 0);
    popover->rotateButton()->click();
    ASSERT_TRUE(turnsTo(0, 330));
    ASSERT_TRUE(closedToTextMode());
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Free rotate"));
    // The second page never got detached contents: with no key held, the commit covers the master
    // page only.
    EXPECT_TRUE(std::isnan(angle(1)));
    um->undo();
    // One undo goes back to 0, the angle before any preview, and not to -30. It is 0 rather than
    // NaN because the contents stay detached.
    EXPECT_EQ(angle(0), 0);
    um->redo();
    EXPECT_EQ(angle(0), 330);

    // Previewed, then closed by a click outside it and by Cancel: the angle
    // comes back and the history is as it was.
    for (const bool outside : { true, false }) {
        popover = openPopover(0);
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->initialRotation(), 330);
        type(popover, QStringLiteral("45"));
        ASSERT_TRUE(turnsTo(0, 45));
        if (outside)
            click(QPointF(5, 5));
        else
            popover->cancelButton()->click();
        ASSERT_TRUE(closedToTextMode()) << outside;
        ASSERT_TRUE(turnsTo(0, 330)) << outside;
        EXPECT_EQ(um->undoCount(), 1) << outside;
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Free rotate"));
    }
}

TEST_F(FreeRotationInWindow, ADeskewPreviewCancelledLeavesNothingAndACommitIsOneStep)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("scan-linn-two-columns-jbig2.pdf"));
    ASSERT_TRUE(entry);
    // openInWindow() overwrites doc and canvas, so the first document is closed before the second
    // is opened.
    doc->close();
    plat::EventPump::endEvent();
    openInWindow(entry->path);
    plat::UndoManager* um = doc->undoManager();
    const double skew = page(0)->autoDeskewAngleForBox(canvas->displayBox());
    // The wait for a rotation other than 0 below could not succeed on a straight page.
    ASSERT_NE(skew, 0);

    VRL_FreeRotationViewController* popover = openPopover(0);
    ASSERT_TRUE(popover);
    popover->deskewCheckbox()->click();
    ASSERT_TRUE(plat::EventPump::until([&] { return popover->rotation() != 0; }, 20000));
    EXPECT_NEAR(popover->rotation(), skew, 1e-6);
    EXPECT_NEAR(angle(0), skew, 1e-6);
    popover->cancelButton()->click();
    ASSERT_TRUE(closedToTextMode());
    ASSERT_TRUE(turnsTo(0, 0));
    EXPECT_EQ(um->undoCount(), 0);

    popover = openPopover(0);
    ASSERT_TRUE(popover);
    popover->deskewCheckbox()->click();
    // Pressed without waiting for the preview, so the commit cannot rely on a measured angle being
    // there.
    popover->rotateButton()->click();
    ASSERT_TRUE(closedToTextMode());
    // The undo entry may appear after the popover has closed, because the pages are measured again
    // for the commit.
    ASSERT_TRUE(plat::EventPump::until([&] { return um->undoCount() == 1; }, 20000));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Deskew pages"));
    // Measured again on the detached contents: as good as the same.
    EXPECT_NEAR(angle(0), VRL_FreeRotationViewController::normalizedAngle(skew), 0.1);
    um->undo();
    EXPECT_EQ(angle(0), 0);
}
