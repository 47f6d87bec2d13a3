// Geometry, outlines, handles and hit tests of the drawing objects.
#include "shapes/Line.h"
#include "shapes/ObjectGroup.h"
#include "shapes/PolyLine.h"
#include "shapes/Shape.h"
#include "shapes/ShapeKinds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Absorbs the rounding left by sines and cosines in turned geometry.
constexpr double kEps = 1e-6;

// Also takes path elements, since QPainterPath::Element converts to QPointF. The checks do not
// stop the test, and the trailing letter tells which axis failed, because the reported position is
// in this helper.
void expectPoint(const QPointF& actual, double x, double y, double eps = kEps)
{
    EXPECT_NEAR(actual.x(), x, eps) << "x";
    EXPECT_NEAR(actual.y(), y, eps) << "y";
}

// Compares the four stored numbers as they are, without normalising. That matters for lines, whose
// bounds do not hold a size in the last two.
void expectRect(const QRectF& actual, double x, double y, double w, double h, double eps = kEps)
{
    EXPECT_NEAR(actual.x(), x, eps);
    EXPECT_NEAR(actual.y(), y, eps);
    EXPECT_NEAR(actual.width(), w, eps);
    EXPECT_NEAR(actual.height(), h, eps);
}

// The path is stroked to a thin band and the point is looked up in that band. A point inside a
// closed shape but away from its outline therefore fails, which a plain contains() on the path
// would not show.
bool pathPassesThrough(const QPainterPath& path, const QPointF& p, double tolerance = 0.05)
{
    // The outline passes within tolerance of p.
    QPainterPathStroker stroker;
    // The stroke spreads to both sides of the path, so the width is twice the tolerance: 0.05
    // gives a band 0.1 wide.
    stroker.setWidth(2 * tolerance);
    return stroker.createStroke(path).contains(p);
}

} // namespace

TEST(ShapeGeometry, NewObjectDefaults)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(10, 20, 30, 40));
    EXPECT_EQ(s->strokeStyle(), 1u);
    EXPECT_EQ(s->lineWidth(), 0);
    EXPECT_EQ(s->opacity(), 1.0);
    EXPECT_EQ(s->strokeColor(), QColor(Qt::black));
    EXPECT_EQ(s->fillColor(), QColor(Qt::white));
    EXPECT_FALSE(s->drawsFill());
    EXPECT_TRUE(s->linkStrokePatternToLineWidth());
    EXPECT_TRUE(s->dashPattern().isEmpty());
    EXPECT_EQ(s->rotation(), 0);
    EXPECT_EQ(s->originalSize(), QSizeF(30, 40));
    // Created without a rectangle, a shape starts with 10 x 10 bounds at the origin.
    auto plain = VRL_Shape::create();
    expectRect(plain->bounds(), 0, 0, 10, 10);
}

TEST(ShapeGeometry, SetBoundsMovesSetCalloutOnly)
{
    // The callout start decides whether a callout moves with the bounds. While it is unset, an end
    // point that was already placed stays where it is.
    auto s = VRL_Rectangle::create(nullptr, QRectF(0, 0, 10, 10));
    s->setCalloutEnd(QPointF(50, 50));
    s->setBounds(QRectF(5, 5, 10, 10));
    expectPoint(s->calloutEnd(), 50, 50); // start unset: nothing moves

    s->setCalloutStart(QPointF(5, 5));
    // The origin moves from (5, 5) to (8, 9), and the same step of (3, 4) is added to all three
    // callout points. The unset knee counts as (0, 0) and so ends at (3, 4).
    s->setBounds(QRectF(8, 9, 10, 10));
    expectPoint(s->calloutStart(), 8, 9);
    expectPoint(s->calloutEnd(), 53, 54);
    expectPoint(s->calloutKnee(), 3, 4); // moved although unset
    s->setBounds(QRectF(8, 9, 40, 40)); // a change of size alone moves nothing
    expectPoint(s->calloutEnd(), 53, 54);
}

