// The canvas in a real document window: the window shows it, tool-mode
// switches and their effects, the zoom limits, grid snapping through the
// document, mouse dispatch by mode with synthetic events, link-destination
// capture, auto-scroll while dragging, notifications posted from a worker
// thread, the tool panels and the flash.
#include "canvas/VRL_PDFView.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFAction.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TempXdg.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/Popover.h"
#include "tests/support/CanvasWindow.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <thread>

namespace {

// Opens small generated PDFs through the document class, drives the canvas that the document
// window builds for them, and reads the resulting state back. Mouse input is sent straight to the
// canvas viewport and takes effect before the call returns, while scrolling, drawing, timers and
// posted notifications need the event loop to be pumped before they can be checked. A canvas
// factory held statically by the window controller decides which canvas class a window gets, so it
// has to be set before the window controllers are made and cleared when a test ends. Most tests
// share a fixture with a logging canvas; those about reopening, locked files, deletion and real
// files build their own window.
const QString kPdf = QStringLiteral("com.adobe.pdf");

// Records which mode handler each event reached.
class RecordingCanvas : public VRL_PDFView
{
public:
    using VRL_PDFView::VRL_PDFView;
    // Log in arrival order, shared by the handlers below. Tests clear it before a gesture and
    // compare it afterwards, so a missing, doubled or misrouted event shows up as a different
    // list.
    QStringList calls;

protected:
    // The text handlers log and then run the base class code, so a text-mode gesture in these
    // tests still does its real work. The handlers of the other modes below only log, which keeps
    // their tools from changing the page during a dispatch test.
    void textModeMouseDown(QMouseEvent* e) override
    {
        calls << QStringLiteral("text down");
        VRL_PDFView::textModeMouseDown(e);
    }
    void textModeMouseDragged(QMouseEvent* e) override
    {
        calls << QStringLiteral("text drag");
        VRL_PDFView::textModeMouseDragged(e);
    }
    void textModeMouseUp(QMouseEvent* e) override
    {
        calls << QStringLiteral("text up");
        VRL_PDFView::textModeMouseUp(e);
    }
    void annotationModeMouseDown(QMouseEvent*) override { calls << QStringLiteral("annotation down"); }
    void annotationModeMouseDragged(QMouseEvent*) override
    {
        calls << QStringLiteral("annotation drag");
        // Gives the canvas a feedback rectangle to erase: the base class handler is not run here,
        // and without this the check for a null rectangle after mouse-up would prove nothing in
        // annotation mode.
        setFeedbackRect(QRectF(100, 100, 40, 30));
    }
    void annotationModeMouseUp(QMouseEvent*) override { calls << QStringLiteral("annotation up"); }
    void cropAndShiftModeMouseDown(QMouseEvent*) override { calls << QStringLiteral("crop down"); }
    void cropAndShiftModeMouseDragged(QMouseEvent*) override { calls << QStringLiteral("crop drag"); }
    void cropAndShiftModeMouseUp(QMouseEvent*) override { calls << QStringLiteral("crop up"); }
    void splitPagesModeMouseDown(QMouseEvent*) override { calls << QStringLiteral("split down"); }
    void splitPagesModeMouseDragged(QMouseEvent*) override { calls << QStringLiteral("split drag"); }
    void splitPagesModeMouseUp(QMouseEvent*) override { calls << QStringLiteral("split up"); }
    void freeRotationModeMouseDown(QMouseEvent*) override { calls << QStringLiteral("rotation down"); }
    void freeRotationModeMouseDragged(QMouseEvent*) override { calls << QStringLiteral("rotation drag"); }
    void freeRotationModeMouseUp(QMouseEvent*) override { calls << QStringLiteral("rotation up"); }
};

// Opens a three-page PDF in a window with a RecordingCanvas for each test. The document is held by
// a QPointer, which turns null if it is deleted during the test; the window controller and canvas
// are plain pointers and may be used only while the window exists.
class CanvasTest : public ::testing::Test
{
protected:
    // The pointers are copied into the fixture before the first assertion, so that TearDown can
    // still close the document when one fails. A failed assertion here leaves only this helper,
    // not the caller, which is why SetUp calls it as its last step.
    void open(const QString& path)
    {
        varnel::test::CanvasWindowSetup setup;
        setup.makeCanvas
            = [](PDFVarnelDocument* document) -> plat::PDFView* { return new RecordingCanvas(document); };
        const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(path, setup);
        doc = w.doc;
        wc = w.window;
        // RecordingCanvas has no Q_OBJECT macro, so qobject_cast cannot be used for it; the
        // dynamic cast gives null if the window built another kind of canvas, and the assertion
        // below catches that.
        canvas = dynamic_cast<RecordingCanvas*>(w.canvas);
        ASSERT_TRUE(w);
        ASSERT_TRUE(canvas);
        ASSERT_EQ(doc->windowControllers().size(), 1);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Three.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(path,
            plat::testing::makePdf(
                { QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three") })));
        open(path);
    }
    // Runs after a failed SetUp too, hence the check of the document. The event loop gets a turn
    // after the close so that queued work runs while the fixture still exists. The factory is
    // static and would otherwise build this fixture's canvas for later tests in the same process.
    void TearDown() override
    {
        if (doc) {
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }
    std::shared_ptr<plat::PDFPage> page(int i) const { return canvas->document()->pageAtIndex(i); }
    // In viewport coordinates, so the result holds only for the present scroll position and zoom.
    // Ask again after either has changed.
    QPointF centreOf(int i) const { return canvas->pageRectInView(*page(i)).center(); }
    // Follows Qt's rules for mouse events: a move has no button that caused it, and the held
    // buttons are passed separately, so a release names the left button but reports none as held.
    // sendEvent delivers at once and does no hit test, so a position outside the viewport reaches
    // the canvas as well.
    void send(QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    void press(const QPointF& at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void drag(const QPointF& at) { send(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(const QPointF& at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    QTemporaryDir dir;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    RecordingCanvas* canvas = nullptr;
};

TEST_F(CanvasTest, TheWindowShowsTheCanvasAndTheDocumentSeesIt)
{
    EXPECT_EQ(canvas->varnelDocument(), doc.data());
    EXPECT_EQ(canvas->document()->pageCount(), 3);
    EXPECT_TRUE(doc->hasPreviewCanvas());
    EXPECT_EQ(canvas->viewMode(), VRLViewModeText);
    // Text mode is the starting mode, and the only one in these tests in which links are followed;
    // the switches below leave it.
    EXPECT_FALSE(canvas->ignoreLinkAnnotations());
    // The document's commands change the canvas's mode and read it back.
    doc->setCanvasViewMode(VRLViewModeAnnotation);
    EXPECT_EQ(canvas->viewMode(), VRLViewModeAnnotation);
    EXPECT_EQ(doc->canvasViewMode(), VRLViewModeAnnotation);
    // So do the window's mode control and commands.
    wc->setCropAndShiftMode();
    EXPECT_EQ(canvas->viewMode(), VRLViewModeCropAndShift);
    EXPECT_FALSE(wc->isPreviewCanvasRibbonShown());
    EXPECT_EQ(canvas->numberOfHorizontalTiles(), 2u);
    EXPECT_EQ(canvas->numberOfVerticalTiles(), 2u);
}

// Follows one text selection, one object selection and the armed tool through the modes to see
// which of them survive a switch. The steps build on each other, so their order matters.
TEST_F(CanvasTest, ModeSwitchesChangeLinksSelectionRibbonAndCrosshair)
{
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(100, 100, 50, 50));
    page(0)->addAnnotation(square);
    // Must be made while the canvas is still in text mode, since the switch below is expected to
    // drop it. The assertion after it makes sure that there is something to drop.
    canvas->setCurrentSelection(page(0)->selectionForRange(0, 3));
    ASSERT_FALSE(canvas->currentSelection().isEmpty());

    doc->workingSettings().currentActionType = 0; // the highlight tool
    canvas->setViewMode(VRLViewModeAnnotation, false);
    // -1 stands for no armed tool. Entering annotation mode disarms tool 0, whereas tool 19
    // further down survives a trip through text mode and back.
    EXPECT_EQ(doc->workingSettings().currentActionType, -1);
    EXPECT_TRUE(canvas->ignoreLinkAnnotations());
    EXPECT_TRUE(canvas->currentSelection().isEmpty()); // leaving text mode drops the text selection
    doc->workingSettings().currentActionType = 19; // the rectangle tool stays armed
    canvas->setViewMode(VRLViewModeText, false);
    canvas->setViewMode(VRLViewModeAnnotation, false);
    EXPECT_EQ(doc->workingSettings().currentActionType, 19);
    EXPECT_TRUE(wc->isPreviewCanvasRibbonShown());
    canvas->setTrackingCrosshairCursor(true);
    // The pair names an annotation or a shape, and the unused half is null. Selecting the square
    // also records its bounds as the old bounds, which are checked just below.
    canvas->selectObject({ square, nullptr }, false, true);
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    EXPECT_EQ(canvas->oldBounds(), QRectF(100, 100, 50, 50));

    // Setting annotation mode again keeps the armed tool.
    canvas->setViewMode(VRLViewModeAnnotation, false);
    // Setting the mode that is already active must not count as a switch: the crosshair turned on
    // above would be lost if it did.
    EXPECT_TRUE(canvas->isTrackingCrosshairCursor());

    for (int mode : { VRLViewModeCropAndShift, VRLViewModeSplitPages, VRLViewModeFreeRotation }) {
        // Turned on again in each round because the previous switch cleared it; otherwise the
        // second and third modes would pass without having cleared anything.
        canvas->setTrackingCrosshairCursor(true);
        canvas->setViewMode(mode, false);
        EXPECT_EQ(canvas->viewMode(), mode);
        EXPECT_TRUE(canvas->ignoreLinkAnnotations());
        EXPECT_FALSE(canvas->isTrackingCrosshairCursor()) << mode;
        EXPECT_FALSE(wc->isPreviewCanvasRibbonShown()) << mode;
        EXPECT_EQ(canvas->selectedObjects().size(), 1) << mode; // the object selection stays
    }
    canvas->setViewMode(VRLViewModeText, false);
    EXPECT_FALSE(canvas->ignoreLinkAnnotations());
    // Read through the document this time: the square is still selected after the whole tour, back
    // in text mode.
    EXPECT_EQ(doc->canvasSelectedObjects().size(), 1);
}

// goToDestination is the path links take and does nothing while links are ignored, whereas
// definitelyGoToDestination moves in any case. The last move goes from page 2 to page 1, so a call
// that did nothing would be noticed.
TEST_F(CanvasTest, LinksAreIgnoredOutsideTextModeButDefiniteNavigationGoes)
{
    canvas->setViewMode(VRLViewModeAnnotation, false);
    canvas->goToDestination(plat::PDFDestination(page(2)));
    plat::EventPump::endEvent();
    EXPECT_EQ(canvas->currentPage(), page(0));
    // The third argument of the destination is a zoom factor, and the view takes it over along
    // with the page.
    canvas->definitelyGoToDestination(plat::PDFDestination(page(2), QPointF(0, 792), 2.0));
    plat::EventPump::endEvent();
    EXPECT_EQ(canvas->currentPage(), page(2));
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), 2.0);
    canvas->setViewMode(VRLViewModeText, false);
    canvas->goToDestination(plat::PDFDestination(page(1)));
    plat::EventPump::endEvent();
    EXPECT_EQ(canvas->currentPage(), page(1));
}

// Values beyond the limits are clamped, not refused: 25 becomes 20 and 0.05 becomes 0.1. At a
// limit only the zoom direction that leads back into the range is still offered.
TEST_F(CanvasTest, ZoomStaysWithinItsLimits)
{
    canvas->setScaleFactor(25);
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), 20);
    EXPECT_FALSE(canvas->canZoomIn());
    EXPECT_TRUE(canvas->canZoomOut());
    canvas->setScaleFactor(0.05);
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), 0.1);
    EXPECT_FALSE(canvas->canZoomOut());
    EXPECT_TRUE(canvas->canZoomIn());
}

TEST_F(CanvasTest, SnappingUsesTheDocumentsGridAndRefusesNoSteps)
{
    VRL_GridSettings grid = doc->gridSettings();
    grid.size = QSizeF(72, 72);
    grid.stepsHorizontal = 4;
    grid.stepsVertical = 4;
    // With no offset and 72 / 4 = 18 points per step, the grid lines lie at multiples of 18 on
    // both axes.
    grid.offset = QPointF();
    doc->setGridSettings(grid);
    // Rounds to the nearest line: 10 / 18 is about 0.56 and goes up to one step, 26 / 18 is about
    // 1.44 and goes down to one step, so both coordinates become 18.
    EXPECT_EQ(canvas->alignPointToGridSteps(QPointF(10, 26)), QPointF(18, 18));
    grid.stepsHorizontal = 0;
    doc->setGridSettings(grid);
    // Zero steps leave that axis unsnapped, so x stays 10 while y still snaps to 18. The axes are
    // treated independently.
    EXPECT_EQ(canvas->alignPointToGridSteps(QPointF(10, 26)), QPointF(10, 18));

    // Clamping a view point: it is converted to the page first.
    const QPointF farAway = canvas->pageSpace(*page(0)).toView(QPointF(-50, 900));
    // The size acts as a margin from the edges of the 612 by 792 page: x is raised from -50 to 0 +
    // 10, and y is lowered from 900 to 792 - 10 = 782.
    EXPECT_EQ(canvas->constrainPointToCurrentDisplayBox(farAway, *page(0), QSizeF(10, 10), false),
        QPointF(10, 782));
    // With true the point is taken as page coordinates already and is not converted. It lies well
    // inside the box, so it comes back unchanged.
    EXPECT_EQ(canvas->constrainPointToCurrentDisplayBox(QPointF(300, 400), *page(0), QSizeF(10, 10), true),
        QPointF(300, 400));
}

// Runs the same press, drag and release in each mode and checks the canvas's own mouse bookkeeping
// between the steps, not just the log. A press alone is not yet a drag; the first move with the
// button held makes it one.
TEST_F(CanvasTest, MouseEventsReachTheHandlerOfTheMode)
{
    const QPointF at = centreOf(0);
    // A short way from the page centre, so the drag ends on the page it began on, as the check of
    // the current mouse page below requires.
    const QPointF to = at + QPointF(30, 20);
    const std::pair<int, QString> modes[] = {
        { VRLViewModeText, QStringLiteral("text") },
        { VRLViewModeAnnotation, QStringLiteral("annotation") },
        { VRLViewModeCropAndShift, QStringLiteral("crop") },
        { VRLViewModeSplitPages, QStringLiteral("split") },
        { VRLViewModeFreeRotation, QStringLiteral("rotation") },
    };
    for (const auto& [mode, name] : modes) {
        canvas->setViewMode(mode, false);
        canvas->calls.clear();
        press(at);
        EXPECT_TRUE(canvas->mouseIsDown());
        EXPECT_EQ(canvas->mouseDownPoint(), at);
        EXPECT_EQ(canvas->mouseDownPage(), page(0));
        EXPECT_FALSE(canvas->mouseDragInProgress());
        drag(to);
        EXPECT_TRUE(canvas->mouseDragInProgress());
        EXPECT_EQ(canvas->mouseDraggedPoint(), to);
        EXPECT_EQ(canvas->currentMousePage(), page(0));
        release(to);
        // Compares the whole list, so a handler of another mode that also ran would fail the test
        // just as a missing one would.
        EXPECT_EQ(canvas->calls, QStringList({ name + " down", name + " drag", name + " up" })) << mode;
        EXPECT_FALSE(canvas->mouseIsDown());
        EXPECT_FALSE(canvas->mouseDragInProgress());
        // The press point goes back to the default point at mouse-up, while the page of the press
        // is kept, so the page alone does not tell whether a button is down.
        EXPECT_EQ(canvas->mouseDownPoint(), QPointF());
        EXPECT_EQ(canvas->mouseDownPage(), page(0)); // kept after the press
        EXPECT_TRUE(canvas->feedbackRect().isNull()); // erased at mouse-up
    }
    // A mode number the canvas does not know reaches no handler.
    canvas->setViewMode(7, false);
    canvas->calls.clear();
    press(at);
    drag(to);
    release(to);
    // The events are still sent as usual here; an unknown mode must simply fall through the
    // dispatch without landing in one of the known handlers.
    EXPECT_TRUE(canvas->calls.isEmpty());
}

TEST_F(CanvasTest, APressBetweenPagesFindsNoPageAndDoesNoHarm)
{
    const QRectF first = canvas->pageRectInView(*page(0));
    const QRectF second = canvas->pageRectInView(*page(1));
    ASSERT_LT(first.bottom(), second.top());
    // Halfway between the lower edge of the first page and the upper edge of the second. View
    // coordinates grow downwards, which is why the first page's bottom is the smaller value.
    const QPointF gap(first.center().x(), (first.bottom() + second.top()) / 2);
    // The false argument asks for the page exactly under the point, not the nearest one, so the
    // gap gives null.
    ASSERT_EQ(canvas->pageForPoint(gap, false), nullptr);
    // Text mode matters most here, because its handlers run the real code and have to cope with a
    // null page; the other two only log.
    for (int mode : { VRLViewModeText, VRLViewModeAnnotation, VRLViewModeCropAndShift }) {
        canvas->setViewMode(mode, false);
        press(gap);
        EXPECT_EQ(canvas->mouseDownPage(), nullptr);
        drag(gap + QPointF(5, 0));
        EXPECT_EQ(canvas->currentMousePage(), nullptr);
        release(gap + QPointF(5, 0));
    }
    // A drag that began on no page must not have picked up text from a neighbouring one.
    EXPECT_TRUE(canvas->currentSelection().isEmpty());
}

// While a link destination is being awaited, a press is turned into a signal carrying the kind of
// capture, the point and the page, and the mode's tool sees nothing of that gesture.
TEST_F(CanvasTest, AWaitingEditorReceivesTheClickInsteadOfTheMode)
{
    canvas->setViewMode(VRLViewModeAnnotation, false);
    // -1 is a value no capture is expected to report, so the comparison after the press also fails
    // if the signal never came.
    int capture = -1;
    QPointF point;
    std::shared_ptr<plat::PDFPage> onPage;
    QObject::connect(canvas, &VRL_PDFView::linkDestinationCaptured,
        [&](int c, QPointF p, std::shared_ptr<plat::PDFPage> pg) {
            capture = c;
            point = p;
            onPage = pg;
        });
    canvas->setObtainingLinkDestination(VRLLinkDestinationCaptureOutline);
    // Starts from a page point and converts it to the view, so the reported point can be compared
    // with 72 and 500 after the canvas has converted it back. The tolerance below allows for
    // rounding on the way there and back.
    const QPointF at = canvas->pageSpace(*page(1)).toView(QPointF(72, 500));
    canvas->calls.clear();
    press(at);
    EXPECT_EQ(capture, VRLLinkDestinationCaptureOutline);
    EXPECT_EQ(onPage, page(1));
    EXPECT_NEAR(point.x(), 72, 1e-6);
    EXPECT_NEAR(point.y(), 500, 1e-6);
    // Capturing is one-shot: the press that delivers the point also ends the waiting. The rest of
    // that gesture therefore has to be held back by something other than this setting.
    EXPECT_EQ(canvas->obtainingLinkDestination(), VRLLinkDestinationCaptureNone);
    drag(at + QPointF(20, 0));
    release(at + QPointF(20, 0));
    // The press skipped the mode's handlers, and so do its drag and release
    // (a release in the mode would end the popover the editor sits in).
    EXPECT_TRUE(canvas->calls.isEmpty()) << canvas->calls.join(QLatin1Char(',')).toStdString();
    // The next click is the mode's again.
    press(at);
    release(at);
    EXPECT_EQ(
        canvas->calls, QStringList({ QStringLiteral("annotation down"), QStringLiteral("annotation up") }));
}

// The scroll timer is created by a drag, reused by later drags of the same gesture and removed at
// mouse-up.
TEST_F(CanvasTest, DraggingOutsideAutoScrollsUntilTheMouseGoesUp)
{
    canvas->setViewMode(VRLViewModeAnnotation, false);
    QScrollBar* bar = canvas->verticalScrollBar();
    // With no room to scroll, the wait for the bar to move could not succeed, so the test stops
    // here instead of timing out.
    ASSERT_GT(bar->maximum(), 0);
    const int start = bar->value();
    const QPointF at = centreOf(0);
    // A click without a drag starts no timer.
    press(at);
    EXPECT_EQ(canvas->scrollTimer(), nullptr);
    release(at);

    press(at);
    // 40 points below the viewport's lower edge, at the same horizontal position as the press.
    const QPointF below(at.x(), canvas->viewport()->height() + 40);
    drag(below);
    QTimer* timer = canvas->scrollTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);
    drag(below + QPointF(0, 5));
    EXPECT_EQ(canvas->scrollTimer(), timer); // one timer however many drags
    // Nothing more is sent while waiting: the mouse stays put, so the movement of at least 80 has
    // to come from timer ticks alone.
    EXPECT_TRUE(plat::EventPump::until([&] { return bar->value() >= start + 80; }, 5000));
    release(below);
    EXPECT_EQ(canvas->scrollTimer(), nullptr);
    const int stopped = bar->value();
    // The condition is never true, so this is a plain wait of 250 ms, two and a half timer
    // intervals. A timer left running would have moved the bar by then.
    plat::EventPump::until([] { return false; }, 250);
    EXPECT_EQ(bar->value(), stopped);

    // Crop-and-shift scrolls by itself.
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    press(centreOf(1));
    drag(below);
    // The drag goes to the same place below the viewport as before, so the missing timer is due to
    // the mode and not to the position.
    EXPECT_EQ(canvas->scrollTimer(), nullptr);
    release(below);
}

// Notifications may be posted on a worker, but the canvas may only touch its layout on the main
// thread. The test counts the layouts and records the thread they were announced on.
TEST_F(CanvasTest, PageCountNotificationsFromAWorkerAreHandledOnTheMainThread)
{
    const int before = canvas->layoutsForPageCountChanges();
    bool onMain = false;
    int layouts = 0;
    // A connection made without a receiver runs the lambda directly in the thread that emits the
    // signal, so the thread seen here is the one that did the layout.
    QObject::connect(canvas, &plat::PDFView::layoutChanged, [&] {
        ++layouts;
        onMain = QThread::currentThread() == qApp->thread();
    });
    std::thread worker([&] {
        plat::NotificationCenter::defaultCenter().post(
            VRL_DocumentNumberOfPagesChangedNotification, doc.data());
    });
    worker.join();
    // The main thread was blocked in join and has not run its event loop since, so an unchanged
    // count shows that the work was queued and not done inside the post.
    EXPECT_EQ(canvas->layoutsForPageCountChanges(), before); // not on the worker
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->layoutsForPageCountChanges() == before + 1; }));
    EXPECT_GE(layouts, 1);
    EXPECT_TRUE(onMain);

    // The document's request for a new layout, made on a worker, too.
    onMain = false;
    // The count so far is the new baseline, and the flag was reset just before, so the earlier
    // layout cannot satisfy the checks below.
    const int laidOut = layouts;
    std::thread requester([&] { doc->layoutDocumentView(); });
    requester.join();
    ASSERT_TRUE(plat::EventPump::until([&] { return layouts > laidOut; }));
    EXPECT_TRUE(onMain);

    // Another document's notice is not this canvas's business.
    PDFVarnelDocument other;
    plat::NotificationCenter::defaultCenter().post(VRL_DocumentNumberOfPagesChangedNotification, &other);
    plat::EventPump::endEvent();
    // The notification's sender is what tells documents apart: the one posted for the other
    // document leaves the count at the single increase from the worker's post.
    EXPECT_EQ(canvas->layoutsForPageCountChanges(), before + 1);
}

