// Annotation mode in a real document window, driven with mouse events:
// selecting by click, Shift and marquee; moving, resizing and rotating
// annotations and drawing objects, each drag one named undo step; line ends;
// the creation gestures reaching the document's commands (a recording fake);
// freehand and poly-line creation; double clicks; and a saved file that
// reopens with the moved objects.
#include "canvas/AnnotationModeState.h"
#include "canvas/CanvasCommands.h"
#include "canvas/CanvasInspectors.h"
#include "canvas/VRL_PDFView.h"

#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationLineGeometry.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/EventPump.h"
#include "platform/testing/TestFiles.h"
#include "platform/ui/PoofEffect.h"
#include "platform/undo/UndoManager.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"

#include "tests/support/CanvasWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

// The type name passed to writeToUrl when a test saves the document.
const QString kPdf = QStringLiteral("com.adobe.pdf");

// Records the creation calls with what the canvas showed at that moment.
class RecordingCommands : public VRL_CanvasCommands
{
public:
    struct Call
    {
        QString name;
        // In page space; null when the tool was used with a click instead of a drag.
        QRectF feedbackRect;
        std::shared_ptr<plat::PDFPage> page;
        // Filled in for URL links and left empty by the other commands.
        QUrl url;
        QPainterPath path;
        // Holds the vertices of a poly-line. For a note it holds one point whose x is the note's
        // type.
        QList<QPointF> points;
        bool closed = false;
        bool undoRegistrationEnabled = true;
    };
    QList<Call> calls;
    // The segments the canvas asked to turn off, in order; a sticky tool that stays armed leaves
    // no entry.
    QList<int> turnedOff;

    // Takes a snapshot while the command runs, because the canvas clears its feedback rectangle
    // when the mouse-up is over. The commands with more to keep call this first and then fill in
    // the entry it appended.
    bool record(VRL_PDFView& canvas, const char* name)
    {
        Call call;
        call.name = QString::fromLatin1(name);
        call.feedbackRect = canvas.feedbackRect();
        call.page = canvas.mouseDownPage();
        // With no undo manager the field keeps its default of true.
        if (auto* um = canvas.varnelDocument()->undoManager())
            call.undoRegistrationEnabled = um->isUndoRegistrationEnabled();
        calls.append(call);
        return true;
    }
    bool addRectangleShape(VRL_PDFView& c) override { return record(c, "rectangle"); }
    bool addOvalShape(VRL_PDFView& c) override { return record(c, "oval"); }
    bool addPolygonShape(VRL_PDFView& c) override { return record(c, "polygon"); }
    bool addLineShape(VRL_PDFView& c) override { return record(c, "line shape"); }
    bool addTextShape(VRL_PDFView& c) override { return record(c, "text box"); }
    bool addSquareAnnotation(VRL_PDFView& c) override { return record(c, "square"); }
    bool addCircleAnnotation(VRL_PDFView& c) override { return record(c, "circle"); }
    bool addLineAnnotation(VRL_PDFView& c) override { return record(c, "line"); }
    bool addLineAnnotationWithEndArrow(VRL_PDFView& c) override { return record(c, "arrow line"); }
    bool addFreeTextAnnotation(VRL_PDFView& c) override { return record(c, "free text"); }
    bool addTextAnnotationOfType(VRL_PDFView& c, int type) override
    {
        record(c, "note");
        calls.last().points = { QPointF(type, 0) };
        return true;
    }
    bool addStampAnnotation(VRL_PDFView& c) override { return record(c, "stamp"); }
    bool addChoiceAnnotation(VRL_PDFView& c) override { return record(c, "choice"); }
    bool addButtonAnnotation(VRL_PDFView& c) override { return record(c, "button"); }
    bool addFormField(VRL_PDFView& c) override { return record(c, "field"); }
    bool addMultilineFormField(VRL_PDFView& c) override { return record(c, "multiline field"); }
    bool addInternalPDFLink(VRL_PDFView& c) override { return record(c, "internal link"); }
    bool addExternalPDFLink(VRL_PDFView& c) override { return record(c, "external link"); }
    bool addURLLink(VRL_PDFView& c, const QUrl& url) override
    {
        record(c, "url link");
        calls.last().url = url;
        return true;
    }
    bool addFreehandShapeWithPath(VRL_PDFView& c, const QPainterPath& path) override
    {
        record(c, "freehand");
        calls.last().path = path;
        return true;
    }
    bool addPolyLine(VRL_PDFView& c, const std::shared_ptr<VRL_PolyLine>& polyLine) override
    {
        record(c, "poly-line");
        // The vertices are copied here because the canvas lets go of its poly-line once the
        // creation has ended.
        calls.last().points = polyLine->points();
        calls.last().closed = polyLine->closesPath();
        return true;
    }
    // Just notes the segment. The document's working settings stay as arm() left them, so a test
    // that wants another tool has to arm it.
    void turnOffCurrentActionForSegment(int segment) override { turnedOff.append(segment); }
};

// Stands in for the inspector windows and keeps the identity of each object one was asked for. The
// identity is the object's address, so tests compare it with the get() of their shared pointer.
class RecordingInspectors : public VRL_CanvasInspectors
{
public:
    QList<const void*> shown;
    bool showInspectorForObject(
        VRL_PDFView&, const PDFVarnelDocument::Selectable& object, const QPointF*) override
    {
        shown.append(object.identity());
        return true;
    }
};

