// The page overlays drawn into a recording canvas: which steps are drawn in
// which order, in which colours, at hairline width, with handles of the same
// screen size at every zoom.
#include "canvas/PageOverlays.h"

#include "CanvasTestSupport.h"
#include "canvas/HandleStamps.h"
#include "foundation/BezierPath.h"
#include "model/OcrModel.h"
#include "platform/pdf/PDFAnnotationNotes.h"
#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/testing/RecordingPageCanvas.h"
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/Shape.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace VRL_PageOverlays;
using canvastest::Document;
using Op = plat::RecordedOperation;

namespace {

// A pen width of 0 is Qt's cosmetic pen, one device pixel wide under any transform. The style test
// comes first because an operation without an outline may still carry a pen of width 0 and would
// otherwise pass as a hairline.
bool isHairline(const Op& op)
{
    return op.pen.style() != Qt::NoPen && op.pen.widthF() == 0;
}

// Channels are compared with a tolerance because a colour given as a fraction may pass through 8
// bits: 0.3 becomes 77/255, about 0.302. Alpha counts as well, so a faded marquee never matches
// the same colour at full strength, and the tests search for the two separately.
bool sameColor(const QColor& a, const QColor& b)
{
    return std::abs(a.redF() - b.redF()) < 0.01 && std::abs(a.greenF() - b.greenF()) < 0.01
        && std::abs(a.blueF() - b.blueF()) < 0.01 && std::abs(a.alphaF() - b.alphaF()) < 0.01;
}

// Keeps the drawing order of the operations, which the tests rely on when they index the result:
// the first entry is the one painted first, underneath the later ones.
std::vector<Op> strokedIn(const std::vector<Op>& ops, const QColor& color)
{
    std::vector<Op> out;
    for (const auto& op : ops)
        if (op.pen.style() != Qt::NoPen && sameColor(op.pen.color(), color))
            out.push_back(op);
    return out;
}

// The scale given here is just what the overlays are told. It does not scale the canvas, so a test
// that measures device pixels must also give its canvas a matching transform.
VRL_OverlayState annotationMode(double scale = 1)
{
    VRL_OverlayState state;
    state.viewMode = VRLViewModeAnnotation;
    state.scaleFactor = scale;
    return state;
}

// With 72 points divided into 4 steps the minor lines are 18 points apart, and each fourth
// position is a major line. Both kinds get their own colour so that the tests can tell the two
// paths apart.
VRL_GridSettings grid(bool onTop)
{
    VRL_GridSettings g;
    g.showGrid = true;
    g.gridOnTop = onTop;
    g.size = QSizeF(72, 72);
    g.stepsHorizontal = 4;
    g.stepsVertical = 4;
    g.stepColor = QColor(200, 200, 255);
    g.sizeColor = QColor(0, 0, 255);
    return g;
}

// A path holds its grid lines as separate subpaths, each starting with one move, so the number of
// moves is the number of lines. An empty path gives 0.
int lineCount(const QPainterPath& path)
{
    int moves = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        moves += path.elementAt(i).isMoveTo();
    return moves;
}

} // namespace

TEST(PageOverlaysGrid, BelowOrOnTopOnScreenOnly)
{
    Document doc;
    for (bool onTop : { false, true }) {
        SCOPED_TRACE(onTop ? "on top" : "below");
        auto state = annotationMode();
        state.grid = grid(onTop);
        plat::RecordingPageCanvas below, above;
        // Both passes run for both settings, each into its own canvas, so the test sees the grid
        // appear in the right pass and also sees that the other pass leaves it out.
        drawBeneathPage(below, *doc.page, state);
        drawAbovePage(above, *doc.page, state, {});
        const auto& drawn = onTop ? above : below;
        const auto& empty = onTop ? below : above;
        ASSERT_EQ(drawn.operations(Op::Path).size(), 2u);
        EXPECT_TRUE(empty.operations(Op::Path).empty());
        // Minor lines first in the step colour, then major lines in the size colour.
        const auto paths = drawn.operations(Op::Path);
        EXPECT_EQ(paths[0].pen.color(), state.grid.stepColor);
        EXPECT_EQ(paths[1].pen.color(), state.grid.sizeColor);
        // Letter page, minor step 18: 34 x positions and 44 y positions, every
        // fourth one major.
        EXPECT_EQ(lineCount(paths[0].path), 25 + 33);
        EXPECT_EQ(lineCount(paths[1].path), 9 + 11);
        EXPECT_FALSE(paths[0].antialiased);
        EXPECT_TRUE(paths[0].clipped);
    }
    // Printing through the view draws no grid.
    auto state = annotationMode();
    // The grid is set to lie below the page, the setting with which this same pass drew two paths
    // on screen, so the empty result comes from printing and not from the choice of pass.
    state.grid = grid(false);
    plat::RecordingPageCanvas printer(QSize(1000, 1000), true);
    drawBeneathPage(printer, *doc.page, state);
    EXPECT_TRUE(printer.operations().empty());
}