TEST(ShapeGeometry, RotationTurnsDrawnPathClockwise)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(0, 0, 100, 50));
    // The turn is applied about the centre when the path is drawn; bounds() keeps the unturned
    // rectangle, and rotatedBounds() gives the box around the turned one.
    s->setRotation(90);
    // Clockwise by 90 about (50, 25): the bottom-left corner goes to the top left.
    expectRect(s->bounds(), 0, 0, 100, 50);
    expectRect(s->rotatedBounds(), 25, -25, 50, 100);
    expectRect(s->drawnPath().boundingRect(), 25, -25, 50, 100);
    // The corner lies (-50, -25) from the centre. With y up, a clockwise quarter turn maps (x, y)
    // to (y, -x), giving (-25, 50) and so the point (25, 75).
    const QPointF bl = s->currentTransform().map(QPointF(0, 0));
    expectPoint(bl, 25, 75);

    s->setRotation(30);
    const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    // Box around a turned rectangle: the width takes the cosine share of the width and the sine
    // share of the height. At 30 degrees that is 86.6 + 25 = 111.6 wide and 50 + 43.3 = 93.3 high,
    // still centred on (50, 25).
    const double w = 100 * c + 50 * sn, h = 100 * sn + 50 * c;
    expectRect(s->rotatedBounds(), 50 - w / 2, 25 - h / 2, w, h);
}

TEST(ShapeGeometry, ResizeModeKeepsTurnedOutlineInPlace)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(0, 0, 100, 50));
    s->setRotation(90);
    // Taken before the bounds change, because the transform turns about the centre of the current
    // bounds and that centre is about to move.
    const QTransform old = s->currentTransform();
    QPainterPath dragged;
    dragged.addRect(QRectF(0, 0, 100, 80));
    // Turned about the old centre (50, 25), the 100 x 80 rectangle covers x from 25 to 105 and y
    // from -25 to 75, with its centre at (65, 25).
    const QRectF turned = old.map(dragged).boundingRect();
    // Resize mode must be on before setBounds() and holds for that one call. Stored as given, the
    // rectangle would turn about its own centre (50, 40) and the drawn outline would jump 15
    // points left and 15 up. The bounds are therefore shifted to centre on (65, 25), with the size
    // kept.
    s->setResize(true);
    s->setBounds(QRectF(0, 0, 100, 80)); // laid out in the old turned frame
    EXPECT_FALSE(s->resize());
    // The stored bounds are centred on the turned outline's centre.
    EXPECT_NEAR(s->centerPoint().x(), turned.center().x(), kEps);
    EXPECT_NEAR(s->centerPoint().y(), turned.center().y(), kEps);
    expectRect(s->drawnPath().boundingRect(), turned.x(), turned.y(), turned.width(), turned.height());
    EXPECT_NEAR(s->bounds().width(), 100, kEps);
    EXPECT_NEAR(s->bounds().height(), 80, kEps);
}

TEST(ShapeGeometry, SelectionThumbs)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(0, 0, 100, 50));
    QList<QRectF> t = s->selectionThumbsForScaleFactor(2);
    // Fatal, unlike the checks below, because the loop indexes the list.
    ASSERT_EQ(t.size(), 8);
    // The order is part of the contract: the corners counterclockwise from the bottom left, then
    // the middles of the top, right, bottom and left edges.
    const QPointF centres[]
        = { { 0, 0 }, { 100, 0 }, { 100, 50 }, { 0, 50 }, { 50, 50 }, { 100, 25 }, { 50, 0 }, { 0, 25 } };
    for (int i = 0; i < 8; ++i) {
        expectPoint(t[i].center(), centres[i].x(), centres[i].y());
        // Thumbs shrink as the scale factor grows, so they keep their size on screen: at factor 2
        // they measure 3.5 points.
        EXPECT_NEAR(t[i].width(), 3.5, kEps);
    }
    // The callout adds one thumb and its knee another, behind the eight of the rectangle, whose
    // indexes stay the same.
    s->setHasCallout(true);
    s->setupCallout();
    EXPECT_EQ(s->selectionThumbsForScaleFactor(1).size(), 9);
    s->setHasCalloutKnee(true);
    EXPECT_EQ(s->selectionThumbsForScaleFactor(1).size(), 10);
    s->setRotation(90);
    t = s->selectionThumbsForScaleFactor(1);
    expectPoint(t[0].center(), 25, 75); // turned corner
}