// Opens a two-page PDF in annotation mode with recorders for creation commands and inspectors, and
// an undo manager that starts empty. Tests give positions in page points of the first page, with y
// growing upwards; the helpers convert them and keep track of the mouse button.
class AnnotationModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Two.pdf"));
        ASSERT_TRUE(plat::testing::writeFile(
            path, plat::testing::makePdf({ QStringLiteral("One"), QStringLiteral("Two") })));
        open(path);
        VRL_CanvasCommands::install(doc, &commands);
        VRL_CanvasInspectors::install(&inspectors);
    }
    void open(const QString& file)
    {
        const varnel::test::CanvasWindow w = varnel::test::openCanvasWindow(file, QSize(1200, 1150));
        // The members are set before the check so that TearDown can still close the document if
        // the window is incomplete.
        doc = w.doc;
        wc = w.window;
        canvas = w.canvas;
        ASSERT_TRUE(w);
        canvas->setViewMode(VRLViewModeAnnotation, false);
        canvas->goToPage(canvas->document()->pageAtIndex(0));
        plat::EventPump::endEvent();
        // The cast gives the model's own page class, which the tests need for adding drawing
        // objects.
        page = VRL_PDFPage::cast(canvas->document()->pageAtIndex(0));
        ASSERT_TRUE(page);
        um = doc->undoManager();
        ASSERT_TRUE(um);
        // The undo counts in the tests start from zero, so whatever opening the window may have
        // registered is dropped.
        um->removeAllActions();
    }
    void TearDown() override
    {
        // The inspectors are installed without a document, so they are taken out even when the
        // document is already gone.
        VRL_CanvasInspectors::install(nullptr);
        if (doc) {
            VRL_CanvasCommands::install(doc, nullptr);
            doc->close();
            plat::EventPump::endEvent();
        }
        DocumentWindowController::setCanvasFactory({});
    }

    // ---- objects on page 1
    std::shared_ptr<VRL_Shape> rectangle(const QRectF& bounds)
    {
        // The bounds are in page space: 100, 500, 80, 60 has its centre at (140, 530), where the
        // tests click.
        auto shape = VRL_Rectangle::create(page, bounds);
        page->addShape(shape);
        return shape;
    }
    std::shared_ptr<VRL_PDFAnnotationSquare> square(const QRectF& bounds)
    {
        auto a = std::make_shared<VRL_PDFAnnotationSquare>(bounds);
        page->addAnnotation(a);
        return a;
    }

    // ---- the mouse, at page points of page 1
    QPointF view(const QPointF& pagePoint) const { return canvas->pageSpace(*page).toView(pagePoint); }
    void send(QEvent::Type type, const QPointF& pagePoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at = view(pagePoint);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // A move carries the left button just while held is set, so the same helper sends drags
        // and plain hovering. The poly-line tests need hovering, as the loose end follows the
        // mouse between clicks.
        const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonRelease || (type == QEvent::MouseMove && !held) ? Qt::NoButton
                                                                                         : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    void press(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Set here because a later move has no other way to tell that the button is down.
        held = true;
        send(QEvent::MouseButtonPress, p, m);
    }
    void moveTo(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseMove, p, m); }
    void release(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        held = false;
        send(QEvent::MouseButtonRelease, p, m);
        // The undo group of the event closes when the event loop turns.
        plat::EventPump::endEvent();
    }
    void click(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(p, m);
        release(p, m);
    }
    void doubleClick(const QPointF& p)
    {
        click(p);
        // press() is not used for the second press, so the button state is set by hand.
        held = true;
        send(QEvent::MouseButtonDblClick, p);
        release(p);
    }
    void dragFromTo(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(from, m);
        // Two moves make up the drag, so tests that expect a single undo step also show that the
        // moves are not registered one by one.
        moveTo((from + to) / 2, m);
        moveTo(to, m);
        release(to, m);
    }
    QList<const void*> selection() const
    {
        // The order of the selection is kept, so comparisons also check which object was added
        // last.
        QList<const void*> ids;
        for (const auto& o : canvas->selectedObjects())
            ids.append(o.identity());
        return ids;
    }
    void arm(int tool, bool sticky = false)
    {
        doc->workingSettings().currentActionType = tool;
        doc->workingSettings().currentActionTypeSticky = sticky;
        // Tools 23 and 24, the freehand stroke and the poly-line, are drawn directly on the canvas
        // and need its creation state. The others wait for a drag or click under the crosshair
        // cursor.
        if (tool == 23 || tool == 24)
            canvas->setCreatingFreehandObject(true);
        else
            canvas->setTrackingCrosshairCursor(true);
    }

    QTemporaryDir dir;
    QString path;
    QPointer<PDFVarnelDocument> doc;
    DocumentWindowController* wc = nullptr;
    VRL_PDFView* canvas = nullptr;
    std::shared_ptr<VRL_PDFPage> page;
    // Belongs to the document, so it must not be used after the document is closed.
    plat::UndoManager* um = nullptr;
    RecordingCommands commands;
    RecordingInspectors inspectors;
    // Whether the left button counts as down; read by send() for moves.
    bool held = false;
};

// ---- selecting ------------------------------------------------------------------------------

TEST_F(AnnotationModeTest, AClickSelectsShiftAddsAndTogglesAndNothingIsRegistered)
{
    // One drawing object and one annotation, so a single selection mixes both kinds.
    auto a = rectangle(QRectF(100, 500, 80, 60));
    auto b = square(QRectF(300, 500, 80, 60));
    click(QPointF(140, 530));
    EXPECT_EQ(selection(), QList<const void*>({ a.get() }));
    click(QPointF(340, 530), Qt::ShiftModifier);
    EXPECT_EQ(selection(), QList<const void*>({ a.get(), b.get() }));
    click(QPointF(140, 530), Qt::ShiftModifier);
    EXPECT_EQ(selection(), QList<const void*>({ b.get() }));
    click(QPointF(140, 530)); // without Shift the selection is replaced
    EXPECT_EQ(selection(), QList<const void*>({ a.get() }));
    // Clicking must not nudge the object: its bounds are exactly those it was created with.
    EXPECT_EQ(a->bounds(), QRectF(100, 500, 80, 60));
    EXPECT_FALSE(um->canUndo());
}