TEST(PageOverlaysGrid, LineWidthFollowsTheZoomAndZeroStepsEnd)
{
    Document doc;
    for (double scale : { 0.5, 1.0, 4.0 }) {
        plat::RecordingPageCanvas canvas;
        drawGrid(canvas, *doc.page, grid(false), plat::PDFDisplayBox::Crop, scale);
        // The grid's pen has a real width in page points, unlike the width-0 pens of the marquees:
        // 2 points at half size and 0.25 at four times the size, which is one screen pixel in both
        // cases.
        for (const auto& op : canvas.operations(Op::Path))
            EXPECT_DOUBLE_EQ(op.pen.widthF(), 1 / scale);
    }
    // A grid of size zero draws at one-point steps instead of looping forever.
    VRL_GridSettings zero = grid(false);
    zero.size = QSizeF(0, 0);
    // The vertical step count stays at 4, so a zero size has to be caught even where the steps are
    // valid.
    zero.stepsHorizontal = 0;
    plat::RecordingPageCanvas canvas;
    drawGrid(canvas, *doc.page, zero, plat::PDFDisplayBox::Crop, 1);
    const auto paths = canvas.operations(Op::Path);
    ASSERT_EQ(paths.size(), 2u);
    // One line a point gives 612 positions across and 792 upwards. The sum of both paths is
    // checked, which leaves open how the lines are shared between minor and major.
    EXPECT_EQ(lineCount(paths[0].path) + lineCount(paths[1].path), 612 + 792);
}

TEST(PageOverlaysGrid, LinesCloserThanHalfAPixelOrOffThePageAreNotMade)
{
    Document doc;
    // The minor and major counts are expected separately because the limit on closeness applies to
    // each kind by itself: with a size of 1 point and 1000 steps, minor lines would lie 0.001
    // pixel apart and vanish, while the major ones, a whole pixel apart, stay.
    struct Case
    {
        const char* name;
        QSizeF size;
        qulonglong steps;
        QPointF offset;
        int minor, major; // lines made, at 1 pixel a point
    };
    for (const Case& c : {
             // A thousand steps of a point: the steps are left out, the sizes drawn.
             Case { "thousand steps a point", { 1, 1 }, 1000, {}, 0, 612 + 792 },
             // A thousandth of a millimetre in a thousand steps: nothing to draw.
             Case { "finest", { 0.001 * 72 / 25.4, 0.001 * 72 / 25.4 }, 1000, {}, 0, 0 },
             // Kilometres before the page: the same lines as at its edge.
             Case { "far before the page", { 72, 72 }, 4, { -72e5, -72e5 }, 25 + 33, 9 + 11 },
             Case { "far after the page", { 72, 72 }, 4, { 72e5, 72e5 }, 0, 0 },
         }) {
        SCOPED_TRACE(c.name);
        VRL_GridSettings settings = grid(false);
        settings.size = c.size;
        settings.stepsHorizontal = settings.stepsVertical = c.steps;
        // The offset is where the grid starts, and it runs from there to greater coordinates. An
        // offset of -7,200,000 is exactly 100,000 sizes of 72, so the lines fall where they do
        // without an offset. With the offset beyond the page there is nothing to draw, since the
        // grid does not run backwards.
        settings.offset = c.offset;
        plat::RecordingPageCanvas canvas;
        drawGrid(canvas, *doc.page, settings, plat::PDFDisplayBox::Crop, 1);
        const auto paths = canvas.operations(Op::Path);
        // Both paths are recorded even when no line was made, so the indexing below holds for the
        // empty cases, and a count of 0 means an empty path.
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_EQ(lineCount(paths[0].path), c.minor);
        EXPECT_EQ(lineCount(paths[1].path), c.major);
    }
}

TEST(PageOverlaysBoxes, FramesOfChosenBoxesThatDiffer)
{
    Document doc;
    auto& page = *doc.page;
    page.setBoundsForBox(QRectF(0, 0, 612, 792), plat::PDFDisplayBox::Crop);
    page.setBoundsForBox(QRectF(0, 0, 612, 792), plat::PDFDisplayBox::Bleed);
    page.setBoundsForBox(QRectF(20, 20, 500, 700), plat::PDFDisplayBox::Trim);
    page.setBoundsForBox(QRectF(40, 40, 400, 600), plat::PDFDisplayBox::Art);

    plat::RecordingPageCanvas all;
    // The mask has one bit for each of the four boxes. Frames come in the order crop, bleed, trim,
    // art, so with the first two left out the trim frame is at index 0 and the art frame at index
    // 1.
    drawOnscreenDisplayBoxes(all, page, 0xF);
    // The crop box equals the media box and the bleed box the crop box.
    auto frames = all.operations(Op::Rects);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].pen.color(), QColor(Qt::green));
    EXPECT_EQ(frames[0].path.boundingRect(), QRectF(20, 20, 500, 700));
    EXPECT_TRUE(sameColor(frames[1].pen.color(), orangeColor()));
    EXPECT_TRUE(isHairline(frames[0]) && isHairline(frames[1]));

    // Changing the crop box alone brings back two frames. The bleed box still has the size of the
    // media box, but it is compared with the crop box, from which it now differs, so it is drawn
    // too.
    page.setBoundsForBox(QRectF(10, 10, 592, 772), plat::PDFDisplayBox::Crop);
    plat::RecordingPageCanvas chosen;
    drawOnscreenDisplayBoxes(chosen, page, 0x1 | 0x2); // crop and bleed only
    frames = chosen.operations(Op::Rects);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].pen.color(), QColor(Qt::red));
    EXPECT_EQ(frames[0].path.boundingRect(), QRectF(10, 10, 592, 772));
    EXPECT_EQ(frames[1].pen.color(), QColor(Qt::blue));
}

