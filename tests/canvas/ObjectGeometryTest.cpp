// The geometry of handle drags: the resize table with proportions and the
// minimum size, the middle-handle angle table, 15-degree line ends and the
// turned-frame transforms.
#include "canvas/ObjectGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VRL_ObjectGeometry::ResizeInput;

struct ResizeCase
{
    VRLThumb thumb;
    QPointF delta;
    bool keep;
    QRectF expected;
};

void expectRect(const QRectF& got, const QRectF& want, const char* what, int thumb)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-9) << what << " handle " << thumb;
    EXPECT_NEAR(got.y(), want.y(), 1e-9) << what << " handle " << thumb;
    EXPECT_NEAR(got.width(), want.width(), 1e-9) << what << " handle " << thumb;
    EXPECT_NEAR(got.height(), want.height(), 1e-9) << what << " handle " << thumb;
}

TEST(ObjectGeometry, EveryHandleMovesItsEdgesAndKeepsTheRatioWhenAsked)
{
    // A 100 x 50 box at (10, 20); the mouse moved by (+10, +6).
    const QRectF start(10, 20, 100, 50);
    const QPointF d(10, 6);
    const ResizeCase cases[] = {
        { 1, d, false, QRectF(20, 20, 90, 56) }, { 2, d, false, QRectF(20, 20, 90, 50) },
        { 3, d, false, QRectF(20, 26, 90, 44) }, { 4, d, false, QRectF(10, 20, 100, 56) },
        { 6, d, false, QRectF(10, 26, 100, 44) }, { 7, d, false, QRectF(10, 20, 110, 56) },
        { 8, d, false, QRectF(10, 20, 110, 50) }, { 9, d, false, QRectF(10, 26, 110, 44) },
        { 11, d, false, QRectF(20, 26, 100, 50) }, // a line's start: the origin only
        { 12, d, false, QRectF(10, 20, 110, 56) }, // a line's end: the size only
        { 5, d, false, start }, // no handle
        { 10, d, false, start },
        // Keeping the 2:1 ratio of the starting size.
        { 1, d, true, QRectF(20, 20, 90, 45) }, { 2, d, true, QRectF(20, 20, 90, 45) },
        { 3, d, true, QRectF(22, 26, 88, 44) }, // the right edge stays
        { 4, d, true, QRectF(10, 20, 112, 56) }, { 6, d, true, QRectF(10, 26, 88, 44) },
        { 7, d, true, QRectF(10, 20, 110, 55) }, { 8, d, true, QRectF(10, 20, 110, 55) },
        { 9, d, true, QRectF(10, 26, 88, 44) },
        { 11, d, true, QRectF(20, 26, 100, 50) }, // lines keep no ratio
    };
    for (const auto& c : cases) {
        ResizeInput in { c.thumb, start, start, start.size(), c.delta, c.keep };
        expectRect(VRL_ObjectGeometry::resizedRect(in), c.expected, c.keep ? "kept" : "free", c.thumb);
    }
}

TEST(ObjectGeometry, ASideBelowHalfAPointStopsThereWhereTheBoxIsNow)
{
    const QRectF start(10, 20, 100, 50);
    const QRectF current(60, 30, 50, 40);
    const ResizeCase cases[] = {
        // The left handle dragged past the right edge: no turning over.
        { 2, QPointF(150, 0), false, QRectF(60, 20, 0.5, 50) },
        // The bottom handle dragged past the top.
        { 6, QPointF(0, 80), false, QRectF(10, 30, 100, 0.5) },
        { 9, QPointF(-200, 200), false, QRectF(60, 30, 0.5, 0.5) },
    };
    for (const auto& c : cases) {
        ResizeInput in { c.thumb, start, current, start.size(), c.delta, c.keep };
        expectRect(VRL_ObjectGeometry::resizedRect(in), c.expected, "minimum", c.thumb);
    }
}

TEST(ObjectGeometry, KeepingProportionsOfAZeroSideResizesFreelyInsteadOfDividingByZero)
{
    // A horizontal line-like box: height 0 at the press.
    const QRectF flat(10, 20, 100, 0);
    for (VRLThumb thumb : { 1, 2, 3, 4, 6, 7, 8, 9 }) {
        ResizeInput in { thumb, flat, flat, flat.size(), QPointF(10, 6), true };
        const QRectF r = VRL_ObjectGeometry::resizedRect(in);
        EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.y())) << thumb;
        EXPECT_TRUE(std::isfinite(r.width()) && std::isfinite(r.height())) << thumb;
        EXPECT_GE(r.width(), 0.5) << thumb;
        EXPECT_GE(r.height(), 0.5) << thumb;
    }
    ResizeInput in { 8, flat, flat, flat.size(), QPointF(10, 6), true };
    expectRect(VRL_ObjectGeometry::resizedRect(in), QRectF(10, 20, 110, 0.5), "zero height", 8);
}