TEST_F(AnnotationModeTest, AMovedDrawingObjectIsDrawnWhereItNowLies)
{
    // Drawing objects are drawn into the page's image: moving one must bring
    // a new image, not only move its marquee.
    auto shape = rectangle(QRectF(100, 500, 80, 60));
    shape->setDrawsFill(true);
    shape->setFillColor(Qt::red);
    canvas->setNeedsDisplay(true);
    // Looks at the pixels on screen instead of the model, since the bounds could be right while
    // the page image is stale. The limits leave room for slight colour differences in drawing.
    const auto redAt = [&](const QPointF& pagePoint) {
        const QImage shot = canvas->viewport()->grab().toImage();
        // The grabbed image is in device pixels, so on a display with ratio 2 the view point (100,
        // 50) is found at pixel (200, 100).
        const QPointF at = view(pagePoint) * shot.devicePixelRatio();
        const QColor c = shot.pixelColor(at.toPoint());
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    };
    // The page image need not be ready at once, so the test waits for the first red before it
    // moves anything.
    ASSERT_TRUE(plat::EventPump::until([&] { return redAt(QPointF(140, 530)); }));
    dragFromTo(QPointF(140, 530), QPointF(340, 330));
    ASSERT_EQ(shape->bounds(), QRectF(300, 300, 80, 60));
    // Both places are checked: red at the new one alone would also pass if the old image were
    // still showing beneath.
    EXPECT_TRUE(
        plat::EventPump::until([&] { return redAt(QPointF(340, 330)) && !redAt(QPointF(140, 530)); }));
    // Undo draws it back where it was.
    um->undo();
    EXPECT_TRUE(
        plat::EventPump::until([&] { return redAt(QPointF(140, 530)) && !redAt(QPointF(340, 330)); }));
}

TEST_F(AnnotationModeTest, ADrawingObjectOverAnAnnotationIsPickedFirst)
{
    auto under = square(QRectF(100, 500, 100, 100));
    auto over = rectangle(QRectF(120, 520, 40, 40));
    // The point lies inside both objects, so the pick order decides.
    click(QPointF(140, 540));
    EXPECT_EQ(selection(), QList<const void*>({ over.get() }));
    Q_UNUSED(under);
}

TEST_F(AnnotationModeTest, AMarqueeSelectsWhatItTouchesOnItsPageWithinTheBox)
{
    auto a = rectangle(QRectF(100, 500, 40, 40));
    auto b = square(QRectF(200, 500, 40, 40));
    auto far = rectangle(QRectF(400, 100, 40, 40));
    // Gives the marquee a selection to replace, on an object that the band does not reach.
    click(QPointF(400, 120)); // something selected before
    press(QPointF(80, 480));
    EXPECT_TRUE(canvas->selectedObjects().isEmpty()); // the press on empty area empties it
    // The band ends at x 150, past the first object's right edge at 140 and short of the second
    // one at 200.
    moveTo(QPointF(150, 560));
    EXPECT_EQ(selection(), QList<const void*>({ a.get() }));
    moveTo(QPointF(260, 560));
    EXPECT_EQ(selection(), QList<const void*>({ a.get(), b.get() }));
    // The object that joined the selection last is the active one.
    EXPECT_EQ(canvas->activePageObject().identity(), b.get());
    // From the press at (80, 480) to (260, 560): 180 wide and 80 high. The press stays the fixed
    // corner during the drag.
    EXPECT_EQ(canvas->feedbackRect(), QRectF(80, 480, 180, 80));
    release(QPointF(260, 560));
    // The band disappears on release while the selection it made remains.
    EXPECT_TRUE(canvas->feedbackRect().isNull());
    EXPECT_EQ(selection().size(), 2);
    EXPECT_FALSE(um->canUndo());
    Q_UNUSED(far);
}

TEST_F(AnnotationModeTest, TheFeedbackRectangleStaysInTheDisplayBoxAndOnTheGrid)
{
    press(QPointF(500, 50));
    moveTo(QPointF(700, -100)); // beyond the page's right and bottom edges
    const QRectF box = page->boundsForBox(canvas->displayBox());
    // The overhang is cut off at the box: the width ends at its right edge, and the height runs
    // from its lower edge up to the press at y 50.
    EXPECT_EQ(canvas->feedbackRect(), QRectF(500, box.y(), box.right() - 500, 50 - box.y()));
    release(QPointF(700, -100));

    doc->setSnapToGrid(true);
    press(QPointF(101, 203));
    moveTo(QPointF(190, 290));
    const QRectF r = canvas->feedbackRect();
    // Aligning a point that is already on the grid returns it unchanged, so the check works
    // without knowing the grid's spacing.
    EXPECT_EQ(canvas->alignLocationToGrid(r.topLeft()), r.topLeft());
    EXPECT_EQ(canvas->alignLocationToGrid(r.bottomRight()), r.bottomRight());
    release(QPointF(190, 290));
}

TEST_F(AnnotationModeTest, ADoubleClickOnEmptyAreaLeavesAnnotationMode)
{
    // The page has no objects here, so the double click meets nothing that could be selected or
    // inspected.
    doubleClick(QPointF(300, 300));
    EXPECT_EQ(canvas->viewMode(), int(VRLViewModeText));
}