TEST_F(CanvasTest, RemoteLinksOpenOnlyLocalPdfFilesHere)
{
    // Anything but a local ".pdf" file goes back to the page view, which
    // hands it to the desktop only after asking the user.
    const QUrl urls[] = {
        QUrl(QStringLiteral("https://example.org/file.pdf")),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("Upper.PDF"))),
        QUrl::fromLocalFile(QStringLiteral("/bin/sh")),
        QUrl(QStringLiteral("smb://server/share/file.pdf")),
    };
    // The web and smb addresses end in .pdf but are not local files, the upper-case suffix does
    // not count as .pdf, and /bin/sh has no such suffix. A result of false means the canvas did
    // not open the file itself.
    for (const QUrl& url : urls) {
        const plat::PDFActionRemoteGoTo action(0, QPointF(), url);
        EXPECT_FALSE(canvas->openPDFForRemoteGoToAction(*canvas, action)) << url.toString().toStdString();
    }
}

// Samples single pixels of a screenshot. The page rectangle is taken once at the start and used
// for every sample, so the test relies on the page staying put when the mode and the display box
// change.
TEST_F(CanvasTest, CropAndShiftDrawsABandInTheBoxColourAndAPanel)
{
    const QRectF r = canvas->pageRectInView(*page(0));
    canvas->setViewMode(VRLViewModeCropAndShift, false);
    // The page image has to be finished before the screenshot, as the test compares against the
    // white of the paper.
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->pendingRenders() == 0; }));
    canvas->setDisplayBox(plat::PDFDisplayBox::Media);
    QImage shot = canvas->viewport()->grab().toImage();
    const double dpr = shot.devicePixelRatio();
    // Takes a point in view coordinates and scales it to the pixels of the screenshot, which has
    // more than one pixel per point on a high-density display.
    const auto pixel = [&](QPointF p) { return shot.pixelColor((p * dpr).toPoint()); };
    // The band: blue inside the media box's edge, white paper further in.
    const QColor band = pixel(QPointF(r.left() + 6, r.top() + 150));
    // Only the balance of the channels is compared, with a margin of 20, so the exact tint may
    // change without breaking the test. The white pixel 40 points in shows that the band ends
    // before there.
    EXPECT_GT(band.blue(), band.red() + 20);
    EXPECT_EQ(pixel(QPointF(r.left() + 40, r.top() + 150)), QColor(Qt::white));
    // The panel: dark at the page centre.
    EXPECT_LT(pixel(r.center() + QPointF(0, -5)).lightness(), 120);

    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    shot = canvas->viewport()->grab().toImage();
    // The same spot as the blue sample above, so the only thing that can have changed it is the
    // choice of display box.
    const QColor orange = pixel(QPointF(r.left() + 6, r.top() + 150));
    EXPECT_GT(orange.red(), orange.blue() + 20);

    // Text mode draws no panel.
    canvas->setViewMode(VRLViewModeText, false);
    shot = canvas->viewport()->grab().toImage();
    EXPECT_EQ(pixel(QPointF(r.left() + 6, r.top() + 150)), QColor(Qt::white));
}