TEST(ShapeGeometry, Callout)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(100, 100, 50, 20));
    // The default callout starts at the middle of the bottom edge and ends 30 points below it,
    // with the knee half way at y = 85.
    s->setupCallout();
    expectPoint(s->calloutStart(), 125, 100);
    expectPoint(s->calloutEnd(), 125, 70);
    expectPoint(s->calloutKnee(), 125, 85);

    // For the targets outside or on the border, the start is the target clamped to the bounds, x
    // to 100..150 and y to 100..120: (500, 110) becomes (150, 110). A target inside leaves the
    // start alone.
    struct Case
    {
        QPointF target;
        QPointF start;
    } cases[] = {
        { { 120, 110 }, { 125, 100 } }, // inside: unchanged
        { { 0, 0 }, { 100, 100 } }, // below left: bottom-left corner
        { { 125, 500 }, { 125, 120 } }, // straight above: foot on the top edge
        { { 500, 110 }, { 150, 110 } }, // right only
        { { 150, 110 }, { 150, 110 } }, // on the border: itself
    };
    for (const Case& c : cases) {
        // Reset for each case, so that the inside case really shows an unchanged start and not the
        // result of another case.
        s->setCalloutStart(QPointF(125, 100));
        s->adjustCalloutStartToPoint(c.target);
        expectPoint(s->calloutStart(), c.start.x(), c.start.y());
    }
}

TEST(ShapeGeometry, HitTestTouchesOutlineOnly)
{
    auto s = VRL_Rectangle::create(nullptr, QRectF(0, 0, 100, 100));
    // The fill is on to show that it plays no part: a rectangle lying wholly inside the shape
    // misses. One crossing the left edge at x = 0 hits, and so does one that encloses the whole
    // outline.
    s->setDrawsFill(true);
    EXPECT_FALSE(s->hasPointInRect(QRectF(40, 40, 5, 5)));
    EXPECT_TRUE(s->hasPointInRect(QRectF(-2, 40, 5, 5)));
    EXPECT_TRUE(s->hasPointInRect(QRectF(-10, -10, 200, 200)));
    EXPECT_FALSE(s->hasPointInRect(QRectF(200, 200, 5, 5)));
}

TEST(ShapeKinds, OvalAndRoundedRectangle)
{
    auto o = VRL_Oval::create(nullptr, QRectF(0, 0, 100, 50));
    for (const QPointF& p : { QPointF(100, 25), QPointF(50, 50), QPointF(0, 25), QPointF(50, 0) })
        EXPECT_TRUE(pathPassesThrough(o->path(), p)) << p.x() << "," << p.y();
    // The angle is passed in directly, without setRotation(). The 100 x 50 oval turns about (50,
    // 25), so its outermost points move to x = 25 and 75 and y = -25 and 75.
    const QPainterPath upright = o->pathForRotation(90);
    for (const QPointF& p : { QPointF(50, 75), QPointF(50, -25), QPointF(75, 25), QPointF(25, 25) })
        EXPECT_TRUE(pathPassesThrough(upright, p)) << p.x() << "," << p.y();

    auto r = VRL_Rectangle::create(nullptr, QRectF(0, 0, 100, 50));
    EXPECT_TRUE(pathPassesThrough(r->path(), QPointF(0, 0)));
    // The radii make the corner a quarter ellipse: the straight edges begin at (10, 0) and (0, 5),
    // and the sharp corner is gone. At x = 5 the curve already stands about 0.67 above the bottom
    // edge, beyond the tolerance of 0.2.
    r->setHorizontalCornerRadius(10);
    r->setVerticalCornerRadius(5);
    const QPainterPath rounded = r->path();
    EXPECT_FALSE(pathPassesThrough(rounded, QPointF(0, 0), 0.5));
    EXPECT_TRUE(pathPassesThrough(rounded, QPointF(10, 0)));
    EXPECT_TRUE(pathPassesThrough(rounded, QPointF(0, 5)));
    EXPECT_FALSE(pathPassesThrough(rounded, QPointF(5, 0), 0.2));
}

