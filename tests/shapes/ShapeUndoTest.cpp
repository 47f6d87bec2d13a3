// Undoable changes of drawing objects on the undo manager of the document
// that owns their page, with the last-used styles they record.
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PolyLine.h"
#include "shapes/ShapeArchiving.h"
#include "shapes/ShapeKinds.h"
#include "shapes/ShapeSupport.h"
#include "shapes/TextBox.h"

#include "model/DocumentDelegate.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <gtest/gtest.h>

namespace {

// Checks that undoable changes to drawing objects land on the undo manager of the document owning
// their page, and can be taken back and repeated. A shape reaches that manager through its page,
// the document and the document's delegate, so the fixture links these before a test creates a
// shape. The tests then call undoable setters, count steps, undo and compare values. Side effects
// are watched through the shared last-used styles, a counter of redraw requests and notifications.
// The styles outlive a single setter call, so tests reset a style before proving that it was
// recorded.
class TestDelegate : public VRL_DocumentDelegate, public VRL_UndoHost, public VRL_CanvasHost
{
public:
    // The delegate is itself both hosts. The interface asks for a non-const pointer from a const
    // method, hence the cast here and in canvasHost().
    VRL_UndoHost* undoHost() const override { return const_cast<TestDelegate*>(this); }
    VRL_CanvasHost* canvasHost() const override { return const_cast<TestDelegate*>(this); }
    plat::UndoManager* undoManager() const override { return &manager; }
    bool hasPreviewCanvas() const override { return true; }
    double canvasScaleFactor() const override { return 2.0; }
    void setCanvasNeedsDisplay() override { ++redisplays; }
    // Mutable because undoManager() is const but hands out a pointer through which steps are
    // registered.
    mutable plat::UndoManager manager;
    // Counts the redraw requests that reach the canvas, so tests can tell one request from none.
    int redisplays = 0;
};

// A document with one Letter page whose delegate owns the undo manager.
struct Fixture : ::testing::Test
{
    void SetUp() override
    {
        // Without grouping by event every registered change is a step of its own. The undoCount()
        // checks and the undo calls that take back one change at a time rely on this.
        delegate.manager.setGroupsByEvent(false);
        doc = std::make_shared<VRL_PDFDocument>();
        doc->setDelegate(&delegate);
        doc->insertPage(VRL_PDFPage::create(), 0);
        page = doc->varnelPageAtIndex(0);
        ASSERT_TRUE(page);
        // The services are a shared instance. The fixture creates and owns one only if none exists
        // yet; otherwise app stays null and the existing instance, with its recorded styles, is
        // used.
        if (!VRL_AppServices::shared())
            app = std::make_unique<VRL_AppServices>();
    }
    // Unlinks the document before the members are destroyed, so that nothing happening while the
    // page and document go away reaches the delegate through it.
    void TearDown() override { doc->setDelegate(nullptr); }

    TestDelegate delegate;
    std::shared_ptr<VRL_PDFDocument> doc;
    std::shared_ptr<VRL_PDFPage> page;
    std::unique_ptr<VRL_AppServices> app;
    // Returns a reference into the shared services, so a test can also overwrite a style before
    // checking that a setter records it. It needs SetUp() to have run.
    VRL_LastUsedStyles& styles() { return VRL_AppServices::shared()->lastUsedStyles(); }
};

using ShapeUndo = Fixture;

} // namespace

TEST_F(ShapeUndo, SettersRegisterOnTheOwningDocument)
{
    auto s = VRL_Rectangle::create(page, QRectF(10, 10, 100, 50));
    page->addShape(s);
    EXPECT_EQ(s->undoManager(), &delegate.manager);

    s->undoableSetLineWidth(0); // unchanged: no step, but recorded and redrawn
    EXPECT_EQ(delegate.manager.undoCount(), 0);
    s->undoableSetLineWidth(3);
    EXPECT_EQ(styles().lineWidth, 3);
    EXPECT_EQ(delegate.manager.undoCount(), 1);

    // Cleared first, so the green found afterwards must have been written by the setter and cannot
    // be left over from earlier use.
    styles().fillColor = std::nullopt;
    s->undoableSetFillColor(Qt::green);
    EXPECT_EQ(styles().fillColor, QColor(Qt::green));
    delegate.manager.undo();
    EXPECT_EQ(s->fillColor(), QColor(Qt::white));
    EXPECT_EQ(styles().fillColor, QColor(Qt::green)); // undo records nothing
    delegate.manager.redo();
    EXPECT_EQ(s->fillColor(), QColor(Qt::green));
    // The first undo takes back the repeated fill colour, the second the line width of 3, which
    // returns to 0.
    delegate.manager.undo();
    delegate.manager.undo();
    EXPECT_EQ(s->lineWidth(), 0);
}