// The rectangles are in page coordinates but have to keep a constant size on screen, so they
// shrink on the page as the zoom grows.
TEST_F(CanvasTest, ToolsRectanglesLieInTheirPanelsOnThePage)
{
    // The image is shared by the whole class, not owned by this canvas, and is reset at the end
    // for that reason. Only its size of 16 by 16 matters to the checks; its pixels are never set.
    VRL_PDFView::setToolsImage(QImage(16, 16, QImage::Format_ARGB32));
    // For the 16-point image this means a width of 32 page points at zoom 0.5, 16 at zoom 1 and 4
    // at zoom 4.
    for (double scale : { 0.5, 1.0, 4.0 }) {
        canvas->setScaleFactor(scale);
        plat::EventPump::endEvent();
        const VRL_PageSpace space = canvas->pageSpace(*page(0));
        const QRectF crop = canvas->cropAndShiftToolsRectForPage(*page(0));
        // 16 screen points square at every zoom, above and right of the centre.
        EXPECT_NEAR(crop.width(), 16 / scale, 1e-6) << scale;
        // 306 and 396 are the centre of the 612 by 792 page. Page coordinates have y pointing up,
        // so a larger y is higher on the page.
        EXPECT_GT(crop.center().x(), 306);
        EXPECT_GT(crop.center().y(), 396);
        // Measured in view units, so the limit of 200 holds the tool near the centre at each of
        // the three zooms.
        EXPECT_LT(space.rectToView(crop).right() - space.toView(QPointF(306, 396)).x(), 200);
        const QRectF rotate = canvas->freeRotateToolsRectForPage(*page(0));
        // 16 plus 2 on either side makes 20 screen points, which is 5 page points at zoom 4.
        EXPECT_NEAR(rotate.width(), 20 / scale, 1e-6) << scale; // grown by 2 on every side
        EXPECT_GT(rotate.center().y(), 396);
    }
    VRL_PDFView::setToolsImage(QImage());
}