TEST(ShapeKinds, PolygonVertices)
{
    auto tri = VRL_Polygon::create(nullptr, QRectF(0, 0, 100, 100), 3);
    const QPainterPath p = tri->path();
    ASSERT_GE(p.elementCount(), 3);
    // The vertices lie on the circle of radius 50 about (50, 50), starting at the right and going
    // counterclockwise. The second one is at 120 degrees: x = 50 - 25 and y = 50 + 43.3.
    expectPoint(p.elementAt(0), 100, 50);
    expectPoint(p.elementAt(1), 25, 50 + 25 * std::sqrt(3.0));
    expectPoint(p.elementAt(2), 25, 50 - 25 * std::sqrt(3.0));

    // Starting at the right puts the four vertices on the middles of the box edges, so the square
    // stands on a corner.
    auto square = VRL_Polygon::create(nullptr, QRectF(0, 0, 100, 100), 4);
    for (const QPointF& v : { QPointF(100, 50), QPointF(50, 100), QPointF(0, 50), QPointF(50, 0) })
        EXPECT_TRUE(pathPassesThrough(square->path(), v));

    // A new side count keeps the turn.
    square->setRotation(45);
    square->setNumberOfSides(6);
    EXPECT_EQ(square->numberOfSides(), 6u);
    // The new path is built from the unturned first vertex (100, 50) and then turned by 45 degrees
    // about (50, 50), which gives about (85.36, 14.64). If the change of sides lost the turn, the
    // vertex would be back at (100, 50).
    const QPointF first = square->drawnPath().elementAt(0);
    const QPointF expected = square->currentTransform().map(QPointF(100, 50));
    expectPoint(first, expected.x(), expected.y());
    // Degenerate counts still give paths.
    for (quint64 n : { 0u, 1u, 2u })
        EXPECT_GE(VRL_Polygon::create(nullptr, QRectF(0, 0, 10, 10), n)->path().elementCount(), 1);
}

TEST(ShapeKinds, FreehandSketchStretchesToBounds)
{
    QPainterPath stroke;
    stroke.moveTo(100, 200);
    stroke.lineTo(150, 240);
    // The bounds match the box of the stroke, so the fitted path comes out unchanged.
    auto s = VRL_FreehandSketch::create(nullptr, QRectF(100, 200, 50, 40), stroke);
    QPainterPath drawn = s->fittedPath();
    expectPoint(drawn.elementAt(0), 100, 200);
    expectPoint(drawn.elementAt(1), 150, 240);

    // The stroke's own box is 50 x 40, so x is stretched by 2 and y by 0.5 from the corner (100,
    // 200): the end (150, 240) moves to (200, 220).
    s->setBounds(QRectF(100, 200, 100, 20));
    drawn = s->fittedPath();
    expectPoint(drawn.elementAt(1), 200, 220);

    // The open stroke has two elements, a move and a line; closing it adds the way back to the
    // start.
    s->setClosesPath(true);
    EXPECT_GT(s->fittedPath().elementCount(), 2);

    // A straight horizontal stroke has no height to stretch: no division by zero.
    QPainterPath flat;
    flat.moveTo(0, 10);
    flat.lineTo(30, 10);
    auto f = VRL_FreehandSketch::create(nullptr, QRectF(0, 10, 30, 0), flat);
    // The width doubles from 30 to 60 as usual. The height has no extent to scale from, so y stays
    // at 10 although the new bounds are 5 high.
    f->setBounds(QRectF(0, 10, 60, 5));
    drawn = f->fittedPath();
    EXPECT_TRUE(std::isfinite(drawn.elementAt(1).y));
    expectPoint(drawn.elementAt(1), 60, 10);
}