TEST_F(AnnotationModeTest, ADoubleClickOnAnObjectOpensItsInspectorOnce)
{
    auto a = square(QRectF(100, 500, 80, 60));
    doubleClick(QPointF(140, 530));
    // One entry for the whole double click: its first click selects the object without opening the
    // inspector.
    EXPECT_EQ(inspectors.shown, QList<const void*>({ a.get() }));
    EXPECT_EQ(canvas->viewMode(), int(VRLViewModeAnnotation));
    EXPECT_FALSE(um->canUndo());
}

// ---- moving, resizing, rotating ---------------------------------------------------------------

TEST_F(AnnotationModeTest, MovingTheSelectionIsOneNamedStepThatUndoesAndRedoes)
{
    // The quarter point shows whether a drawing object keeps its fraction when moved.
    auto a = rectangle(QRectF(100.25, 500, 80, 60));
    auto b = square(QRectF(300, 500, 80, 60));
    auto c = rectangle(QRectF(100, 300, 50, 50));
    click(QPointF(140, 530));
    click(QPointF(340, 530), Qt::ShiftModifier);
    click(QPointF(120, 320), Qt::ShiftModifier);
    ASSERT_EQ(selection().size(), 3);
    // The press is inside the last object, which is selected already, so the drag moves the three
    // of them by about 30.4 and -20.4.
    dragFromTo(QPointF(120, 320), QPointF(150.4, 299.6));
    // Relative positions kept; the annotation lands on whole points, drawing
    // objects keep fractions.
    const QPointF delta = c->bounds().topLeft() - QPointF(100, 300);
    // The tolerance allows for rounding by up to half a point; the exact distance is then taken
    // from the object that was dragged.
    EXPECT_NEAR(delta.x(), 30.4, 0.51);
    EXPECT_NEAR(delta.y(), -20.4, 0.51);
    EXPECT_NEAR(a->bounds().x(), 100.25 + delta.x(), 1e-9);
    EXPECT_NEAR(a->bounds().y(), 500 + delta.y(), 1e-9);
    EXPECT_EQ(b->bounds().x(), std::round(b->bounds().x()));
    EXPECT_EQ(b->bounds().y(), std::round(b->bounds().y()));
    // Three objects and two mouse moves still make one step.
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move annotations"));
    um->undo();
    EXPECT_EQ(a->bounds(), QRectF(100.25, 500, 80, 60));
    EXPECT_EQ(b->bounds(), QRectF(300, 500, 80, 60));
    EXPECT_EQ(c->bounds(), QRectF(100, 300, 50, 50));
    um->redo();
    EXPECT_EQ(c->bounds().topLeft(), QPointF(100, 300) + delta);
}

TEST_F(AnnotationModeTest, AMoveIsRegisteredWhenOnlyAnObjectOtherThanTheFirstMoved)
{
    // The locked object is selected first and does not move. A check of the first object alone
    // would find no change and lose the undo step of the other.
    auto locked = rectangle(QRectF(100, 500, 80, 60));
    locked->setLocked(true);
    auto free = rectangle(QRectF(300, 500, 80, 60));
    click(QPointF(140, 530));
    click(QPointF(340, 530), Qt::ShiftModifier);
    dragFromTo(QPointF(340, 530), QPointF(360, 540));
    EXPECT_EQ(locked->bounds(), QRectF(100, 500, 80, 60));
    // Moved by the drag's (20, 10): 300 + 20 and 500 + 10.
    EXPECT_EQ(free->bounds(), QRectF(320, 510, 80, 60));
    ASSERT_EQ(um->undoCount(), 1);
    um->undo();
    EXPECT_EQ(free->bounds(), QRectF(300, 500, 80, 60));
}

TEST_F(AnnotationModeTest, APressWithoutMovementAndAMoveOffThePageRegisterNothing)
{
    auto a = rectangle(QRectF(100, 500, 80, 60));
    click(QPointF(140, 530));
    // The second click presses on an object that is already selected, the press with which a move
    // would start.
    click(QPointF(140, 530));
    EXPECT_FALSE(um->canUndo());
    press(QPointF(140, 530));
    moveTo(QPointF(160, 530));
    // The object follows during the drag: 20 points to the right takes x from 100 to 120.
    EXPECT_EQ(a->bounds().x(), 120);
    moveTo(QPointF(-300, 530)); // off the page: back where it started
    EXPECT_EQ(a->bounds(), QRectF(100, 500, 80, 60));
    release(QPointF(-300, 530));
    // What counts is the position at the release. The object moved in between but ended where it
    // began, so there is nothing to undo.
    EXPECT_FALSE(um->canUndo());
}

TEST_F(AnnotationModeTest, AHandleResizesAndAProportionalObjectKeepsItsRatio)
{
    auto a = rectangle(QRectF(100, 500, 80, 40));
    click(QPointF(140, 520));
    // The handle sits at x 100 + 80 and halfway up at 500 + 40 / 2. Dragging it 40 to the right
    // makes the width 120 and leaves the height alone.
    dragFromTo(QPointF(180, 520), QPointF(220, 520)); // handle 8, right middle
    EXPECT_EQ(a->bounds(), QRectF(100, 500, 120, 40));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Resize annotation"));
    EXPECT_EQ(um->undoCount(), 1);

    a->setConstrainsProportions(true);
    // The ratio is 120 to 40, so a width of 180 brings the height to 60 although a side handle is
    // dragged. The lower left corner stays where it is.
    dragFromTo(QPointF(220, 520), QPointF(280, 520));
    EXPECT_EQ(a->bounds(), QRectF(100, 500, 180, 60));
    um->undo();
    EXPECT_EQ(a->bounds(), QRectF(100, 500, 120, 40));
    // Two undo calls take back the two drags; constraining the proportions in between is not a
    // step of its own.
    um->undo();
    EXPECT_EQ(a->bounds(), QRectF(100, 500, 80, 40));
}