// The overlay appears only after the event loop has run, and at most one exists at a time: a
// second flash deletes the first without waiting for its animation to end.
TEST_F(CanvasTest, AFlashPulsesOnceAndASecondReplacesIt)
{
    canvas->flashRect(QRectF(72, 600, 100, 20), page(2));
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->flashOverlay() != nullptr; }));
    QPointer<QWidget> first = canvas->flashOverlay();
    // The page rectangle is converted to the view first and then grown by 4, so the margin is the
    // same at any zoom. It is computed after the overlay has appeared, because the flash scrolls
    // to its page and the conversion depends on the scroll position.
    const QRectF expected
        = canvas->pageSpace(*page(2)).rectToView(QRectF(72, 600, 100, 20)).adjusted(-4, -4, 4, 4);
    // The widget's geometry is in whole units: the smallest integer rectangle that contains the
    // computed one.
    EXPECT_EQ(first->geometry(), expected.toAlignedRect());
    EXPECT_EQ(canvas->currentPage(), page(2));

    canvas->flashRect(QRectF(72, 300, 50, 20), page(1));
    // Checked without pumping events in between, so the old overlay has to be deleted inside the
    // call and not merely scheduled for deletion.
    EXPECT_TRUE(first.isNull()); // gone at once
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->flashOverlay() != nullptr; }));
    QPointer<QWidget> second = canvas->flashOverlay();
    // In and out over 0.4 s each, then it goes.
    EXPECT_TRUE(plat::EventPump::until([&] { return second.isNull(); }, 3000));
    EXPECT_EQ(canvas->flashOverlay(), nullptr);
}

