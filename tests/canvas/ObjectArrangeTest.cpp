// Alignment, distribution, centring, stacking order and nudging of the
// canvas's selected objects: the geometry as tables, the commands on a real
// document with their undo steps, and the saved file's annotation order.
#include "canvas/ObjectAlignment.h"
#include "canvas/ObjectNudge.h"
#include "canvas/ObjectStacking.h"
#include "tests/canvas/ObjectCommandsFixture.h"

#include "platform/pdf/PDFAnnotationShapes.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/testing/QpdfObjects.h"
#include "shapes/Line.h"
#include "shapes/Shape.h"

#include <QKeyEvent>
#include <QScrollBar>

using namespace objcmds;
namespace A = VRL_ObjectAlignment;

namespace {

// An ordinary object: the rectangle holds position and size, and the flag is false.
VRL_ArrangedObject box(double x, double y, double w, double h)
{
    return { QRectF(x, y, w, h), false };
}

// A line packs its two end points into the QRectF, so the fields named width and height hold x2
// and y2, not a size. Expected values for lines have to be read the same way: QRectF(200, 50, 100,
// 80) runs from (200, 50) to (100, 80).
VRL_ArrangedObject line(double x1, double y1, double x2, double y2)
{
    return { QRectF(x1, y1, x2, y2), true };
}

TEST(ObjectAlignment, AlignsEdgesAndCentres)
{
    // Each row pairs an operation with its input and the rectangles it must return, in input
    // order. The std::function lets one table hold the different alignment functions.
    struct Case
    {
        const char* what;
        std::function<QList<QRectF>(const A::Objects&)> op;
        A::Objects objects;
        QList<QRectF> expected;
    };
    // Lines are measured by their smaller and larger coordinate: the first one has its left edge
    // at 200, its end, and moves by -100 to meet the box at 100. Centres meet in the middle of the
    // whole extent, not at the mean of the centres: in the horizontal case the objects span y 0 to
    // 100, so both go to 50, while the mean of 10 and 80 would be 45.
    const Case cases[] = {
        { "left edges with a line", A::alignLeftEdges, { box(100, 10, 50, 20), line(300, 50, 200, 80) },
            { QRectF(100, 10, 50, 20), QRectF(200, 50, 100, 80) } },
        { "right edges at negative x", A::alignRightEdges, { box(-300, 0, 50, 10), box(-200, 0, 20, 10) },
            { QRectF(-230, 0, 50, 10), QRectF(-200, 0, 20, 10) } },
        { "top edges", A::alignTopEdges, { box(0, 100, 10, 50), box(0, 0, 10, 20), line(0, 10, 5, 30) },
            { QRectF(0, 100, 10, 50), QRectF(0, 130, 10, 20), QRectF(0, 130, 5, 150) } },
        { "bottom edges", A::alignBottomEdges, { box(0, 100, 10, 50), box(0, 20, 10, 20) },
            { QRectF(0, 20, 10, 50), QRectF(0, 20, 10, 20) } },
        { "common vertical axis", A::alignVerticalCenters, { box(0, 0, 20, 10), box(80, 0, 20, 10) },
            { QRectF(40, 0, 20, 10), QRectF(40, 0, 20, 10) } },
        { "common horizontal axis", A::alignHorizontalCenters, { box(0, 0, 10, 20), line(0, 100, 10, 60) },
            { QRectF(0, 40, 10, 20), QRectF(0, 70, 10, 30) } },
        { "one object stays", A::alignLeftEdges, { box(5, 6, 7, 8) }, { QRectF(5, 6, 7, 8) } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(c.objects), c.expected) << c.what;
}

TEST(ObjectAlignment, ReferenceObjectsAndCentreOrder)
{
    // Equal left edges: the smaller right edge wins; full ties the earliest.
    EXPECT_EQ(A::leftmost({ box(0, 0, 30, 1), box(0, 0, 20, 1), box(0, 0, 20, 1) }), 1);
    // Both right edges are at 30, and the larger left edge wins. The next two checks follow the
    // same idea: when the compared edges are equal, the object reaching less far the other way is
    // the reference.
    EXPECT_EQ(A::rightmost({ box(10, 0, 20, 1), box(0, 0, 30, 1) }), 0);
    EXPECT_EQ(A::bottommost({ box(0, 5, 1, 10), box(0, 5, 1, 5) }), 1);
    EXPECT_EQ(A::topmost({ box(0, 0, 1, 10), box(0, 5, 1, 5) }), 1);
    // An empty list gives -1, so the result has to be checked before it is used as an index.
    EXPECT_EQ(A::leftmost({}), -1);
    // The result lists input positions, not objects. The centres are 55, 5 and 25, which gives 1,
    // 2, 0.
    EXPECT_EQ(A::orderByCenterFromLeftToRight({ box(50, 0, 10, 1), box(0, 0, 10, 1), box(20, 0, 10, 1) }),
        (QList<qsizetype> { 1, 2, 0 }));
    // Same centre: the smaller left edge first...
    EXPECT_EQ(A::orderByCenterFromLeftToRight({ box(40, 0, 10, 1), box(100, 0, 10, 1), box(30, 0, 30, 1) }),
        (QList<qsizetype> { 2, 0, 1 }));
    // ...unless the equal one is the last member: the newcomer is appended.
    EXPECT_EQ(A::orderByCenterFromLeftToRight({ box(40, 0, 10, 1), box(30, 0, 30, 1) }),
        (QList<qsizetype> { 0, 1 }));
    EXPECT_EQ(A::orderByCenterFromBottomToTop({ box(0, 90, 1, 10), box(0, 0, 1, 10) }),
        (QList<qsizetype> { 1, 0 }));
}

// Outer objects stay and results keep the input order. In the free space case, 10 to 110 leaves
// 100; the two inner objects use 40, and 60 over three gaps is 20 each. By centre the last box
// comes first, at 30, and the second follows at 70. In the crowded case the room is 5 - 10 = -5,
// less the 10 used is -15, so each of two gaps is -7.5 and the middle object starts at 2.5.
TEST(ObjectAlignment, Distributes)
{
    // Three objects: only the middle one moves.
    EXPECT_EQ(A::distributeHorizontalCenters({ box(0, 0, 10, 10), box(100, 0, 10, 10), box(20, 0, 10, 10) }),
        (QList<QRectF> { QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), QRectF(50, 0, 10, 10) }));
    // The outer centres are 5 and 205, so the line's centre belongs at 105. It is at 15 now, and
    // both end points move by 90, which keeps the line's length and slope.
    EXPECT_EQ(A::distributeVerticalCenters({ box(0, 0, 10, 10), line(0, 10, 0, 20), box(0, 200, 10, 10) }),
        (QList<QRectF> { QRectF(0, 0, 10, 10), QRectF(0, 100, 0, 110), QRectF(0, 200, 10, 10) }));
    // An object spanning all the others: they all take its centre.
    EXPECT_EQ(A::distributeHorizontalCenters({ box(0, 0, 100, 10), box(10, 0, 10, 10), box(70, 0, 20, 10) }),
        (QList<QRectF> { QRectF(0, 0, 100, 10), QRectF(45, 0, 10, 10), QRectF(40, 0, 20, 10) }));
    // Free space: 100 between the outer two, 40 used, gaps of 20.
    EXPECT_EQ(A::distributeHorizontalFreeSpace(
                  { box(0, 0, 10, 10), box(30, 0, 20, 10), box(110, 0, 10, 10), box(12, 0, 20, 10) }),
        (QList<QRectF> {
            QRectF(0, 0, 10, 10), QRectF(70, 0, 20, 10), QRectF(110, 0, 10, 10), QRectF(30, 0, 20, 10) }));
    // Too little room: a negative gap, objects overlap.
    EXPECT_EQ(A::distributeVerticalFreeSpace({ box(0, 0, 1, 10), box(0, 5, 1, 30), box(0, 20, 1, 10) }),
        (QList<QRectF> { QRectF(0, 0, 1, 10), QRectF(0, 5, 1, 30), QRectF(0, 2.5, 1, 10) }));
    // Fewer than three: nothing.
    EXPECT_EQ(A::distributeHorizontalCenters({ box(0, 0, 1, 1), box(9, 0, 1, 1) }),
        (QList<QRectF> { QRectF(0, 0, 1, 1), QRectF(9, 0, 1, 1) }));
}

// Flags and orders run from the bottom of the stack to the top. A block that already touches the
// end it would move towards gives no candidates, so its members cannot change places among
// themselves.
TEST(ObjectStacking, CandidatesMoveAsBlocks)
{
    using S = VRL_ObjectStacking::Move<int>;
    const QList<bool> none { false, false };
    EXPECT_TRUE(VRL_ObjectStacking::candidatesForward(none).isEmpty());
    EXPECT_TRUE(VRL_ObjectStacking::candidatesForward({ true }).isEmpty());
    // The top object never moves up; a run touching the top stays.
    EXPECT_TRUE(VRL_ObjectStacking::candidatesForward({ false, true, true }).isEmpty());
    // Going up, the highest index comes first. If a lower member of the block moved first, it
    // would swap with its neighbour and the neighbour's own move would swap them back. Going down,
    // the lowest comes first for the same reason.
    EXPECT_EQ(
        VRL_ObjectStacking::candidatesForward({ true, true, true, false }), (QList<qsizetype> { 2, 1, 0 }));
    EXPECT_EQ(VRL_ObjectStacking::candidatesBackward({ false, true, true, false, true }),
        (QList<qsizetype> { 1, 2, 4 }));
    EXPECT_TRUE(VRL_ObjectStacking::candidatesBackward({ true, true, false }).isEmpty());
    // Object 2 passes 3, giving 0, 1, 3, 2, and then object 1 passes 3, giving 0, 3, 1, 2. The
    // second argument names objects, not positions; in this starting order the two are the same.
    const S up = VRL_ObjectStacking::moveByOne<int>({ 0, 1, 2, 3 }, { 2, 1 }, true);
    EXPECT_EQ(up.order, (QList<int> { 0, 3, 1, 2 }));
    // The moved objects come back in reverse order, ready to be handed to the opposite move. The
    // next check does that and gets the starting order back, which is what an undo needs.
    EXPECT_EQ(up.moved, (QList<int> { 1, 2 }));
    EXPECT_EQ(
        VRL_ObjectStacking::moveByOne<int>(up.order, up.moved, false).order, (QList<int> { 0, 1, 2, 3 }));
}

// Shift multiplies the step by 5. The vector comes in as seen on screen and is turned into page
// space: at 90 degrees (x, y) becomes (-y, x), at 180 both signs change, and at 270 it becomes (y,
// -x). A rotation of -90 has to give the same result as 270.
TEST(ObjectNudge, ShiftFactorAndPageRotation)
{
    struct Case
    {
        double dx, dy;
        bool shift;
        int rotation;
        QPointF expected;
    };
    const Case cases[] = {
        { 0, 0.5, false, 0, QPointF(0, 0.5) },
        { 0, 0.5, true, 0, QPointF(0, 2.5) },
        { 1, 0, false, 90, QPointF(0, 1) }, // right on screen is up the page
        { 1, 2, false, 180, QPointF(-1, -2) },
        { 1, 2, false, 270, QPointF(2, -1) },
        { 1, 2, false, -90, QPointF(2, -1) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VRL_nudgeVector(c.dx, c.dy, c.shift, c.rotation), c.expected) << c.rotation;
}

// Puts a drawing object on the first page directly, without a command, so it leaves no undo step
// behind. Objects added later lie higher in the stack.
std::shared_ptr<VRL_Rectangle> rectangle(OpenDocument& d, const QRectF& r)
{
    auto shape = VRL_Rectangle::create(d.page(0), r);
    d.page(0)->addShape(shape);
    return shape;
}

TEST_F(ObjectCommandsTest, AlignCommandsAreOneUndoStepEach)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto a = rectangle(d, QRectF(100, 100, 50, 40));
    // The line is drawn from right to left, so its left edge is its end point at x 200. Aligning
    // has to move both ends by the same amount and keep their order.
    auto l = VRL_Line::create(d.page(0), QPointF(300, 50), QPointF(200, 80));
    d.page(0)->addShape(l);
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(400, 300, 40, 40));
    d.page(0)->addAnnotation(square);
    // The command is disabled in text mode, and also in annotation mode as long as nothing is
    // selected.
    d.canvas->setViewMode(VRLViewModeText, false);
    EXPECT_FALSE(d.enabled(QStringLiteral("alignLeft")));
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    EXPECT_FALSE(d.enabled(QStringLiteral("alignLeft")));
    d.run(QStringLiteral("selectAll"));
    // The rectangle's left edge at 100 is the furthest left and serves as the reference. The line
    // moves by -100 and the square by -300, so drawing objects and annotations are aligned
    // together in one command.
    ASSERT_TRUE(d.run(QStringLiteral("alignLeft")));
    EXPECT_EQ(a->bounds(), QRectF(100, 100, 50, 40));
    EXPECT_EQ(l->startPoint(), QPointF(200, 50));
    EXPECT_EQ(l->endPoint(), QPointF(100, 80));
    EXPECT_EQ(square->bounds(), QRectF(100, 300, 40, 40));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Align left edges"));
    // A single undo has to bring back the line and the annotation alike.
    d.undo().undo();
    EXPECT_EQ(l->startPoint(), QPointF(300, 50));
    EXPECT_EQ(square->bounds(), QRectF(400, 300, 40, 40));