TEST(Line, AnglesAndRotation)
{
    // angle() runs counterclockwise and rotation() clockwise, so here the two add up to 360. A
    // line pointing right has the angle 360, not 0, and the rotation 0.
    struct Case
    {
        QPointF end;
        double angle;
        double rotation;
    } cases[] = {
        { { 10, 0 }, 360, 0 },
        { { 0, 10 }, 90, 270 },
        { { -10, 0 }, 180, 180 },
        { { 0, -10 }, 270, 90 },
    };
    for (const Case& c : cases) {
        auto l = VRL_Line::create(nullptr, QPointF(0, 0), c.end);
        EXPECT_NEAR(l->angle(), c.angle, 1e-9);
        EXPECT_NEAR(l->rotation(), c.rotation, 1e-9);
    }
    auto l = VRL_Line::create(nullptr, QPointF(5, 5), QPointF(15, 5));
    // The start point is the pivot and the length of 10 is kept: a clockwise quarter turn makes
    // the line point straight down, from (5, 5) to (5, -5).
    l->setRotation(90);
    expectPoint(l->endPoint(), 5, -5);
    EXPECT_NEAR(l->rotation(), 90, 1e-9);

    // No length, no direction: nothing divides by zero.
    auto dot = VRL_Line::create(nullptr, QPointF(3, 3), QPointF(3, 3));
    EXPECT_TRUE(std::isfinite(dot->angle()));
    dot->setRotation(45);
    expectPoint(dot->endPoint(), 3, 3);
    EXPECT_EQ(dot->hitTestPoint(QPointF(30, 30), 1), VRL_LineHitCode::Miss);
}

TEST(Line, DerivedGeometry)
{
    auto l = VRL_Line::create(nullptr, QPointF(10, 20), QPointF(4, 2));
    EXPECT_EQ(l->width(), 6);
    EXPECT_EQ(l->height(), 18);
    expectPoint(l->bottomLeft(), 4, 2);
    expectPoint(l->topRight(), 10, 20);
    // The bounds of a line are not a rectangle: x and y hold the start point, width and height
    // hold the end point. Code that needs the covered area has to use bottomLeft() and topRight()
    // or the two points.
    expectRect(l->bounds(), 10, 20, 4, 2);
    EXPECT_EQ(l->deltaX(), 6);
    EXPECT_EQ(l->deltaY(), 18);
    EXPECT_EQ(l->originalSize(), QSizeF(6, 18));
}

TEST(Line, Decorations)
{
    auto l = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(100, 0));
    l->setStartShapeType(1);
    QPainterPath head = l->pathForStartShape();
    // Element 0 is the tip on the line's end point; the next two are the back corners, 8 along the
    // line and 4 to each side. The join point is where the body of the line begins, so that it
    // does not run through the head.
    expectPoint(head.elementAt(1), 8, 4);
    expectPoint(head.elementAt(2), 8, -4);
    expectPoint(l->pointForStartShapeJoin(), 8, 0);
    l->setStartShapeScale(2);
    head = l->pathForStartShape();
    expectPoint(head.elementAt(1), 16, 8);
    expectPoint(l->pointForStartShapeJoin(), 16, 0);

    // Distances from the start point to the body at scale 1. For types 3 and 5 the line width is
    // part of the sum: 8 + 2 = 10 and 5.75 + 1 = 6.75. An unknown type such as 99 gets the
    // distance 8.
    struct Join
    {
        quint64 type;
        double lineWidth;
        double distance;
    } joins[] = {
        { 4, 0, 5.75 },
        { 7, 0, 0 },
        { 2, 0, 16 },
        { 3, 2, 10 },
        { 5, 1, 6.75 },
        { 10, 0, 8 },
        { 99, 0, 8 },
    };
    for (const Join& j : joins) {
        auto d = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(100, 0));
        d->setLineWidth(j.lineWidth);
        d->setStartShapeType(j.type);
        expectPoint(d->pointForStartShapeJoin(), j.distance, 0);
    }
    // Bar and arrow: the arrow's tip stands w from the bar (w = 1 at width 0).
    for (double width : { 0.0, 2.0 }) {
        auto d = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(100, 0));
        d->setLineWidth(width);
        d->setStartShapeType(3);
        const QPainterPath p = d->pathForStartShape();
        EXPECT_NEAR(p.elementAt(2).x, width == 0 ? 1 : width, kEps);
    }
    // The end decoration is the mirror image.
    l->setEndShapeType(1);
    head = l->pathForEndShape();
    expectPoint(head.elementAt(0), 100, 0);
    expectPoint(head.elementAt(1), 92, 4);
    expectPoint(head.elementAt(2), 92, -4);
    // Turned with the line.
    auto up = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(0, 100));
    up->setStartShapeType(1);
    // The corner (8, 4) of a level line is turned with the direction of the line, here a quarter
    // turn counterclockwise, and becomes (-4, 8).
    expectPoint(up->pathForStartShape().elementAt(1), -4, 8);
    EXPECT_TRUE(VRL_Line::create(nullptr, QPointF(0, 0), QPointF(1, 0))->pathForStartShape().isEmpty());
}