// Goes through the document's search result command instead of calling the canvas. The annotation
// is on the last page, so the command has to bring that page into view before the flash.
TEST_F(CanvasTest, AFoundAnnotationIsFlashedWhereItLies)
{
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(100, 500, 60, 30));
    page(2)->addAnnotation(square);
    doc->showAnnotationSearchResult(square);
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->flashOverlay() != nullptr; }));
    EXPECT_EQ(canvas->currentPage(), page(2));
    const QRectF expected = canvas->pageSpace(*page(2)).rectToView(square->bounds()).adjusted(-4, -4, 4, 4);
    EXPECT_EQ(canvas->flashOverlay()->geometry(), expected.toAlignedRect());
}

// Writes the state, changes the settings, and reads the state back. Free rotation is never
// written: the canvas is in that mode when the state is taken, yet the state says text mode.
TEST_F(CanvasTest, WindowStateComesBackWithoutFreeRotation)
{
    canvas->setViewMode(VRLViewModeText, false);
    canvas->setCurrentSelection(page(1)->selectionForRange(0, 3));
    canvas->setViewMode(VRLViewModeFreeRotation, false);
    canvas->setCurrentSelection(page(1)->selectionForRange(0, 3)); // kept while the state is written
    canvas->setDisplayBox(plat::PDFDisplayBox::Crop);
    canvas->setScaleFactor(1.5);
    canvas->definitelyGoToDestination(plat::PDFDestination(page(2), QPointF(0, 792)));
    plat::EventPump::endEvent();
    const QVariantMap state = canvas->canvasRestorableState();
    EXPECT_EQ(state.value(QStringLiteral("viewMode")).toInt(), VRLViewModeText);
    // Page indexes count from zero, so 2 is the third page, the one navigated to just before.
    EXPECT_EQ(state.value(QStringLiteral("destinationPageIndex")).toInt(), 2);
    EXPECT_TRUE(state.value(QStringLiteral("RestoreCurrentSelection")).toBool());

    // Moves mode, box, zoom and page away from the saved values, so that the checks after the
    // restore cannot pass on what was there already.
    canvas->setViewMode(VRLViewModeAnnotation, false);
    canvas->setDisplayBox(plat::PDFDisplayBox::Media);
    canvas->setScaleFactor(1.0);
    canvas->goToPage(page(0));
    canvas->restoreCanvasState(state);
    EXPECT_EQ(canvas->viewMode(), VRLViewModeText);
    EXPECT_EQ(canvas->displayBox(), plat::PDFDisplayBox::Crop);
    EXPECT_DOUBLE_EQ(canvas->scaleFactor(), 1.5);
    // Compares the selected text, not the selection objects, since the restore builds a new
    // selection.
    EXPECT_EQ(canvas->currentSelection().string(), page(1)->selectionForRange(0, 3).string());
    // The page is waited for, unlike the values above, because the view need not have arrived at
    // the destination when the restore call returns.
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->currentPage() == page(2); }));

    // A page the PDF does not have and values out of range are skipped.
    canvas->goToPage(page(0));
    // This document has three pages, and neither 9 nor 12 is a usable mode or box. A bad value
    // leaves the present setting alone, so page 0, text mode and the crop box from the first
    // restore remain.
    canvas->restoreCanvasState({ { QStringLiteral("destinationPageIndex"), 99 },
        { QStringLiteral("viewMode"), 9 }, { QStringLiteral("displayBox"), 12 } });
    plat::EventPump::endEvent();
    EXPECT_EQ(canvas->currentPage(), page(0));
    EXPECT_EQ(canvas->viewMode(), VRLViewModeText);
    EXPECT_EQ(canvas->displayBox(), plat::PDFDisplayBox::Crop);
}