TEST_F(ShapeUndo, RotationIsNormalisedOnce)
{
    auto s = VRL_Rectangle::create(page, QRectF(10, 10, 100, 50));
    // One full turn at most is added or removed: -90 + 360 = 270 and 450 - 360 = 90, but -400 +
    // 360 stays at -40. Exactly 360 is stored as it is and not folded to 0, so the two count as
    // different values below.
    struct Case
    {
        double in, stored;
    } cases[] = { { -90, 270 }, { 450, 90 }, { 360, 360 }, { -400, -40 }, { -30, 330 }, { 370, 10 } };
    for (const Case& c : cases) {
        s->undoableSetRotation(c.in);
        EXPECT_EQ(s->rotation(), c.stored) << c.in;
    }
    s->undoableSetRotation(360);
    const int before = delegate.manager.undoCount();
    s->undoableSetRotation(0); // 0 on an object at 360 is a change
    EXPECT_EQ(delegate.manager.undoCount(), before + 1);
    delegate.manager.undo();
    EXPECT_EQ(s->rotation(), 360);
}

TEST_F(ShapeUndo, BoundsRefusalsAndRedrawArea)
{
    auto s = VRL_Rectangle::create(page, QRectF(10, 10, 100, 50));
    // A zero width, a negative height and bounds equal to the present ones all leave the undo
    // stack empty.
    s->undoableSetBounds(QRectF(0, 0, 0, 10));
    s->undoableSetBounds(QRectF(0, 0, 10, -1));
    s->undoableSetBounds(QRectF(10, 10, 100, 50));
    EXPECT_EQ(delegate.manager.undoCount(), 0);

    s->setLineWidth(4);
    QRectF rect;
    // Just the address of this variable is used, as the observer's identity.
    int token = 0;
    auto& nc = plat::NotificationCenter::defaultCenter();
    // The observer listens to this one shape and writes into a local variable by reference, so it
    // has to be removed before the test returns.
    const auto t = nc.addObserver(&token, shapes::kObjectNeedsRedisplaying, s.get(),
        [&](const plat::Notification& n) { rect = n.userInfo.value("rect").toRectF(); });
    // A null rectangle leaves it to the shape to work out the area to redraw.
    s->propagateChangesWithRect(QRectF());
    // The left and bottom edges move from 10 to 4.5, and the size grows by 5.5 on both sides: 100
    // + 11 = 111 and 50 + 11 = 61.
    EXPECT_EQ(rect, QRectF(10 - 5.5, 10 - 5.5, 111, 61)); // 2 + 7 / 2 on every side
    s->setCalloutEnd(QPointF(1, 1)); // set end: the media box
    s->propagateChangesWithRect(QRectF());
    EXPECT_EQ(rect, QRectF(0, 0, 612, 792));
    nc.removeObserver(t);

    // Taken just before the change, because earlier calls may have asked for redraws too; the
    // change of bounds must add exactly one.
    const int redisplays = delegate.redisplays;
    s->undoableSetBounds(QRectF(20, 20, 50, 50));
    EXPECT_EQ(delegate.redisplays, redisplays + 1);
    delegate.manager.undo();
    EXPECT_EQ(s->bounds(), QRectF(10, 10, 100, 50));
}

TEST_F(ShapeUndo, CalloutAndCentring)
{
    auto s = VRL_Rectangle::create(page, QRectF(100, 100, 50, 20));
    s->undoableSetHasCallout(true);
    EXPECT_TRUE(styles().hasCallout);
    // The callout starts at the middle of the bottom edge, x = 100 + 50 / 2 = 125 and y = 100. It
    // ends 30 points below at y 70, with the knee halfway between at 85.
    EXPECT_EQ(s->calloutStart(), QPointF(125, 100));
    EXPECT_EQ(s->calloutEnd(), QPointF(125, 70));
    EXPECT_EQ(s->calloutKnee(), QPointF(125, 85));
    s->undoableSetHasCalloutKnee(true);
    // The knee at (125, 85) lies straight below the shape, as the end does, so aiming at it leaves
    // the start where it was.
    EXPECT_EQ(s->calloutStart(), QPointF(125, 100));
    s->undoableSetCalloutKnee(QPointF(300, 110));
    // The knee is now to the right of the shape, so the start moves to the middle of the right
    // edge: x = 100 + 50 and y = 100 + 20 / 2.
    EXPECT_EQ(s->calloutStart(), QPointF(150, 110)); // aimed at the knee
    s->undoableSetHasCalloutKnee(false);
    EXPECT_EQ(s->calloutStart(), QPointF(125, 100)); // aimed at the end again
    // Four steps were registered: callout on, knee on, knee moved, knee off. This undo brings the
    // knee back, and the three after it remove the move, the knee and the callout.
    delegate.manager.undo();
    EXPECT_TRUE(s->hasCalloutKnee());
    delegate.manager.undo();
    delegate.manager.undo();
    delegate.manager.undo();
    EXPECT_FALSE(s->hasCallout());

    // Centring on a media box that does not start at the origin.
    page->setBoundsForBox(QRectF(100, 200, 612, 792), plat::PDFDisplayBox::Media);
    auto c = VRL_Rectangle::create(page, QRectF(0, 0, 100, 50));
    c->undoableCenterOnPage();
    // The middle of the media box is (100 + 306, 200 + 396) = (406, 596). Half the object's size,
    // 50 and 25, is taken off to get its origin.
    EXPECT_EQ(c->bounds(), QRectF(356, 571, 100, 50));
    c->undoableCenterOnPageHorizontally();
    EXPECT_EQ(c->bounds().x(), 356);
}