TEST(Line, HitTesting)
{
    auto l = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(100, 0));
    l->setLineWidth(1);
    EXPECT_EQ(l->hitTestPoint(QPointF(50, 3), 1), VRL_LineHitCode::OnLine); // padding 4
    // A thicker line has the smaller reach here: thin lines get the fixed padding, while at width
    // 6 half the width counts, and a distance of exactly 3 is already outside.
    l->setLineWidth(6);
    EXPECT_EQ(l->hitTestPoint(QPointF(50, 3), 1), VRL_LineHitCode::Miss); // tolerance 3, strict
    EXPECT_EQ(l->hitTestPoint(QPointF(50, 2.9), 1), VRL_LineHitCode::OnLine);
    // The end handles are tested before the body, so a point on an end is reported as that handle
    // although it also lies on the line.
    EXPECT_EQ(l->hitTestPoint(QPointF(0, 0), 1), VRL_LineHitCode::StartHandle);
    EXPECT_EQ(l->hitTestPoint(QPointF(100, 0), 1), VRL_LineHitCode::EndHandle);
    EXPECT_EQ(l->hitTestPoint(QPointF(104, 0), 1), VRL_LineHitCode::Miss); // beyond the end
    auto shortLine = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(2, 0));
    // The point is equally far from both ends; the start handle wins.
    EXPECT_EQ(shortLine->hitTestPoint(QPointF(1, 0), 1), VRL_LineHitCode::StartHandle);

    auto diag = VRL_Line::create(nullptr, QPointF(0, 0), QPointF(100, 100));
    EXPECT_TRUE(diag->intersectsRect(QRectF(40, 40, 20, 20))); // only the middle
    EXPECT_TRUE(diag->intersectsRect(QRectF(-5, -5, 10, 10))); // an end point
    // The rectangle lies inside the box around the diagonal but off the line itself, so comparing
    // boxes would not be enough.
    EXPECT_FALSE(diag->intersectsRect(QRectF(60, 10, 20, 20))); // beside
    EXPECT_EQ(VRL_Line::pointOnSameSideOfLine(QPointF(0, 1), QRectF(0, 0, 10, 0), QPointF(5, 2)), 1);
    EXPECT_EQ(VRL_Line::pointOnSameSideOfLine(QPointF(0, 1), QRectF(0, 0, 10, 0), QPointF(5, -2)), -1);
    // In these two cases both points lie on the line itself. The result is 0 when the first one is
    // between the ends, and 1 when both lie beyond the same end.
    EXPECT_EQ(VRL_Line::pointOnSameSideOfLine(QPointF(5, 0), QRectF(0, 0, 10, 0), QPointF(20, 0)), 0);
    EXPECT_EQ(VRL_Line::pointOnSameSideOfLine(QPointF(20, 0), QRectF(0, 0, 10, 0), QPointF(30, 0)), 1);
}