TEST(PageOverlaysAnnotations, MarqueesHandlesAndTheActiveAnnotation)
{
    Document doc;
    // The fractional corner makes the snapping visible. A square on whole points would already lie
    // on whole pixels at scales 1 and 4.
    auto plain = doc.annotate<plat::PDFAnnotationSquare>(QRectF(100.3, 100.6, 50, 50));
    auto selected = doc.annotate<plat::PDFAnnotationSquare>(QRectF(200, 200, 50, 50));
    auto active = doc.annotate<plat::PDFAnnotationSquare>(QRectF(300, 300, 50, 50));
    doc.annotate<plat::PDFAnnotationPopup>(QRectF(400, 400, 50, 50));

    for (double scale : { 0.5, 1.0, 4.0 }) {
        SCOPED_TRACE(scale);
        auto state = annotationMode(scale);
        // The active annotation is selected as well, yet it must get one set of handles and not
        // two: the count of 16 further down would become 24 otherwise.
        state.selected = { selected.get(), active.get() };
        state.activeAnnotation = active;
        // The transform repeats the scale of the state, so a handle 7 / scale points wide measures
        // 7 pixels on the device. At scale 4 the active square spans 1200 to 1400 pixels, beyond
        // this canvas of 1000, and its marquee and handles are still expected.
        plat::RecordingPageCanvas canvas(QSize(1000, 1000), false, QTransform::fromScale(scale, scale));
        drawAnnotationMarquees(canvas, *doc.page, state, {});

        const auto& ops = canvas.operations();
        // Three magenta marquees (the pop-up has none), the active one last
        // of them; without antialiasing for the plain ones.
        const auto magenta = strokedIn(ops, Qt::magenta);
        ASSERT_EQ(magenta.size(), 3u);
        EXPECT_FALSE(magenta[0].antialiased);
        // Snapped to whole device pixels around the bounds.
        const QRectF device = magenta[0].deviceBounds();
        // A rectangle equal to its own aligned rectangle has whole-pixel edges. At scale 1 the
        // square from 100.3 to 150.3 grows to 100 to 151, which is 51 wide. The width limit keeps
        // the snapping from passing by growing the marquee far too much.
        EXPECT_EQ(device, device.toAlignedRect());
        EXPECT_TRUE(device.contains(QTransform::fromScale(scale, scale).mapRect(plain->bounds())));
        EXPECT_LE(device.width(), 51 * scale + 2);
        // The active marquee is not snapped: its path has exactly the bounds of the annotation.
        // This is also what lets the search further down find it by its rectangle.
        EXPECT_EQ(magenta[2].path.boundingRect(), QRectF(300, 300, 50, 50));
        for (const auto& op : magenta)
            EXPECT_TRUE(isHairline(op));

        // Eight black handles for the selected one, eight blue ones for the
        // active one, all 7 screen points across and filled white.
        const auto ellipses = canvas.operations(Op::Ellipse);
        ASSERT_EQ(ellipses.size(), 16u);
        for (size_t i = 0; i < ellipses.size(); ++i) {
            const auto& op = ellipses[i];
            EXPECT_EQ(op.pen.color(), QColor(i < 8 ? Qt::black : Qt::blue));
            EXPECT_TRUE(isHairline(op));
            EXPECT_TRUE(sameColor(op.brush.color(), handleFillColor()));
            EXPECT_NEAR(op.path.boundingRect().width(), 7 / scale, 1e-6);
            EXPECT_NEAR(op.deviceBounds().width(), 7, 1e-6);
        }
        // The first handle of the active annotation sits at its smallest x and greatest y. Page y
        // runs upwards, so this is the top left corner.
        EXPECT_NEAR(ellipses[8].path.boundingRect().center().x(), 300, 1e-6);
        EXPECT_NEAR(ellipses[8].path.boundingRect().center().y(), 350, 1e-6);
        // The active one's marquee comes after every other annotation's handles.
        const auto activeMarquee = std::find_if(ops.begin(), ops.end(),
            [&](const Op& op) { return op.path.boundingRect() == QRectF(300, 300, 50, 50); });
        const auto lastBlack = std::find_if(ops.rbegin(), ops.rend(),
            [](const Op& op) { return op.kind == Op::Ellipse && op.pen.color() == QColor(Qt::black); });
        // The right side turns a reverse iterator into a forward index. With 10 operations and the
        // last black handle at index 6, the reverse search stops 3 steps in, rend is 7 steps
        // further on, and 7 - 1 gives 6 again.
        EXPECT_GT(activeMarquee - ops.begin(), ops.rend() - lastBlack - 1);
    }
}