// Covers the same state as the test above, but through a real close and a second opening of the
// same path, with nothing handed over by the test itself.
TEST(CanvasWindowState, TheToolModeAndViewComeBackWhenTheFileOpensAgain)
{
    plat::TempXdg xdg;
    ASSERT_TRUE(xdg.isValid());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Four.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path,
        plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
            QStringLiteral("Four") })));
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    // Uses EXPECT instead of ASSERT because the lambda returns a value, and a failing ASSERT can
    // only leave a function returning void. The canvas may therefore come back null, which the
    // wait guards against and the callers assert on.
    const auto open = [&]() -> std::pair<PDFVarnelDocument*, VRL_PDFView*> {
        auto* doc = new PDFVarnelDocument;
        plat::Error error;
        EXPECT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
        doc->makeWindowControllers();
        auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
        wc->setAnimationDuration(0);
        wc->window()->resize(1000, 800);
        doc->showWindows();
        auto* canvas = dynamic_cast<VRL_PDFView*>(wc->pdfView());
        EXPECT_TRUE(plat::EventPump::until([&] { return canvas && canvas->viewport()->height() > 300; }));
        return { doc, canvas };
    };
    // The state has to be written by the time the file is opened again, so the event loop gets a
    // turn after the close. The document pointer must not be used after this.
    const auto close = [](PDFVarnelDocument* doc) {
        doc->close();
        plat::EventPump::endEvent();
    };

    // The mode set before closing, paired with the mode expected after reopening: annotation mode
    // comes back as it was, free rotation comes back as text.
    for (const auto& [mode, expected] :
        { std::pair { int(VRLViewModeAnnotation), int(VRLViewModeAnnotation) },
            std::pair { int(VRLViewModeFreeRotation), int(VRLViewModeText) } }) {
        auto [doc, canvas] = open();
        ASSERT_TRUE(canvas);
        canvas->setAutoScales(false);
        canvas->setScaleFactor(1.5);
        canvas->setDisplayBox(plat::PDFDisplayBox::Media);
        canvas->setViewMode(mode, false);
        canvas->definitelyGoToDestination(
            plat::PDFDestination(canvas->document()->pageAtIndex(2), QPointF(0, 792)));
        plat::EventPump::endEvent();
        close(doc);

        // Assigns a new document and canvas to the same two names, as the old pointers are of no
        // use after the close.
        std::tie(doc, canvas) = open();
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->viewMode(), expected);
        EXPECT_DOUBLE_EQ(canvas->scaleFactor(), 1.5);
        EXPECT_EQ(canvas->displayBox(), plat::PDFDisplayBox::Media);
        EXPECT_TRUE(plat::EventPump::until(
            [&] { return canvas->currentPage() == canvas->document()->pageAtIndex(2); }));
        // Back to the defaults for the next round.
        canvas->setViewMode(VRLViewModeText, false);
        close(doc);
    }
    DocumentWindowController::setCanvasFactory({});
}