    // Centring keeps a line's shape; with Alt only across.
    d.canvas->drainSelectedObjects();
    // An object is passed as a pair, annotation first and drawing object second, with the unused
    // one null.
    d.canvas->selectObject({ nullptr, l }, false, true);
    ASSERT_TRUE(d.run(QStringLiteral("alignCenterOnPage")));
    // The line's extent is centred on (250, 65). Its centre has to reach the page's centre at
    // (306, 396), so both ends move by (56, 331).
    EXPECT_EQ(l->startPoint(), QPointF(356, 381));
    EXPECT_EQ(l->endPoint(), QPointF(256, 411));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Center object on page"));
}

TEST_F(ObjectCommandsTest, StackingMovesAndTheSavedAnnotationOrder)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    std::vector<std::shared_ptr<plat::PDFAnnotation>> made;
    // The contents 0 to 3 serve as labels, so the stacking order can be read as a string from
    // bottom to top: "0123" at the start.
    for (int i = 0; i < 4; ++i) {
        made.push_back(std::make_shared<plat::PDFAnnotationSquare>(QRectF(100 + 50 * i, 100, 40, 40)));
        made.back()->setContents(QString::number(i));
        d.page(0)->addAnnotation(made.back());
    }
    const auto order = [](const std::shared_ptr<plat::PDFPage>& page) {
        QString s;
        for (const auto& a : page->annotations())
            s += a->contents();
        return s;
    };
    // Each annotation's object number in a file written before any move.
    const auto written = [&](const QString& name) {
        const QString file = path(name);
        const auto data = d.canvas->document()->dataRepresentation();
        EXPECT_TRUE(data && plat::testing::writeFile(file, data.value()));
        const auto check = plat::testing::qpdfCheck(file);
        EXPECT_TRUE(check.ran) << "qpdf did not run";
        EXPECT_TRUE(check.passed()) << check.report.toStdString();
        return plat::testing::qpdfPageAnnots(file).value(0);
    };
    // These numbers are the baseline for the later files, so they have to be read before anything
    // is moved. The size is asserted because inFile uses them as an array indexed by label.
    const QList<int> numbers = written(QStringLiteral("unmoved.pdf"));
    ASSERT_EQ(numbers.size(), 4);
    // Turns a string of labels into the object numbers expected in a file: "2301" becomes the
    // baseline numbers at 2, 3, 0 and 1.
    const auto inFile = [&](const char* contents) {
        QList<int> expected;
        for (const char* c = contents; *c; ++c)
            expected.append(numbers[*c - '0']);
        return expected;
    };
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    // The top one alone cannot move up.
    d.canvas->selectObject({ made[3], nullptr }, false, true);
    EXPECT_TRUE(d.canvas->selectedObjectsThatCanMoveForward().isEmpty());
    // The command has nothing to move and must not leave an empty undo step. The annotations were
    // added to the page directly, so the undo stack is still empty at this point.
    d.run(QStringLiteral("bringForward"));
    EXPECT_FALSE(d.undo().canUndo());

    d.canvas->drainSelectedObjects();
    d.canvas->selectObject({ made[0], nullptr }, false, true);
    // Passing true as the second argument adds to the selection, where false replaces it. Both 0
    // and 1 are selected now and move past 2 as a block.
    d.canvas->selectObject({ made[1], nullptr }, true, false);
    ASSERT_TRUE(d.run(QStringLiteral("bringForward")));
    EXPECT_EQ(order(d.page(0)), QStringLiteral("2013"));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Bring Objects Forward"));
    EXPECT_EQ(d.page(0)->annotations()[1], made[0]); // the same objects
    d.undo().undo();
    EXPECT_EQ(order(d.page(0)), QStringLiteral("0123"));
    d.undo().redo();
    EXPECT_EQ(order(d.page(0)), QStringLiteral("2013"));

    // From 2013, the selected 0 and 1 go above 3 and keep their order between them, giving 2301.
    // Sending them to the back then gives 0123, and undoing that step restores 2301, the order
    // that is saved below.
    ASSERT_TRUE(d.run(QStringLiteral("bringToFront")));
    EXPECT_EQ(order(d.page(0)), QStringLiteral("2301"));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Bring Objects To Front"));
    ASSERT_TRUE(d.run(QStringLiteral("sendToBack")));
    EXPECT_EQ(order(d.page(0)), QStringLiteral("0123"));
    d.undo().undo();
    EXPECT_EQ(order(d.page(0)), QStringLiteral("2301"));

    // The written file keeps the order.
    const QString saved = path(QStringLiteral("stacked.pdf"));
    const auto data = d.canvas->document()->dataRepresentation();
    ASSERT_TRUE(data);
    ASSERT_TRUE(plat::testing::writeFile(saved, data.value()));
    const auto check = plat::testing::qpdfCheck(saved);
    EXPECT_TRUE(check.ran) << "qpdf did not run";
    EXPECT_TRUE(check.passed()) << check.report.toStdString();
    // The saved bytes are read into a second document, so the order is checked on what was written
    // and not on the pages in memory.
    const auto reread = plat::PDFDocument::fromData(data.value());
    ASSERT_TRUE(reread);
    EXPECT_EQ(order(reread->pageAtIndex(0)), QStringLiteral("2301"));
    // Reordered in place: the written /Annots lists the same objects.
    EXPECT_EQ(plat::testing::qpdfPageAnnots(saved).value(0), inFile("2301"));
    // This undoes the move to the front, leaving the first move in place. The file written
    // afterwards must list the same object numbers as the baseline in the order 2013, so neither
    // undoing nor writing again may create new annotation objects.
    d.undo().undo();
    EXPECT_EQ(order(d.page(0)), QStringLiteral("2013"));
    EXPECT_EQ(written(QStringLiteral("undone.pdf")), inFile("2013"));
}