TEST(PageOverlaysAnnotations, DragsFadeTheActiveHandlesAndLinesGetCircles)
{
    Document doc;
    auto line = doc.annotate<plat::PDFAnnotationLine>(QRectF(0, 0, 10, 10));
    // The end points are set after the annotation is made, and the handles are expected on these
    // points, not on the corners of the rectangle passed at creation.
    line->setPoints(QPointF(100, 100), QPointF(200, 150));
    auto active = doc.annotate<plat::PDFAnnotationSquare>(QRectF(300, 300, 50, 50));

    auto state = annotationMode(2);
    state.selected = { line.get(), active.get() };
    state.activeAnnotation = active;
    plat::RecordingPageCanvas still;
    drawAnnotationMarquees(still, *doc.page, state, {});
    auto ellipses = still.operations(Op::Ellipse);
    // Two circles for the ends of the line and eight for the active square. The line comes first
    // because the active annotation is drawn after the others, so indices 0 and 1 belong to the
    // line.
    ASSERT_EQ(ellipses.size(), 10u);
    // A selected line that is not active still has blue circles on its ends.
    EXPECT_EQ(ellipses[0].pen.color(), QColor(Qt::blue));
    EXPECT_NEAR(ellipses[0].path.boundingRect().center().x(), 100, 1e-6);
    EXPECT_NEAR(ellipses[1].path.boundingRect().center().x(), 200, 1e-6);
    // The canvas has no scale of its own here, so the width is in page points: 7 / 2 = 3.5 at
    // twice the size.
    EXPECT_NEAR(ellipses[1].path.boundingRect().width(), 3.5, 1e-6);
    // The line has no rectangle marquee.
    EXPECT_EQ(strokedIn(still.operations(), Qt::magenta).size(), 1u);

    // While a drag moves the active annotation: its marquee at 0.3, its
    // handles unfilled at 0.25; the others' handles are hidden.
    state.dragInProgress = true;
    plat::RecordingPageCanvas dragging;
    drawAnnotationMarquees(dragging, *doc.page, state, {});
    ellipses = dragging.operations(Op::Ellipse);
    // The eight left are those of the active square. The two circles of the line are gone although
    // the line is still selected.
    ASSERT_EQ(ellipses.size(), 8u);
    for (const auto& op : ellipses) {
        EXPECT_TRUE(sameColor(op.pen.color(), QColor::fromRgbF(0, 0, 1, 0.25f)));
        EXPECT_EQ(op.brush.style(), Qt::NoBrush);
    }
    ASSERT_EQ(strokedIn(dragging.operations(), QColor::fromRgbF(1, 0, 1, 0.3f)).size(), 1u);
}