TEST_F(AnnotationModeTest, DraggingALeftHandlePastTheRightEdgeStopsAtHalfAPoint)
{
    auto a = square(QRectF(100, 500, 80, 40));
    click(QPointF(140, 520));
    dragFromTo(QPointF(100, 520), QPointF(300, 520)); // handle 2
    // Following the mouse would give 180 - 300, a negative width, so the width is held at half a
    // point.
    EXPECT_DOUBLE_EQ(a->bounds().width(), 0.5);
    EXPECT_DOUBLE_EQ(a->bounds().x(), 100);
}

TEST_F(AnnotationModeTest, CommandOnAMiddleHandleRotatesWithShiftInFifteenDegreeSteps)
{
    auto a = rectangle(QRectF(100, 480, 80, 40)); // centre (140, 500)
    auto other = rectangle(QRectF(300, 480, 40, 40));
    // Selected first, so that the other rectangle becomes the active object with the Shift click.
    click(QPointF(320, 500));
    click(QPointF(140, 500), Qt::ShiftModifier);
    // Right middle handle to straight above the centre: 270 degrees clockwise.
    press(QPointF(180, 500), Qt::ControlModifier);
    EXPECT_TRUE(canvas->isRotatingObject());
    moveTo(QPointF(160, 520), Qt::ControlModifier);
    moveTo(QPointF(140, 560), Qt::ControlModifier);
    // Going from the right to straight above is a quarter turn anticlockwise. Rotation counts
    // clockwise, so it reads 360 - 90 = 270.
    EXPECT_DOUBLE_EQ(a->rotation(), 270);
    moveTo(QPointF(190, 530), Qt::ControlModifier | Qt::ShiftModifier); // 31 degrees up: 330 -> on a step
    EXPECT_DOUBLE_EQ(std::fmod(a->rotation(), 15), 0);
    release(QPointF(190, 530), Qt::ControlModifier | Qt::ShiftModifier);
    const double turned = a->rotation();
    // The mouse is 50 right of the centre and 30 above it, about 31 degrees up, which is 329
    // clockwise; the nearest multiple of 15 is 330.
    EXPECT_DOUBLE_EQ(turned, 330);
    EXPECT_DOUBLE_EQ(other->rotation(), 0); // only the active object turns
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Rotate annotation"));
    um->undo();
    EXPECT_DOUBLE_EQ(a->rotation(), 0);
    um->redo();
    EXPECT_DOUBLE_EQ(a->rotation(), turned);
}