TEST_F(ObjectCommandsTest, DrawingObjectsStackBelowAnnotations)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto a = rectangle(d, QRectF(10, 10, 10, 10));
    auto b = rectangle(d, QRectF(20, 20, 10, 10));
    auto square = std::make_shared<plat::PDFAnnotationSquare>(QRectF(100, 100, 40, 40));
    d.page(0)->addAnnotation(square);
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    // The top drawing object lies below the annotation: it can move up, but
    // only within the drawing objects, where it is already on top.
    d.canvas->selectObject({ nullptr, b }, false, true);
    // The candidates are worked out over the whole stack of the page, with the annotation above
    // the drawing objects, so b counts as movable here.
    ASSERT_EQ(d.canvas->selectedObjectsThatCanMoveForward().size(), 1);
    // The false replaces the selection, so b is no longer part of it and the undo name below is in
    // the singular.
    d.canvas->selectObject({ nullptr, a }, false, true);
    ASSERT_TRUE(d.run(QStringLiteral("bringForward")));
    EXPECT_EQ(d.page(0)->pageObjects()[1], a);
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Bring Object Forward"));
    // The object stays selected after the move, so the next command can act on it without another
    // selectObject call.
    ASSERT_TRUE(d.run(QStringLiteral("sendToBack")));
    EXPECT_EQ(d.page(0)->pageObjects()[0], a);
}