// The canvas holds one popover at a time. Setting up another replaces it, and once it has closed
// the canvas no longer reports one.
TEST_F(CanvasTest, APopoverIsKeptUntilItCloses)
{
    QPointer<plat::Popover> first = canvas->setupPopoverWithController(new QLabel(QStringLiteral("one")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->behavior(), plat::Popover::Behavior::Semitransient);
    plat::Popover* second = canvas->setupPopoverWithController(new QLabel(QStringLiteral("two")));
    EXPECT_EQ(canvas->popover(), second);
    // The replaced popover is deleted through a deferred delete event. This delivers such events
    // right away, so the check below does not depend on the event loop reaching them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // replaced
    second->show(QRect(100, 100, 10, 10), canvas->viewport(), plat::Popover::Edge::MaxY);
    ASSERT_TRUE(plat::EventPump::until([&] { return second->isShown(); }));
    // Waiting for a destination, the inspector keeps its popover open; the
    // click hands the point over and makes it close on outside clicks again.
    second->setBehavior(plat::Popover::Behavior::ApplicationDefined);
    canvas->setObtainingLinkDestination(VRLLinkDestinationCaptureInspector);
    press(centreOf(0));
    release(centreOf(0));
    // The behaviour was set to application-defined by hand above, so a semitransient popover here
    // can only be the result of the captured click.
    EXPECT_EQ(second->behavior(), plat::Popover::Behavior::Semitransient);
    canvas->closePopover();
    // Closing may finish later than the call, so the canvas is polled until it has let go of the
    // popover.
    EXPECT_TRUE(plat::EventPump::until([&] { return canvas->popover() == nullptr; }));
}

// Tells the two kinds apart by shape: a cursor made from an image reports BitmapCursor, while the
// kit's own cursors report their standard shape.
TEST_F(CanvasTest, CursorsAreOurOwnImagesOrTheKitsShapes)
{
    for (auto which : { VRLCanvasCursor::Target, VRLCanvasCursor::RotateUpFacing,
             VRLCanvasCursor::RotateDownFacing, VRLCanvasCursor::RotateLeftFacing,
             VRLCanvasCursor::RotateRightFacing, VRLCanvasCursor::Pencil }) {
        const QCursor c = VRL_PDFView::canvasCursor(which);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << int(which);
        EXPECT_FALSE(c.pixmap().isNull()) << int(which);
    }
    EXPECT_EQ(VRL_PDFView::canvasCursor(VRLCanvasCursor::ResizeHorizontally).shape(), Qt::SizeHorCursor);
    EXPECT_EQ(VRL_PDFView::canvasCursor(VRLCanvasCursor::ResizeAllDirections).shape(), Qt::SizeAllCursor);

    // While a destination is awaited the page shows the target.
    canvas->setObtainingLinkDestination(VRLLinkDestinationCaptureOutline);
    // A move with no button held is a hover, and it is the hover that updates the cursor. Changing
    // the capture setting is therefore followed by a move before the cursor is read.
    send(QEvent::MouseMove, centreOf(0), Qt::NoButton);
    EXPECT_EQ(canvas->viewport()->cursor().shape(), Qt::BitmapCursor);
    canvas->setObtainingLinkDestination(VRLLinkDestinationCaptureNone);
    send(QEvent::MouseMove, centreOf(0) + QPointF(1, 1), Qt::NoButton);
    EXPECT_NE(canvas->viewport()->cursor().shape(), Qt::BitmapCursor);
}

// A page dropped on the thumbnails goes into the document without the setup the canvas gives new
// pages; the edited notification makes the canvas catch up.
TEST_F(CanvasTest, PagesDroppedOnTheThumbnailsAreSetUp)
{
    auto arrived = VRL_PDFPage::create();
    ASSERT_TRUE(arrived);
    // A null original media box is the mark of a page that has not been set up yet, so the test is
    // meaningful only if the new page starts out this way.
    ASSERT_TRUE(arrived->originalMediaBox().isNull());
    canvas->document()->insertPage(arrived, 1);
    // Stale text, so that the check at the end can see it being cleared when the pages change.
    wc->statusBarLeftSideLabel()->setText(QStringLiteral("1 of 4 pages selected"));
    // Another sender's notice changes nothing.
    plat::NotificationCenter::defaultCenter().post(
        plat::PDFThumbnailViewNotification::DocumentEdited, canvas);
    plat::EventPump::endEvent();
    // The notification just posted named the canvas as its sender. Only one from this window's own
    // thumbnail view may trigger the setup.
    EXPECT_TRUE(arrived->sourceName().isEmpty());
    plat::NotificationCenter::defaultCenter().post(
        plat::PDFThumbnailViewNotification::DocumentEdited, wc->thumbnailView());
    plat::EventPump::endEvent();
    EXPECT_EQ(arrived->sourceName(), QStringLiteral("Imported Page"));
    EXPECT_TRUE(wc->statusBarLeftSideLabel()->text().isEmpty());
    // Pages set up before keep their names.
    EXPECT_NE(std::dynamic_pointer_cast<VRL_PDFPage>(page(0))->sourceName(), QStringLiteral("Imported Page"));
}

// An encrypted file opens without its password, but stays locked. Mouse events must then leave the
// mode handlers, the drag state and the scroll timer untouched.
TEST(CanvasLocked, ALockedPdfGetsOnlyThePageViewsHandling)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("enc-rc4-128-libreoffice-user-owner.pdf"));
    // The skip comes before the factory is set and the document is made, so there is nothing to
    // undo on this path.
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    varnel::test::noteCorpusFileUsed(*entry);
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new RecordingCanvas(document); });
    QPointer<PDFVarnelDocument> doc = new PDFVarnelDocument;
    plat::Error error;
    ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(entry->path), kPdf, &error));
    doc->makeWindowControllers();
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    wc->window()->resize(1000, 800);
    doc->showWindows();
    auto* canvas = dynamic_cast<RecordingCanvas*>(wc->pdfView());
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(canvas->document() && canvas->document()->isLocked());
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewport()->height() > 300; }));
    for (int mode : { VRLViewModeText, VRLViewModeAnnotation, VRLViewModeCropAndShift }) {
        canvas->setViewMode(mode, false);
        const QPointF at(50, 50);
        // A complete gesture of press, move and release, with the same button values as the
        // fixture's helper sends. The state is checked after each event, since a press that
        // slipped through would be hidden again by the release.
        for (auto [type, buttons] : { std::pair { QEvent::MouseButtonPress, Qt::LeftButton },
                 std::pair { QEvent::MouseMove, Qt::LeftButton },
                 std::pair { QEvent::MouseButtonRelease, Qt::NoButton } }) {
            QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(canvas->viewport(), &event);
            EXPECT_FALSE(canvas->mouseIsDown());
            EXPECT_FALSE(canvas->mouseDragInProgress());
            EXPECT_EQ(canvas->scrollTimer(), nullptr);
        }
    }
    // Covers the nine events of the three rounds together, as the log is never cleared in between.
    EXPECT_TRUE(canvas->calls.isEmpty());
    doc->close();
    plat::EventPump::endEvent();
    DocumentWindowController::setCanvasFactory({});
}