TEST(PageOverlaysShapes, MarqueesAndHandlesInTheirColours)
{
    Document doc;
    auto plain = doc.place(VRL_Rectangle::create(doc.page, QRectF(10, 10, 40, 40)));
    auto selected = doc.place(VRL_Rectangle::create(doc.page, QRectF(100, 100, 40, 40)));
    auto locked = doc.place(VRL_Rectangle::create(doc.page, QRectF(200, 200, 40, 40)));
    locked->setLocked(true);
    auto active = doc.place(VRL_Rectangle::create(doc.page, QRectF(300, 300, 40, 40)));
    auto line = doc.place(VRL_Line::create(doc.page, QPointF(400, 400), QPointF(450, 420)));
    auto member = VRL_Rectangle::create(doc.page, QRectF(500, 500, 20, 20));
    auto group = doc.place(VRL_ObjectGroup::create(doc.page, QRectF()));
    // The member is put into the group and on the page as well, so a walk over the objects of the
    // page meets it directly and has to skip it, or it would get a marquee beside that of its
    // group.
    group->addObject(member);
    doc.page->addShape(member);

    for (double scale : { 0.5, 1.0, 4.0 }) {
        SCOPED_TRACE(scale);
        auto state = annotationMode(scale);
        // Each selected object shows another handle colour: black for the ordinary one, grey for
        // the locked one and blue for the active one. The single strokes counted at the end of the
        // loop depend on this.
        state.selected = { selected.get(), locked.get(), active.get() };
        state.activeShape = active;
        // A device that shows every object at this scale.
        plat::RecordingPageCanvas canvas(QSize(2400, 2400), false, QTransform::fromScale(scale, scale));
        drawShapeMarquees(canvas, *doc.page, state, {});

        // Marquees: every object but the grouped one, red (active at 0.6).
        const auto red = strokedIn(canvas.operations(), Qt::red);
        // The active object is missing from this list because its red has an alpha of 0.6 and the
        // colour comparison includes alpha. The rest keep their order on the page, so the line is
        // at index 3 and the group at index 4.
        ASSERT_EQ(red.size(), 5u); // plain, selected, locked, line, group
        EXPECT_EQ(red[3].path.elementCount(), 2); // the line's segment
        // The group was created with an empty rectangle, so the marquee shows that its bounds come
        // from its member.
        EXPECT_EQ(red[4].path.boundingRect(), QRectF(500, 500, 20, 20));
        EXPECT_EQ(strokedIn(canvas.operations(), QColor::fromRgbF(1, 0, 0, 0.6f)).size(), 1u);
        for (const auto& op : red)
            EXPECT_TRUE(isHairline(op));

        // Handles: eight white squares, then one stroke of all of them.
        const auto fills = canvas.operations(Op::Rects);
        // Three selected objects with eight handles each. The line and the group are not selected
        // and add none.
        ASSERT_EQ(fills.size(), 24u);
        for (const auto& op : fills) {
            EXPECT_TRUE(sameColor(op.brush.color(), handleFillColor()));
            EXPECT_NEAR(op.deviceBounds().width(), 7, 1e-6);
            EXPECT_NEAR(op.deviceBounds().height(), 7, 1e-6);
        }
        EXPECT_EQ(strokedIn(canvas.operations(), Qt::black).size(), 1u);
        EXPECT_EQ(strokedIn(canvas.operations(), Qt::gray).size(), 1u);
        EXPECT_EQ(strokedIn(canvas.operations(), Qt::blue).size(), 1u);
    }

    // A locked active object's handles are pale blue; a mouse drag hides them.
    auto state = annotationMode();
    state.selected = { locked.get() };
    state.activeShape = locked;
    plat::RecordingPageCanvas lockedActive;
    drawHandlesForShape(lockedActive, *locked, state);
    EXPECT_EQ(strokedIn(lockedActive.operations(), QColor::fromRgbF(0.5f, 0.5f, 1)).size(), 1u);
    // This is a different flag from the one that fades annotation handles during a drag. For
    // objects it removes the handles altogether.
    state.mouseDragInProgress = true;
    plat::RecordingPageCanvas dragging;
    drawHandlesForShape(dragging, *locked, state);
    EXPECT_TRUE(dragging.operations().empty());
}

TEST(PageOverlaysFeedback, OutlineOfTheObjectBeingCreated)
{
    Document doc;
    const QRectF rect(100, 100, 80, 40);
    // The outline is compared for rows that expect a black stroke and is unused in the others. The
    // first and last rows share type 12 and differ in the crosshair cursor alone, which turns the
    // outline into the grey rectangle.
    const struct
    {
        int type;
        bool crosshair;
        int strokes; // black outlines
        bool grey; // filled grey rectangle
        QRectF outline;
    } cases[] = {
        { 12, true, 1, false, rect }, { 19, true, 1, false, rect },
        { 13, true, 1, false, rect }, // oval in the rectangle
        { 21, true, 1, false, TQ_polygonInRect(rect, 3).boundingRect() }, // triangle
        { 22, true, 1, false, QRectF(50, 60, 30, 40) }, // line between the points
        { 3, true, 0, true, rect }, // link: grey
        { 15, true, 0, true, rect }, // free text: grey
        { 0, true, 0, false, {} }, // markup: nothing
        { 23, true, 0, false, {} }, // freehand: nothing
        { 12, false, 0, true, rect }, // no crosshair: grey
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.crosshair ? " crosshair" : ""));
        auto state = annotationMode();
        state.currentActionType = c.type;
        state.trackingCrosshairCursor = c.crosshair;
        // The rectangle and the two mouse points are set for every type and lie apart on purpose:
        // the line must run from (50, 60) to (80, 100) and ignore the rectangle, and the other
        // shapes must do the opposite.
        state.feedbackRect = rect;
        state.mouseDownPoint = QPointF(50, 60);
        state.mouseDraggedPoint = QPointF(80, 100);
        plat::RecordingPageCanvas canvas;
        drawDraggingFeedback(canvas, *doc.page, state, {});
        const auto black = strokedIn(canvas.operations(), Qt::black);
        ASSERT_EQ(int(black.size()), c.strokes);
        if (c.strokes) {
            EXPECT_TRUE(isHairline(black[0]));
            const QRectF b = black[0].path.boundingRect();
            EXPECT_NEAR(b.left(), c.outline.left(), 0.5);
            EXPECT_NEAR(b.right(), c.outline.right(), 0.5);
            EXPECT_NEAR(b.top(), c.outline.top(), 0.5);
            EXPECT_NEAR(b.bottom(), c.outline.bottom(), 0.5);
        }
        const auto fills = canvas.operations(Op::Rects);
        EXPECT_EQ(!fills.empty(), c.grey);
        if (c.grey) {
            EXPECT_TRUE(sameColor(fills[0].brush.color(), QColor::fromRgbF(0, 0, 0, 0.1f)));
            // The grey rectangle is also stroked in black at alpha 0.1. The count of black
            // outlines above stays 0 for it because the search compares alpha.
            EXPECT_EQ(strokedIn(canvas.operations(), QColor::fromRgbF(0, 0, 0, 0.1f)).size(), 1u);
        }
    }
    // A line whose dragged point is still zero is drawn at the mouse-down point.
    auto state = annotationMode();
    state.currentActionType = 11;
    state.trackingCrosshairCursor = true;
    // The dragged point keeps its default of zero, which counts as not dragged yet. Taken as a
    // real position, it would make the line run to (0, 0), the corner of the page, before the
    // mouse had moved.
    state.mouseDownPoint = QPointF(50, 60);
    plat::RecordingPageCanvas canvas;
    drawDraggingFeedback(canvas, *doc.page, state, {});
    ASSERT_EQ(canvas.operations().size(), 1u);
    // An empty rectangle at the pressed point means that both ends of the line lie there.
    EXPECT_EQ(canvas.operations()[0].path.boundingRect(), QRectF(50, 60, 0, 0));
}