struct AngleCase
{
    VRLThumb thumb;
    QPointF pointer;
    double expected;
};

TEST(ObjectGeometry, TheMiddleHandleAngleFollowsThePointerClockwise)
{
    const QPointF c(100, 100);
    const AngleCase cases[] = {
        { 8, QPointF(100, 150), 270 },
        { 8, QPointF(150, 100), 360 }, // straight right: 360, not 0
        { 8, QPointF(100, 50), 90 },
        { 8, QPointF(150, 50), 45 },
        { 4, QPointF(100, 150), 0 },
        { 4, QPointF(50, 100), 270 },
        { 4, QPointF(150, 100), 90 },
        { 4, QPointF(100, 50), 180 },
        { 4, QPointF(50, 150), 315 },
        { 2, QPointF(50, 100), 0 },
        { 2, QPointF(100, 150), 90 },
        { 2, QPointF(100, 50), 270 },
        { 6, QPointF(100, 50), 0 },
        { 6, QPointF(150, 50), 315 },
        { 6, QPointF(50, 50), 45 },
        { 6, QPointF(150, 100), 270 },
        { 6, QPointF(100, 150), 180 },
        { 1, QPointF(50, 150), 135 }, // other handles: the plain angle
        { 8, c, 0 }, // no distance
        { 4, c, 0 },
    };
    for (const auto& a : cases)
        EXPECT_NEAR(VRL_ObjectGeometry::angleForThumb(a.thumb, c, a.pointer), a.expected, 1e-9)
            << "handle " << a.thumb << " at " << a.pointer.x() << "," << a.pointer.y();
}

TEST(ObjectGeometry, ShiftSnapsAnglesToFifteenDegreeSteps)
{
    const std::pair<double, double> cases[] = {
        { 0, 0 },
        { 7.4, 0 },
        { 7.5, 15 },
        { 22, 15 },
        { 23, 30 },
        { 271, 270 },
        { 359, 360 },
    };
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ(VRL_ObjectGeometry::snapTo15Degrees(in), out) << in;
}

TEST(ObjectGeometry, AShiftedLineEndTurnsToFifteenDegreesAndKeepsItsLength)
{
    const QPointF start(0, 0);
    // 40 degrees snaps to 45 about the start.
    const QPointF end(100 * std::cos(40 * M_PI / 180), 100 * std::sin(40 * M_PI / 180));
    const QPointF moved = VRL_ObjectGeometry::constrainLineEnd(start, end, false);
    EXPECT_NEAR(moved.x(), 100 * std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(moved.y(), 100 * std::sin(M_PI / 4), 1e-9);
    // Moving the start: about the end.
    const QPointF movedStart = VRL_ObjectGeometry::constrainLineEnd(end, start, true);
    EXPECT_NEAR(QLineF(movedStart, start).length(), 100, 1e-9);
    const double angle = VRL_ObjectGeometry::lineAngle(movedStart, start);
    EXPECT_NEAR(std::remainder(angle, 15), 0, 1e-9);
    // Already on a multiple of 15 after rounding: the end follows the mouse exactly.
    const QPointF onStep(100 * std::cos(30.2 * M_PI / 180), 100 * std::sin(30.2 * M_PI / 180));
    EXPECT_EQ(VRL_ObjectGeometry::constrainLineEnd(start, onStep, false), onStep);
    // Lines without length stay as they are.
    EXPECT_EQ(VRL_ObjectGeometry::constrainLineEnd(start, start, false), start);
}

TEST(ObjectGeometry, TheTransformTakesADrawnCornerBackToTheUnturnedBounds)
{
    const QRectF bounds(100, 100, 80, 40);
    const double rotation = 30;
    // Drawn turned by -rotation (clockwise) about the centre.
    const QPointF drawn
        = VRL_ObjectGeometry::counterTransformForRotation(bounds, rotation).map(bounds.bottomRight());
    EXPECT_GT(QLineF(drawn, bounds.bottomRight()).length(), 1);
    const QPointF back = VRL_ObjectGeometry::transformForRotation(bounds, rotation).map(drawn);
    EXPECT_NEAR(back.x(), bounds.right(), 1e-9);
    EXPECT_NEAR(back.y(), bounds.bottom(), 1e-9);
    // Clockwise in page space (y up): the right middle goes down.
    const QPointF rightMiddle(bounds.right(), bounds.center().y());
    EXPECT_LT(VRL_ObjectGeometry::counterTransformForRotation(bounds, 90).map(rightMiddle).y(),
        bounds.center().y());
    EXPECT_TRUE(VRL_ObjectGeometry::transformForRotation(bounds, 0).isIdentity());
}

} // namespace