TEST_F(ObjectCommandsTest, ArrowKeysNudgeByOneScreenPixel)
{
    OpenDocument& d = open({ QStringLiteral("One") });
    auto a = rectangle(d, QRectF(100, 100, 50, 40));
    auto l = VRL_Line::create(d.page(0), QPointF(10, 10), QPointF(20, 30));
    d.page(0)->addShape(l);
    // At zoom 2 one screen pixel is half a page unit, so an arrow key moves by 0.5 and Shift with
    // an arrow by 2.5.
    d.canvas->setScaleFactor(2.0);
    d.canvas->setViewMode(VRLViewModeAnnotation, false);
    // Sends the key press straight to the canvas and then ends the event on the pump, so each key
    // is handled as an event of its own before the test goes on.
    const auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(d.canvas, &press);
        plat::EventPump::endEvent();
    };
    // Nothing selected: the arrows, Space and Shift-Space scroll the view
    // and change nothing.
    QScrollBar* bar = d.canvas->verticalScrollBar();
    // The range has to be longer than a page step. Otherwise one press of Space could run into the
    // end of the range, and the comparison with the arrow's step would prove little.
    ASSERT_GT(bar->maximum(), bar->pageStep()) << "the page is taller than the view";
    bar->setValue(bar->minimum());
    key(Qt::Key_Down);
    const int stepped = bar->value();
    EXPECT_GT(stepped, bar->minimum()) << "Down scrolls";
    key(Qt::Key_Up);
    EXPECT_EQ(bar->value(), bar->minimum()) << "Up scrolls back";
    key(Qt::Key_Space);
    EXPECT_GT(bar->value(), stepped) << "Space scrolls a screenful";
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), bar->minimum()) << "Shift-Space scrolls back";
    EXPECT_FALSE(d.undo().canUndo());
    EXPECT_EQ(a->bounds(), QRectF(100, 100, 50, 40));
    d.run(QStringLiteral("selectAll"));
    const int before = bar->value();
    // The key that scrolled the view before now moves the objects, because a selection exists. Up
    // adds to y, as page y grows upwards, and both ends of the line shift by the same 0.5.
    key(Qt::Key_Up);
    EXPECT_EQ(bar->value(), before) << "a selection is nudged, not the view scrolled";
    EXPECT_EQ(a->bounds(), QRectF(100, 100.5, 50, 40));
    EXPECT_EQ(l->startPoint(), QPointF(10, 10.5));
    EXPECT_EQ(l->endPoint(), QPointF(20, 30.5));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Nudge up"));
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(a->bounds(), QRectF(97.5, 100.5, 50, 40));
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Nudge left"));
    // Two key presses need two undos, so nudges in different directions are not merged into one
    // step.
    d.undo().undo();
    d.undo().undo();
    EXPECT_EQ(a->bounds(), QRectF(100, 100, 50, 40));
    // Delete removes the selection.
    key(Qt::Key_Delete);
    EXPECT_TRUE(d.page(0)->pageObjects().empty());
    // Escape in split mode goes back to text mode.
    d.canvas->setViewMode(VRLViewModeSplitPages, false);
    key(Qt::Key_Escape);
    EXPECT_EQ(d.canvas->viewMode(), VRLViewModeText);
}

} // namespace