TEST(PageOverlaysModes, RecognisedTextReplacesObjectOverlays)
{
    Document doc;
    doc.annotate<plat::PDFAnnotationSquare>(QRectF(100, 100, 50, 50));
    doc.place(VRL_Rectangle::create(doc.page, QRectF(300, 300, 40, 40)));

    auto state = annotationMode();
    plat::RecordingPageCanvas plain;
    drawAbovePage(plain, *doc.page, state, {});
    EXPECT_EQ(strokedIn(plain.operations(), Qt::magenta).size(), 1u);
    EXPECT_EQ(strokedIn(plain.operations(), Qt::red).size(), 1u);

    // Other modes draw nothing over a page without recognised text.
    state.viewMode = VRLViewModeText;
    plat::RecordingPageCanvas text;
    drawAbovePage(text, *doc.page, state, {});
    EXPECT_TRUE(text.operations().empty());

    auto ocr = VRL_OCRPage::create();
    auto line = VRL_OCRLine::create();
    auto word = VRL_OCRWord::create();
    line->setBounds(QRectF(90, 400, 200, 30));
    word->setBounds(QRectF(100, 405, 50, 20));
    word->setSelected(true);
    line->appendWord(word);
    ocr->appendLine(line);
    // The recognised text is linked both ways, to the page and from it, before the first drawing
    // that should show it. The earlier drawings of this test ran without it.
    ocr->setPage(doc.page);
    doc.page->setOcrPageInfo(ocr);
    for (VRLViewMode mode : { VRLViewModeAnnotation, VRLViewModeText }) {
        state.viewMode = mode;
        // The two bits together ask for the boxes of lines and of words. Highlighting the selected
        // word is checked in the same drawing.
        state.ocrSelectionScope = 2 | 4;
        plat::RecordingPageCanvas canvas;
        drawAbovePage(canvas, *doc.page, state, {});
        // No marquee of the annotation or the object.
        EXPECT_TRUE(strokedIn(canvas.operations(), Qt::magenta).empty());
        // The selected word in yellow, then the line's box in red and the word's in green.
        const auto rects = canvas.operations(Op::Rects);
        ASSERT_FALSE(rects.empty());
        // The highlight is the first rectangle, so the boxes drawn after it stay visible on top of
        // the yellow.
        EXPECT_TRUE(sameColor(rects[0].brush.color(), QColor::fromRgbF(1, 1, 0, 0.4f)));
        EXPECT_EQ(rects[0].path.boundingRect(), QRectF(100, 405, 50, 20));
        const auto red = strokedIn(canvas.operations(), Qt::red);
        // A marquee of the placed object would be red as well. One red stroke with the bounds of
        // the text line therefore also shows that the object at (300, 300) got none.
        ASSERT_EQ(red.size(), 1u);
        EXPECT_EQ(red[0].path.boundingRect(), QRectF(90, 400, 200, 30));
        const auto green = strokedIn(canvas.operations(), Qt::green);
        ASSERT_EQ(green.size(), 1u);
        EXPECT_EQ(green[0].path.boundingRect(), QRectF(100, 405, 50, 20));
    }
}