// Users set from 3 sides to the bound; anything else is refused without an
// undo step, and no setter stores a count above the bound.
TEST_F(ShapeUndo, PolygonSideCountIsBoundedWhereItIsSet)
{
    auto poly = VRL_Polygon::create(page, QRectF(0, 0, 100, 100), 5);
    struct Case
    {
        quint64 sides;
        bool accepted;
    };
    // The accepted range includes both ends, 3 and 1000, and the cases test the value just outside
    // either end as well as far away ones.
    const Case cases[] = { { 0, false }, { 2, false }, { 3, true }, { 1000, true }, { 1001, false },
        { 4000000000ULL, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        // Accepted cases register steps, so the stack may already be filled when a refused one
        // comes. The check is therefore that a refusal leaves canUndo() as it was, not that it is
        // false.
        const bool couldUndo = delegate.manager.canUndo();
        const quint64 before = poly->numberOfSides();
        EXPECT_EQ(poly->setScriptingNumberOfPolygonSides(c.sides), c.accepted);
        // The text describing a problem is empty exactly for the counts that the setter accepts,
        // so both must apply the same bounds.
        EXPECT_EQ(VRL_Polygon::numberOfSidesProblem(c.sides).isEmpty(), c.accepted);
        EXPECT_EQ(poly->numberOfSides(), c.accepted ? c.sides : before);
        if (!c.accepted) {
            EXPECT_EQ(delegate.manager.canUndo(), couldUndo);
        }
    }
    // The plain and the undoable setter do not refuse a count that is too high but lower it to the
    // maximum. The recorded style gets the lowered count too, not the 20000000 asked for.
    poly->setNumberOfSides(4000000000ULL);
    EXPECT_EQ(poly->numberOfSides(), VRL_Polygon::kMaximumNumberOfSides);
    poly->undoableSetNumberOfPolygonSides(20000000);
    EXPECT_EQ(poly->numberOfSides(), VRL_Polygon::kMaximumNumberOfSides);
    EXPECT_EQ(styles().numberOfPolygonSides, VRL_Polygon::kMaximumNumberOfSides);
}

TEST_F(ShapeUndo, KindsUndo)
{
    auto poly = VRL_Polygon::create(page, QRectF(0, 0, 100, 100), 3);
    styles().numberOfPolygonSides = 0;
    poly->undoableSetNumberOfPolygonSides(7);
    EXPECT_EQ(styles().numberOfPolygonSides, 7u);
    styles().numberOfPolygonSides = 0;
    delegate.manager.undo();
    EXPECT_EQ(poly->numberOfSides(), 3u);
    EXPECT_EQ(styles().numberOfPolygonSides, 0u); // undo records nothing
    // Unlike undo, repeating the step records the style again, so the 0 set above is replaced by
    // 7.
    delegate.manager.redo();
    EXPECT_EQ(styles().numberOfPolygonSides, 7u);

    auto line = VRL_Line::create(page, QPointF(0, 0), QPointF(10, 0));
    line->undoableSetStartShapeType(0); // same value: registered anyway
    line->undoableSetStartShapeType(5);
    delegate.manager.undo();
    EXPECT_EQ(line->startShapeType(), 0u);
    line->undoableSetRotation(90);
    // The line turns about its start point and clockwise with y pointing up, which takes the end
    // from (10, 0) to (0, -10). The comparison allows a tiny error because the turn is computed in
    // floating point.
    EXPECT_NEAR(line->endPoint().y(), -10, 1e-9);
    delegate.manager.undo();
    EXPECT_NEAR(line->endPoint().x(), 10, 1e-9);

    auto pl = VRL_PolyLine::create(page, QPointF(0, 0));
    pl->addPoint(QPointF(10, 10));
    // The point before this was added without an undo step. The two undos below take back the move
    // and this third point, leaving two points with the first at its old place.
    pl->undoableAddPoint(QPointF(20, 0));
    pl->undoableMovePointAtIndex(0, QPointF(5, 5));
    EXPECT_EQ(pl->pointAtIndex(0), QPointF(5, 5));
    delegate.manager.undo();
    delegate.manager.undo();
    EXPECT_EQ(pl->numberOfPoints(), 2);
    EXPECT_EQ(pl->pointAtIndex(0), QPointF(0, 0));
    pl->undoableSetRotation(-30);
    EXPECT_EQ(pl->rotation(), 330);
}

TEST_F(ShapeUndo, ObjectGoneTakesItsStepsAlong)
{
    delegate.manager.setGroupsByEvent(false);
    {
        // The shape is not added to the page, so this pointer is its owner and the shape is
        // destroyed at the closing brace. That works only because the registered step does not
        // keep it alive.
        auto s = VRL_Rectangle::create(page, QRectF(10, 10, 100, 50));
        s->undoableSetLineWidth(5);
        EXPECT_EQ(delegate.manager.undoCount(), 1);
    }
    EXPECT_EQ(delegate.manager.undoCount(), 0); // no step calls into a freed object
}

TEST_F(ShapeUndo, PageRecordsDecodeDrawingObjects)
{
    VRL_registerShapeClasses();
    EXPECT_TRUE(VRL_PageObject::isArchivedClassRegistered(QStringLiteral("VRL_Polygon")));
    EXPECT_TRUE(VRL_PageObject::isArchivedClassRegistered(QStringLiteral("VRL_TextBox")));
    auto poly = VRL_Polygon::create(page, QRectF(0, 0, 100, 100), 6);
    page->addShape(poly);
    auto copy = page->copy();
    ASSERT_EQ(copy->pageObjects().size(), 1);
    // The cast shows that the copy kept its class and did not come back as some other page object;
    // its page must be the copied page, not the original.
    auto copied = std::dynamic_pointer_cast<VRL_Polygon>(copy->pageObjects().first());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->numberOfSides(), 6u);
    EXPECT_EQ(copied->page(), copy);
}