TEST_F(AnnotationModeTest, CommandWithOptionOrOnACornerResizesInstead)
{
    auto a = rectangle(QRectF(100, 480, 80, 40));
    click(QPointF(140, 500));
    // On macOS, Qt reports the Command key as ControlModifier and Option as AltModifier.
    press(QPointF(180, 500), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(canvas->isResizingObject());
    EXPECT_FALSE(canvas->isRotatingObject());
    release(QPointF(180, 500));
    // The upper right corner, 100 + 80 and 480 + 40; rotating is left to the middle handles.
    press(QPointF(180, 520), Qt::ControlModifier); // handle 7, a corner
    EXPECT_TRUE(canvas->isResizingObject());
    release(QPointF(180, 520));
    // Neither press was followed by a move, so starting a resize alone registers nothing.
    EXPECT_FALSE(um->canUndo());
    Q_UNUSED(a);
}

TEST_F(AnnotationModeTest, DraggingALineAnnotationEndIsOneStepThatPutsItBack)
{
    auto line = std::make_shared<VRL_PDFAnnotationLine>(QRectF(90, 290, 120, 20));
    page->addAnnotation(line);
    setStartPointInPageSpace(*line, QPointF(100, 300));
    setEndPointInPageSpace(*line, QPointF(200, 300));
    // Placing the line's ends is set-up and must not be counted among the steps below.
    um->removeAllActions();
    click(QPointF(150, 300));
    ASSERT_EQ(selection(), QList<const void*>({ line.get() }));
    // The press is on the line's end point, so it drags that end instead of moving the whole line.
    dragFromTo(QPointF(200, 300), QPointF(250, 340));
    EXPECT_EQ(line->endPointInPageSpace(), QPointF(250, 340));
    EXPECT_EQ(line->startPointInPageSpace(), QPointF(100, 300));
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Drag line end"));
    um->undo();
    EXPECT_EQ(line->endPointInPageSpace(), QPointF(200, 300));
    // With Shift the end snaps to 15 degrees and keeps its length.
    // (A Shift press would take the line out of the selection: Shift comes during the drag.)
    press(QPointF(200, 300));
    // The offset (200, 43) is about 12 degrees, and 15 is the nearest step. The length of about
    // 204.6 is kept, so the end lands near (297.6, 352.9).
    moveTo(QPointF(300, 343), Qt::ShiftModifier); // 12 degrees up
    release(QPointF(300, 343), Qt::ShiftModifier);
    const QPointF end = line->endPointInPageSpace();
    EXPECT_NEAR(
        QLineF(QPointF(100, 300), end).length(), QLineF(QPointF(100, 300), QPointF(300, 343)).length(), 1e-3);
    EXPECT_NEAR(end.y() - 300, (end.x() - 100) * std::tan(M_PI / 12),
        1e-3); // 15 degrees (the file keeps single precision)
}

TEST_F(AnnotationModeTest, APolyLineVertexMovesAloneAsOneStep)
{
    auto polyLine = VRL_PolyLine::create(page, QPointF(100, 100));
    polyLine->addPoint(QPointF(200, 150));
    polyLine->addPoint(QPointF(300, 100));
    page->addShape(polyLine);
    // Below the middle vertex at (200, 150) but within the poly-line's outline, so the click
    // selects the object without touching a control point.
    click(QPointF(200, 120));
    ASSERT_EQ(selection(), QList<const void*>({ polyLine.get() }));
    dragFromTo(QPointF(200, 150), QPointF(210, 200));
    EXPECT_EQ(polyLine->pointAtIndex(1), QPointF(210, 200));
    // A move of the whole object would have shifted this vertex as well.
    EXPECT_EQ(polyLine->pointAtIndex(0), QPointF(100, 100));
    EXPECT_EQ(um->undoCount(), 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move control point"));
    um->undo();
    EXPECT_EQ(polyLine->pointAtIndex(1), QPointF(200, 150));
}

TEST_F(AnnotationModeTest, ARotationGestureTurnsTheSelectedDrawingObjectsAsOneStep)
{
    auto a = rectangle(QRectF(100, 500, 40, 40));
    auto b = rectangle(QRectF(200, 500, 40, 40));
    auto note = square(QRectF(300, 500, 40, 40));
    canvas->rotateWithGesture(10); // nothing selected: nothing turns, nothing opens
    EXPECT_FALSE(canvas->isRotatingWithGesture());
    click(QPointF(120, 520));
    click(QPointF(220, 520), Qt::ShiftModifier);
    click(QPointF(320, 520), Qt::ShiftModifier);
    // The gesture begins at a point away from the three objects: what turns is the selection, not
    // what lies under the pointer.
    canvas->beginRotationGesture(view(QPointF(200, 400)));
    canvas->rotateWithGesture(10);
    canvas->rotateWithGesture(5);
    // The two turns add up to 15 degrees anticlockwise, and rotation counts clockwise: 360 - 15 =
    // 345.
    EXPECT_DOUBLE_EQ(a->rotation(), 345);
    EXPECT_DOUBLE_EQ(b->rotation(), 345);
    // Nothing is registered while the gesture runs; the step appears when it ends.
    EXPECT_FALSE(um->canUndo());
    canvas->endRotationGesture();
    plat::EventPump::endEvent();
    EXPECT_EQ(um->undoCount(), 1);
    // The annotation is selected too, but the gesture leaves it as it was.
    EXPECT_EQ(note->bounds(), QRectF(300, 500, 40, 40));
    um->undo();
    EXPECT_DOUBLE_EQ(a->rotation(), 0);
    EXPECT_DOUBLE_EQ(b->rotation(), 0);
}

// ---- creating -----------------------------------------------------------------------------------

TEST_F(AnnotationModeTest, EachToolsMouseUpCallsItsCommandWithTheDraggedRectangle)
{
    // Pairs the tool number with the name the recorder gives to the command it should reach. The
    // tools for URL links, freehand strokes and poly-lines have their own tests.
    const std::pair<int, const char*> tools[] = {
        { 3, "internal link" },
        { 4, "external link" },
        { 8, "note" },
        { 9, "field" },
        { 10, "multiline field" },
        { 11, "line" },
        { 12, "square" },
        { 13, "circle" },
        { 14, "stamp" },
        { 15, "free text" },
        { 16, "choice" },
        { 17, "button" },
        { 18, "text box" },
        { 19, "rectangle" },
        { 20, "oval" },
        { 21, "polygon" },
        { 22, "line shape" },
        { 26, "arrow line" },
    };
    for (const auto& [tool, name] : tools) {
        commands.calls.clear();
        arm(tool);
        dragFromTo(QPointF(100, 400), QPointF(180, 450));
        ASSERT_EQ(commands.calls.size(), 1) << tool;
        EXPECT_EQ(commands.calls.first().name, QString::fromLatin1(name));
        // The corners (100, 400) and (180, 450) give 80 by 50. The command still sees this
        // rectangle because it is called before the canvas clears it.
        EXPECT_EQ(commands.calls.first().feedbackRect, QRectF(100, 400, 80, 50)) << tool;
        EXPECT_EQ(commands.calls.first().page, page);
        EXPECT_TRUE(canvas->selectedObjects().isEmpty()); // the drag selected nothing
    }
    // The tools are armed without the sticky flag, so each use turns its tool off once.
    EXPECT_EQ(commands.turnedOff.size(), int(std::size(tools)));
}

TEST_F(AnnotationModeTest, LinksGetPlaceholderTargetsAndTheFileLinkIsRelative)
{
    const std::pair<int, QString> tools[] = {
        { 5, QStringLiteral("https://example.com") },
        { 6, QStringLiteral("myfile.name") },
        { 7, QStringLiteral("mailto:name@example.com") },
    };
    for (const auto& [tool, url] : tools) {
        commands.calls.clear();
        arm(tool);
        click(QPointF(200, 300));
        ASSERT_EQ(commands.calls.size(), 1);
        EXPECT_EQ(commands.calls.first().url.toString(), url);
        EXPECT_TRUE(commands.calls.first().feedbackRect.isNull()); // a click: the command's default box
    }
    // A relative URL has no scheme, so the placeholder does not pretend to be a full address.
    EXPECT_TRUE(VRL_PDFView::placeholderFileLink().isRelative());
}

TEST_F(AnnotationModeTest, AStickyToolStaysArmedAndToolsWithoutACommandMakeNothing)
{
    arm(19, true);
    dragFromTo(QPointF(100, 400), QPointF(180, 450));
    // The tool is not armed again for the second drag; the sticky flag alone keeps it working.
    dragFromTo(QPointF(300, 400), QPointF(380, 450));
    EXPECT_EQ(commands.calls.size(), 2);
    EXPECT_TRUE(commands.turnedOff.isEmpty());
    commands.calls.clear();
    // No command belongs to these numbers, but a mouse-up still puts the tool down, which gives
    // the five entries checked below.
    for (int tool : { 0, 1, 2, 25, 99 }) {
        arm(tool);
        dragFromTo(QPointF(100, 400), QPointF(180, 450));
    }
    EXPECT_TRUE(commands.calls.isEmpty());
    EXPECT_EQ(commands.turnedOff.size(), 5);
}

TEST_F(AnnotationModeTest, AFreehandStrokeBecomesASketchAtItsMouseUp)
{
    arm(23);
    press(QPointF(100, 100));
    moveTo(QPointF(120, 130));
    moveTo(QPointF(150, 140));
    release(QPointF(150, 140));
    ASSERT_EQ(commands.calls.size(), 1);
    const QPainterPath path = commands.calls.first().path;
    // One move-to for the press and one line-to for each of the two moves; the release at the last
    // point adds no element.
    EXPECT_EQ(path.elementCount(), 3);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(100, 100));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(150, 140));
    EXPECT_FALSE(canvas->creatingFreehandObject());
    EXPECT_FALSE(canvas->freehandObjectStarted());
}