TEST(PolyLine, BoundsContainTheVertices)
{
    // The lower left is rounded down and the upper right rounded up, so the vertices stay inside:
    // x from 10.7 to 30.9 becomes 10 to 31, which is 21 wide. Rounding down matters below zero,
    // where cutting off the fraction of -3.5 would give -3 and leave the vertex outside.
    struct Case
    {
        QList<QPointF> points;
        QRectF bounds;
    } cases[] = {
        { { { 10.7, 20.2 }, { 30.9, 5.5 } }, { 10, 5, 21, 16 } },
        { { { -3.5, 2 }, { 4, 6 } }, { -4, 2, 8, 4 } },
        { { { 1, 1 }, { 5, 9 } }, { 1, 1, 4, 8 } },
    };
    for (const Case& c : cases) {
        auto p = VRL_PolyLine::create(nullptr, c.points[0]);
        // Starts at 1 because create() has already placed the first vertex.
        for (int i = 1; i < c.points.size(); ++i)
            p->addPoint(c.points[i]);
        expectRect(p->bounds(), c.bounds.x(), c.bounds.y(), c.bounds.width(), c.bounds.height());
        for (const QPointF& v : c.points)
            EXPECT_TRUE(p->bounds().contains(v));
    }
    auto p = VRL_PolyLine::create(nullptr, QPointF(3, 4));
    p->removePointAtIndex(0);
    EXPECT_TRUE(p->bounds().isNull()); // no vertices: empty bounds
    EXPECT_EQ(p->numberOfPoints(), 0);
}

TEST(PolyLine, SetBoundsMovesOrMaps)
{
    auto p = VRL_PolyLine::create(nullptr, QPointF(100, 100));
    p->addPoint(QPointF(150, 120));
    // The rectangle becomes (105, 98, 100, 40). Outside resize mode just the step of the origin,
    // (5, -2), is applied to the vertices and the new size is ignored.
    p->setBounds(p->bounds().translated(5, -2).adjusted(0, 0, 50, 20));
    expectPoint(p->pointAtIndex(0), 105, 98);
    expectPoint(p->pointAtIndex(1), 155, 118); // moved, not scaled

    auto q = VRL_PolyLine::create(nullptr, QPointF(100, 100));
    q->addPoint(QPointF(150, 120));
    // In resize mode the vertices are mapped from the old bounds to the new ones. Both sides
    // double, 50 to 100 and 20 to 40, so (150, 120) goes to (200, 140). The mode ends with this
    // call.
    q->setResize(true);
    q->setBounds(QRectF(100, 100, 100, 40));
    expectPoint(q->pointAtIndex(0), 100, 100);
    expectPoint(q->pointAtIndex(1), 200, 140);
    EXPECT_FALSE(q->resize());

    // All vertices on one horizontal line: no division by zero.
    auto flat = VRL_PolyLine::create(nullptr, QPointF(0, 10));
    flat->addPoint(QPointF(20, 10));
    flat->setResize(true);
    // The x values still double, 20 to 40, while y stays at 10 because the old bounds have no
    // height to scale from.
    flat->setBounds(QRectF(0, 10, 40, 5));
    EXPECT_TRUE(std::isfinite(flat->pointAtIndex(1).y()));
    expectPoint(flat->pointAtIndex(1), 40, 10);
}