// Taking a page's drawing (for the canvas, a thumbnail or a page image)
// copies its objects: the copies announce nothing, or every drawing would
// ask for the next one.
TEST_F(ShapeUndo, DrawingCopiesOfEveryKindAnnounceNothing)
{
    QPainterPath stroke;
    stroke.moveTo(0, 0);
    stroke.lineTo(20, 30);
    auto line = VRL_Line::create(page, QPointF(10, 10), QPointF(80, 60));
    auto polyLine = VRL_PolyLine::create(page, QPointF(5, 5));
    auto group = VRL_ObjectGroup::create(page, QRectF(300, 300, 50, 50));
    // The group gets a member, so that drawing copies of nested objects are covered as well.
    group->addObject(VRL_Polygon::create(page, QRectF(300, 300, 20, 20), 7));
    // The polygon must stay at index 2, because it is fetched from there again for the last check.
    const std::vector<std::shared_ptr<VRL_PageObject>> objects = { VRL_Rectangle::create(
                                                                       page, QRectF(10, 10, 50, 40)),
        VRL_Oval::create(page, QRectF(60, 10, 50, 40)), VRL_Polygon::create(page, QRectF(120, 10, 50, 40), 5),
        VRL_FreehandSketch::create(page, QRectF(180, 10, 20, 30), stroke), line, polyLine,
        VRL_TextBox::create(page, QRectF(10, 100, 200, 40), QStringLiteral("Text")), group };
    for (const auto& object : objects)
        page->addShape(object);
    auto& nc = plat::NotificationCenter::defaultCenter();
    int token = 0;
    int announced = 0;
    // Registered after the shapes were added, so announcements from building the page are not
    // counted. A null sender means notifications from any object, which includes copies the test
    // has no pointer to.
    const auto redisplay = nc.addObserver(
        &token, shapes::kObjectNeedsRedisplaying, nullptr, [&](const plat::Notification&) { ++announced; });
    const auto attributes = nc.addObserver(
        &token, shapes::kObjectAttributesChanged, nullptr, [&](const plat::Notification&) { ++announced; });
    delegate.redisplays = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(page->captureDrawingState(false));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(delegate.redisplays, 0);
    // A change of an object itself is still announced.
    auto polygon = std::dynamic_pointer_cast<VRL_Polygon>(objects[2]);
    // Shows that the observers do work, so the zero counted above means silence and not a missed
    // notification.
    polygon->setNumberOfSides(6);
    EXPECT_GT(announced, 0);
    // The notification centre is shared and the observers refer to a local counter, so both must
    // go before the test ends.
    nc.removeObserver(redisplay);
    nc.removeObserver(attributes);
}