TEST(PageOverlaysPreviews, FreehandOnItsPageAndTheLabelMarquee)
{
    Document doc;
    auto state = annotationMode();
    state.freehandPath.moveTo(10, 10);
    state.freehandPath.lineTo(60, 80);
    state.freehandLineWidth = 3;
    state.pageLabelMode = 1;
    VRL_PageOverlayGeometry geometry;
    geometry.pageLabelBounds = QRectF(100.5, 20.2, 40, 12);

    // No page has been pressed yet, so the freehand path is held back, while the label marquee,
    // which does not depend on the mouse, is drawn already.
    plat::RecordingPageCanvas elsewhere;
    drawAbovePage(elsewhere, *doc.page, state, geometry);
    EXPECT_TRUE(strokedIn(elsewhere.operations(), Qt::black).empty());
    ASSERT_EQ(strokedIn(elsewhere.operations(), Qt::blue).size(), 1u);
    // The marquee is rounded outwards to whole numbers and gets extra room at the sides. Upwards,
    // 20.2 to 32.2 becomes 20 to 33. Across, 100.5 to 140.5 would round to 100 to 141, but 98 to
    // 143 is expected.
    EXPECT_EQ(strokedIn(elsewhere.operations(), Qt::blue)[0].path.boundingRect(), QRectF(98, 20, 45, 13));

    state.mouseDownPage = doc.page.get();
    plat::RecordingPageCanvas here;
    drawAbovePage(here, *doc.page, state, geometry);
    const auto black = strokedIn(here.operations(), Qt::black);
    ASSERT_EQ(black.size(), 1u);
    // The preview uses the line width of the stroke being drawn, not a hairline.
    EXPECT_EQ(black[0].pen.widthF(), 3);
}

TEST(PageOverlaysAnnotations, OrderLabelsShowEachAnnotationsIndex)
{
    Document doc;
    std::vector<std::shared_ptr<plat::PDFAnnotation>> annotations;
    for (int i = 0; i < 4; ++i)
        annotations.push_back(doc.annotate<plat::PDFAnnotationSquare>(QRectF(100 + 80 * i, 100, 50, 50)));
    auto state = annotationMode();
    state.showAnnotationOrder = true;
    state.hoveredAnnotation = annotations[2].get();
    plat::RecordingPageCanvas canvas;
    drawAnnotationMarquees(canvas, *doc.page, state, {});
    std::vector<std::pair<QString, double>> labels;
    // The recorded origin is in the coordinates of the painter at the time of drawing, so it is
    // mapped through the recorded transform before positions are compared.
    for (const auto& op : canvas.operations(Op::Text))
        labels.emplace_back(op.text, op.transform.map(op.origin).x());
    // The hovered one shows none; the others their place on the page, at
    // their centres.
    ASSERT_EQ(labels.size(), 3u);
    // The number is the index on the page counted from 0. Leaving out the hovered annotation does
    // not renumber those after it, so the last label is 3 and not 2.
    const QString expected[] = { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3") };
    const double centres[] = { 125, 205, 365 };
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].first, expected[i]);
        // The centres are 100 + 80 * i + 25. A tolerance of 10 is far less than the 80 points
        // between neighbours, so no label can pass for the one beside it.
        EXPECT_NEAR(labels[i].second, centres[i], 10);
    }
}

TEST(PageOverlaysAnnotations, WhatCannotShowOnTheDeviceIsNotDrawn)
{
    Document doc;
    auto inside = doc.annotate<plat::PDFAnnotationSquare>(QRectF(100, 100, 50, 50));
    // A handle is 7 pixels across and centred on the edge, so it reaches 3.5 pixels out: 303 - 3.5
    // = 299.5 is still on a canvas 300 wide.
    auto reaching = doc.annotate<plat::PDFAnnotationSquare>(QRectF(303, 100, 50, 50)); // handles reach in
    auto outside = doc.annotate<plat::PDFAnnotationSquare>(QRectF(500, 500, 50, 50));
    auto state = annotationMode();
    state.selected = { inside.get(), reaching.get(), outside.get() };
    plat::RecordingPageCanvas canvas(QSize(300, 300));
    drawAnnotationMarquees(canvas, *doc.page, state, {});
    const auto magenta = strokedIn(canvas.operations(), Qt::magenta);
    ASSERT_EQ(magenta.size(), 2u);
    EXPECT_EQ(magenta[0].path.boundingRect(), QRectF(100, 100, 50, 50));
    EXPECT_EQ(magenta[1].path.boundingRect(), QRectF(303, 100, 50, 50));
    EXPECT_EQ(canvas.operations(Op::Ellipse).size(), 16u);

    // A clip counts as well.
    plat::RecordingPageCanvas clipped;
    // The clip ends at 200 and the handles of the second square start at 299.5, so just the first
    // one is left, although the canvas itself would have room for it.
    clipped.painter().setClipRect(QRectF(0, 0, 200, 200));
    drawAnnotationMarquees(clipped, *doc.page, state, {});
    EXPECT_EQ(strokedIn(clipped.operations(), Qt::magenta).size(), 1u);
}