// A document deleted while its window is open (a script, a benchmark, the
// program quitting) takes its window and canvas down while it is still whole.
TEST(CanvasLifetime, ADocumentDeletedWithItsWindowOpenTakesTheCanvasDownSafely)
{
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.pdf"));
    ASSERT_TRUE(plat::testing::writeFile(path, plat::testing::makePdf({ "one", "two" })));
    QPointer<PDFVarnelDocument> doc = new PDFVarnelDocument;
    plat::Error error;
    ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(path), kPdf, &error));
    doc->makeWindowControllers();
    doc->showWindows();
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    // Held by a QPointer so that the deletion can be observed: it turns null when the canvas is
    // destroyed.
    QPointer<plat::PDFView> canvas = wc->pdfView();
    ASSERT_TRUE(qobject_cast<VRL_PDFView*>(canvas.data()));
    // Deletes the document directly, with no close before it, so its destructor has to take the
    // window down. The canvas is checked before events are pumped, which means it must be gone
    // when the delete returns.
    delete doc.data();
    EXPECT_FALSE(canvas);
    // Lets anything still queued run, so that an event or callback reaching for the deleted
    // objects would show up in this test and not in a later one.
    plat::EventPump::endEvent();
    DocumentWindowController::setCanvasFactory({});
}

TEST(CanvasCorpus, ARealFileOpensThroughTheDocumentIntoTheCanvas)
{
    VARNEL_REQUIRE_CORPUS();
    const auto entry = varnel::test::corpusEntry(QStringLiteral("latex-mistitled-outlines.pdf"));
    if (!entry)
        GTEST_SKIP() << "corpus file missing";
    varnel::test::noteCorpusFileUsed(*entry);
    DocumentWindowController::setCanvasFactory(
        [](PDFVarnelDocument* document) -> plat::PDFView* { return new VRL_PDFView(document); });
    QPointer<PDFVarnelDocument> doc = new PDFVarnelDocument;
    plat::Error error;
    ASSERT_TRUE(doc->initWithContentsOfUrl(QUrl::fromLocalFile(entry->path), kPdf, &error));
    doc->makeWindowControllers();
    auto* wc = qobject_cast<DocumentWindowController*>(doc->windowControllers().constFirst());
    wc->window()->resize(1000, 800);
    doc->showWindows();
    auto* canvas = dynamic_cast<VRL_PDFView*>(wc->pdfView());
    ASSERT_TRUE(canvas);
    // The corpus entry has to carry a page count, which is dereferenced here without a check.
    ASSERT_EQ(canvas->document()->pageCount(), *entry->pages);
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->viewport()->height() > 300; }));
    // A real file can take much longer to draw than the generated ones, hence the limit of 20 s.
    // Without the wait the screenshot could show blank paper.
    ASSERT_TRUE(plat::EventPump::until([&] { return canvas->pendingRenders() == 0; }, 20000));
    // The page shows its text: dark pixels on the first page.
    const QImage shot = canvas->viewport()->grab().toImage();
    const QRect page = canvas->pageRectInView(*canvas->document()->pageAtIndex(0)).toRect();
    int dark = 0;
    // Looks at one pixel in nine, every third column of every third row, and stops at the
    // screenshot's edge because the page may reach beyond the visible part.
    for (int y = page.top(); y < std::min(page.bottom(), shot.height()); y += 3)
        for (int x = page.left(); x < std::min(page.right(), shot.width()); x += 3)
            dark += qGray(shot.pixel(x, y)) < 100;
    // More than 50 samples with a grey value under 100 count as text. The threshold is loose on
    // purpose of scale only: it tells a drawn page from an empty one and says nothing about how
    // exact the drawing is.
    EXPECT_GT(dark, 50);
    doc->close();
    plat::EventPump::endEvent();
    DocumentWindowController::setCanvasFactory({});
}

} // namespace