TEST(PolyLine, VertexDragBakesRotation)
{
    auto p = VRL_PolyLine::create(nullptr, QPointF(0, 0));
    p->addPoint(QPointF(100, 0));
    p->addPoint(QPointF(100, 50));
    p->setRotation(90);
    const QList<QRectF> thumbs = p->selectionThumbsForScaleFactor(1);
    // A polyline has one thumb for each vertex, not the eight of a box, and they sit on the turned
    // positions.
    ASSERT_EQ(thumbs.size(), 3);
    const QPointF turned0 = p->rotateTransform(QTransform()).map(QPointF(0, 0));
    expectPoint(thumbs[0].center(), turned0.x(), turned0.y());

    // Read before the drag, since the drag sets the rotation to 0 and this transform would then no
    // longer turn anything. The vertex (100, 50) is drawn at (75, -25).
    const QPointF turned2 = p->rotateTransform(QTransform()).map(QPointF(100, 50));
    p->setResize(true);
    // Moving a vertex changes the bounds and with them the centre of the turn, so with the
    // rotation left on, the other vertices would shift as well. The turned positions are therefore
    // written into the vertices first, the rotation becomes 0 and the old angle is kept in
    // savedRotation().
    p->movePointAtIndex(1, QPointF(200, 200));
    EXPECT_EQ(p->rotation(), 0);
    EXPECT_EQ(p->savedRotation(), 90);
    expectPoint(p->pointAtIndex(0), turned0.x(), turned0.y()); // no jump
    expectPoint(p->pointAtIndex(2), turned2.x(), turned2.y());
    expectPoint(p->pointAtIndex(1), 200, 200);

    // A locked polyline ignores the move without any error.
    p->setLocked(true);
    p->movePointAtIndex(1, QPointF(0, 0));
    expectPoint(p->pointAtIndex(1), 200, 200);
}

TEST(PolyLine, IndexedAccessorsLeaveBounds)
{
    auto p = VRL_PolyLine::create(nullptr, QPointF(0, 0));
    p->addPoint(QPointF(10, 10));
    p->addPoint(QPointF(20, 0));
    const QRectF before = p->bounds();
    // Removing by index leaves the bounds as they were, so the caller has to call adjustBounds()
    // when done. With one vertex left the bounds then have neither width nor height.
    p->removePointsAtIndexes({ 2, 1 });
    EXPECT_EQ(p->countOfPoints(), 1);
    EXPECT_EQ(p->bounds(), before);
    p->adjustBounds();
    EXPECT_TRUE(p->bounds().isNull());
}

TEST(ObjectGroup, BoundsMoveAndMembership)
{
    auto page = std::shared_ptr<plat::PDFPage>();
    auto g = VRL_ObjectGroup::create(nullptr, QRectF());
    EXPECT_TRUE(g->bounds().isNull());
    auto r = VRL_Rectangle::create(nullptr, QRectF(10, 10, 20, 20));
    auto l = VRL_Line::create(nullptr, QPointF(50, 40), QPointF(30, 60));
    g->addObject(r);
    g->addObject(l);
    EXPECT_EQ(r->group(), g.get());
    // The line covers x from 30 to 50 and y from 40 to 60, which together with the rectangle gives
    // (10, 10) to (50, 60). Taking the line's bounds() as a real rectangle would stretch the group
    // to (80, 100).
    expectRect(g->bounds(), 10, 10, 40, 50);

    // A group does not scale: the origin moves by (-10, -10), the members follow by the same step
    // and the size of 500 is ignored.
    g->setBounds(QRectF(0, 0, 500, 500));
    expectRect(r->bounds(), 0, 0, 20, 20);
    expectPoint(l->startPoint(), 40, 30);
    expectPoint(l->endPoint(), 20, 50);
    // This spot is inside the member rectangle but touches neither its outline nor the line, so
    // the rectangle on its own would report a miss. The group answers for its area.
    EXPECT_TRUE(g->hasPointInRect(QRectF(5, 5, 2, 2)));
    EXPECT_FALSE(g->hasPointInRect(QRectF(100, 100, 2, 2)));

    // A member refuses the undoable bounds change; the group moves it.
    r->undoableSetBounds(QRectF(100, 100, 20, 20));
    expectRect(r->bounds(), 0, 0, 20, 20);

    // Both directions of the link must be cleared. A member that still pointed to the group would
    // go on refusing the undoable bounds change.
    g->ungroup();
    EXPECT_TRUE(g->objects().isEmpty());
    EXPECT_EQ(r->group(), nullptr);
    EXPECT_EQ(l->group(), nullptr);
}