TEST(PageOverlaysShapes, WhatCannotShowOnTheDeviceIsNotDrawn)
{
    Document doc;
    auto inside = doc.place(VRL_Rectangle::create(doc.page, QRectF(100, 100, 50, 50)));
    auto reaching = doc.place(VRL_Rectangle::create(doc.page, QRectF(303, 100, 50, 50))); // handles reach in
    auto outside = doc.place(VRL_Rectangle::create(doc.page, QRectF(500, 500, 50, 50)));
    auto turned = doc.place(VRL_Rectangle::create(doc.page, QRectF(500, 100, 50, 50)));
    turned->setRotation(30); // drawn as ever, wherever it lies
    auto state = annotationMode();
    state.selected = { inside.get(), reaching.get(), outside.get(), turned.get() };
    plat::RecordingPageCanvas canvas(QSize(300, 300));
    drawShapeMarquees(canvas, *doc.page, state, {});
    const auto red = strokedIn(canvas.operations(), Qt::red);
    // The first two squares and the turned one. The turned object lies at x 500, as far off the
    // canvas as the one left out, and is not tested against the visible area.
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].path.boundingRect(), QRectF(100, 100, 50, 50));
    EXPECT_EQ(red[1].path.boundingRect(), QRectF(303, 100, 50, 50));
    EXPECT_EQ(canvas.operations(Op::Rects).size(), 24u);

    // A clip counts as well.
    plat::RecordingPageCanvas clipped;
    clipped.painter().setClipRect(QRectF(0, 0, 200, 200));
    drawShapeMarquees(clipped, *doc.page, state, {});
    // The first square and the turned one, which the clip does not remove either.
    EXPECT_EQ(strokedIn(clipped.operations(), Qt::red).size(), 2u);
}

TEST(PageOverlaysHandles, StampedCirclesMatchDrawnOnes)
{
    // Handles of a 100-pixel square centred where stamps land exactly (on
    // pixel centres for 7-pixel circles, on pixel corners for 14-pixel ones),
    // and one of another size, at several zooms and pixel ratios: stamped on
    // an image they match ellipses drawn there.
    for (double ratio : { 1.0, 2.0 }) {
        for (double scale : { 0.5, 1.0, 4.0 }) {
            SCOPED_TRACE(QStringLiteral("ratio %1 scale %2").arg(ratio).arg(scale).toStdString());
            // In device pixels the corner lies at 200.5 for ratio 1 and at 200 for ratio 2. With
            // ratio 2 and scale 4 the origin is 200 / 2 / 4 = 25, and 25 * 4 * 2 = 200. Circles 7
            // pixels wide then cover 197 to 204, and circles 14 pixels wide cover 193 to 207, so
            // neither needs a fraction of a pixel.
            const double side = 7 / scale, origin = (ratio == 1 ? 200.5 : 200) / ratio / scale;
            std::vector<QRectF> squares;
            for (const QRectF& square : VRL_HitTesting::resizeThumbsForRect(
                     QRectF(origin, origin, 100 / ratio / scale, 100 / ratio / scale), scale))
                squares.push_back(square);
            // A ninth square, twice as wide as the handles, makes sure that one call can draw
            // circles of different sizes.
            squares.emplace_back(origin, origin + 10 / scale, 2 * side, 2 * side);
            const QPen pen = [] {
                QPen p(Qt::black);
                p.setWidthF(0);
                p.setCosmetic(true);
                return p;
            }();
            const QBrush brush(handleFillColor());
            // Both images come from the same lambda, so background, ratio, scale and antialiasing
            // are identical and a difference can come from the way the circles are drawn alone.
            auto image = [&](bool stamped) {
                QImage target(int(400 * ratio), int(400 * ratio), QImage::Format_ARGB32_Premultiplied);
                // The ratio is set before the painter is opened on the image, because the painter
                // takes its mapping to device pixels from it when it begins.
                target.setDevicePixelRatio(ratio);
                target.fill(QColor(40, 90, 160));
                QPainter painter(&target);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.scale(scale, scale);
                EXPECT_TRUE(VRL_HandleStamps::stamps(painter));
                if (stamped) {
                    VRL_HandleStamps::drawCircles(painter, squares, pen, brush);
                } else {
                    painter.setPen(pen);
                    painter.setBrush(brush);
                    for (const QRectF& square : squares)
                        painter.drawEllipse(square);
                }
                return target;
            };
            const QImage stamped = image(true), drawn = image(false);
            int worst = 0, changed = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = stamped.pixel(x, y), b = drawn.pixel(x, y);
                    // The greatest difference of a single channel in the whole image counts, so
                    // one wrong pixel cannot be hidden by many right ones.
                    worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)) });
                    changed += b != qRgb(40, 90, 160);
                }
            EXPECT_LE(worst, 8);
            // Two empty images would match perfectly, so this asks for at least 20 changed pixels
            // for each of the nine circles. A circle 7 pixels wide covers about 38, and at ratio 2
            // four times as many.
            EXPECT_GT(changed, 9 * 20 * ratio * ratio); // something was drawn
        }
    }

    // Recording canvases and turned views get ellipses.
    plat::RecordingPageCanvas recording;
    EXPECT_FALSE(VRL_HandleStamps::stamps(recording.painter()));
    QImage target(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter turned(&target);
    turned.rotate(30);
    EXPECT_FALSE(VRL_HandleStamps::stamps(turned));
    // Rotations add up, so the painter is now turned by 90 degrees. A circle image fits a quarter
    // turn again, which it does not at 30 degrees.
    turned.rotate(60);
    EXPECT_TRUE(VRL_HandleStamps::stamps(turned));
}