TEST_F(AnnotationModeTest, StickyFreehandGathersStrokesAndLeavesUndoOnForTheDocument)
{
    auto other = rectangle(QRectF(400, 400, 40, 40));
    arm(23);
    // This is the canvas's own flag for gathering strokes, separate from the sticky setting of the
    // tool.
    canvas->setStickyFreehandCreation(true);
    for (int i = 0; i < 3; ++i) {
        const double x = 100 + 50 * i;
        dragFromTo(QPointF(x, 100), QPointF(x + 20, 150));
        // Checked after each stroke: switching registration off while strokes are gathered would
        // swallow edits made elsewhere in the document.
        EXPECT_TRUE(um->isUndoRegistrationEnabled());
    }
    EXPECT_TRUE(commands.calls.isEmpty());
    // Other edits in the meantime stay undoable.
    other->undoableSetBounds(QRectF(410, 400, 40, 40));
    plat::EventPump::endEvent();
    EXPECT_TRUE(um->canUndo());
    // With no mouse-up to mark the last stroke, the creation has to be ended explicitly. Only then
    // is the command called, once for the three strokes.
    canvas->endFreehandCreation();
    ASSERT_EQ(commands.calls.size(), 1);
    EXPECT_TRUE(commands.calls.first().undoRegistrationEnabled);
    // A stroke starts with a move-to element, so counting those shows that the strokes stayed
    // separate and were not joined by lines.
    int subpaths = 0;
    const QPainterPath path = commands.calls.first().path;
    for (int i = 0; i < path.elementCount(); ++i)
        subpaths += path.elementAt(i).isMoveTo();
    EXPECT_EQ(subpaths, 3);
    EXPECT_FALSE(canvas->stickyFreehandCreation());
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
}

TEST_F(AnnotationModeTest, PolyLineClicksFixVerticesAndADoubleClickClosesIt)
{
    arm(24);
    click(QPointF(100, 100));
    // The button is up here, so this is hovering: it carries the loose end along but does not fix
    // a vertex.
    moveTo(QPointF(150, 120)); // the loose end follows
    ASSERT_TRUE(canvas->polyLine());
    EXPECT_EQ(canvas->polyLine()->points().last(), QPointF(150, 120));
    click(QPointF(200, 100));
    click(QPointF(200, 200));
    // The first click of the pair fixes (100, 200) and the second closes the shape, so that vertex
    // must not appear twice in the list below.
    doubleClick(QPointF(100, 200));
    ASSERT_EQ(commands.calls.size(), 1);
    EXPECT_EQ(commands.calls.first().name, QStringLiteral("poly-line"));
    EXPECT_EQ(commands.calls.first().points,
        QList<QPointF>({ QPointF(100, 100), QPointF(200, 100), QPointF(200, 200), QPointF(100, 200) }));
    EXPECT_TRUE(commands.calls.first().closed);
    EXPECT_FALSE(canvas->creatingFreehandObject());
    EXPECT_FALSE(canvas->polyLine());
}

TEST_F(AnnotationModeTest, EndingAPolyLineOfOneClickAddsNothingButDisarms)
{
    arm(24);
    canvas->endFreehandCreation(); // nothing drawn
    EXPECT_TRUE(commands.calls.isEmpty());
    // Ending disarms the canvas even though there was nothing to hand to a command.
    EXPECT_FALSE(canvas->creatingFreehandObject());
}

TEST_F(AnnotationModeTest, EscapeReturnAndEnterFinishAStickySketch)
{
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        commands.calls.clear();
        commands.turnedOff.clear();
        arm(23);
        canvas->setStickyFreehandCreation(true);
        dragFromTo(QPointF(100, 100), QPointF(120, 150));
        dragFromTo(QPointF(200, 100), QPointF(220, 150));
        ASSERT_TRUE(commands.calls.isEmpty());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Keys go to the canvas itself, whereas the mouse events are sent to its viewport.
        QApplication::sendEvent(canvas, &press);
        // One object of both strokes; the tool, still armed, goes down.
        ASSERT_EQ(commands.calls.size(), 1) << key;
        EXPECT_EQ(commands.calls.first().name, QStringLiteral("freehand"));
        // The strokes span x 100 to 220 and y 100 to 150, so a box of 120 by 50 shows that both
        // are in the one path.
        EXPECT_EQ(commands.calls.first().path.boundingRect(), QRectF(100, 100, 120, 50));
        // Ending by key passes -1 as the segment.
        EXPECT_EQ(commands.turnedOff, QList<int> { -1 });
        EXPECT_FALSE(canvas->creatingFreehandObject());
        EXPECT_FALSE(canvas->stickyFreehandCreation());
        // The gathered path is emptied, or the next round's sketch would contain these strokes
        // too.
        EXPECT_TRUE(canvas->freehandPath().isEmpty());
    }
    // Nothing drawn: Escape adds nothing and still puts the tool down.
    commands.calls.clear();
    commands.turnedOff.clear();
    arm(23);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(canvas, &escape);
    EXPECT_TRUE(commands.calls.isEmpty());
    EXPECT_FALSE(canvas->creatingFreehandObject());
    EXPECT_EQ(commands.turnedOff, QList<int> { -1 });
}

TEST_F(AnnotationModeTest, EscapeTakesBackPolyLineVerticesOneByOne)
{
    const auto key = [&](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
    };
    arm(24);
    click(QPointF(100, 100));
    click(QPointF(200, 100));
    click(QPointF(200, 200));
    // Hovering adds the loose end as a fourth point after the three clicked vertices; it is not a
    // placed vertex yet.
    moveTo(QPointF(150, 250)); // the loose end
    ASSERT_TRUE(canvas->polyLine());
    ASSERT_EQ(canvas->polyLine()->points(),
        QList<QPointF>({ QPointF(100, 100), QPointF(200, 100), QPointF(200, 200), QPointF(150, 250) }));
    // Return and Enter are used up: the poly-line goes on.
    key(Qt::Key_Return);
    key(Qt::Key_Enter);
    EXPECT_TRUE(canvas->creatingFreehandObject());
    // Still three placed vertices and the loose end: the keys neither finished the shape nor added
    // to it.
    EXPECT_EQ(canvas->polyLine()->numberOfPoints(), 4);
    // Each vertex taken back goes in a puff where it stood.
    struct Step
    {
        QList<QPointF> points;
        QPointF puff;
    };
    // Escape removes the last placed vertex and keeps the loose end, which stays last at (150,
    // 250). In the third row no placed vertex is left, yet the creation is still running.
    const QList<Step> after = {
        { { QPointF(100, 100), QPointF(200, 100), QPointF(150, 250) }, QPointF(200, 200) },
        { { QPointF(100, 100), QPointF(150, 250) }, QPointF(200, 100) },
        { { QPointF(150, 250) }, QPointF(100, 100) },
    };
    for (const Step& step : after) {
        key(Qt::Key_Escape);
        ASSERT_TRUE(canvas->polyLine());
        EXPECT_EQ(canvas->polyLine()->points(), step.points);
        EXPECT_TRUE(canvas->creatingFreehandObject());
        // value(0) gives a null pointer when there is no puff, so the assertion fails cleanly
        // instead of reading past an empty list.
        auto* puff = canvas->viewport()->findChildren<plat::PoofEffect*>().value(0);
        ASSERT_TRUE(puff);
        EXPECT_TRUE(puff->isVisible());
        // The effect's position is its upper left corner; half its size is added to get the
        // centre, which must lie on the vertex that was removed.
        EXPECT_EQ(puff->pos() + QPoint(plat::PoofEffect::Size / 2, plat::PoofEffect::Size / 2),
            view(step.puff).toPoint())
            << step.puff.x() << "," << step.puff.y();
        // It plays and goes by itself.
        ASSERT_TRUE(plat::EventPump::until(
            [&] { return canvas->viewport()->findChildren<plat::PoofEffect*>().isEmpty(); }, 3000));
    }
    // No placed vertex left: the creation ends with nothing made.
    key(Qt::Key_Escape);
    // One Escape more than there were placed vertices is needed to end the creation.
    EXPECT_FALSE(canvas->creatingFreehandObject());
    EXPECT_FALSE(canvas->polyLine());
    EXPECT_TRUE(commands.calls.isEmpty());
    EXPECT_EQ(commands.turnedOff, QList<int> { -1 });
}

// ---- the written file -----------------------------------------------------------------------------

TEST_F(AnnotationModeTest, ASavedFileReopensWithTheMovedAnnotation)
{
    auto a = square(QRectF(100, 500, 80, 60));
    click(QPointF(140, 530));
    dragFromTo(QPointF(140, 530), QPointF(190, 480));
    // Moved by (50, -50). The position is checked before saving, so a failure further down points
    // to the file and not to the drag.
    ASSERT_EQ(a->bounds(), QRectF(150, 450, 80, 60));
    const QString out = dir.filePath(QStringLiteral("Moved.pdf"));
    plat::Error error;
    ASSERT_TRUE(doc->writeToUrl(QUrl::fromLocalFile(out), kPdf, &error)) << error.toString().toStdString();
    const auto check = plat::testing::qpdfCheck(out);
    // Whether qpdf could be started is checked apart from its verdict, so a missing tool is not
    // mistaken for a damaged file.
    ASSERT_TRUE(check.ran) << "qpdf did not run";
    EXPECT_TRUE(check.passed()) << check.report.toStdString();

    // The file is read into a new document, so the values below come from what was written and not
    // from the objects in memory.
    auto reopened = plat::PDFDocument::fromFile(out);
    ASSERT_TRUE(reopened);
    const auto annotations = reopened->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    const QRectF r = annotations.front()->bounds();
    // The small tolerance allows for rounding of the numbers when they are written to the file.
    EXPECT_NEAR(r.x(), 150, 0.01);
    EXPECT_NEAR(r.y(), 450, 0.01);
}

} // namespace
