// The canvas's pure geometry: grid snapping, clamping into a box, the zoom
// limits, the display boxes' names, keys and colours, the view <-> page
// conversion, and the layout of the tool panels and information labels.
#include "canvas/CanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of a snapping table: the point given, the grid and the point expected. The tables fill
// the fields by position, so their order matters.
struct SnapCase
{
    QPointF in;
    VRL_SnapGrid grid;
    QPointF out;
};

TEST(CanvasGeometry, GridSnappingFindsTheNearestStepThenAddsTheOffset)
{
    // A step is the size divided by the count on its axis: 72 / 4 = 18 both ways here, but 100 / 4
    // = 25 across and 30 / 3 = 10 down for the uneven grid.
    const VRL_SnapGrid letter { QSizeF(72, 72), 4, 4, QPointF() };
    const VRL_SnapGrid offset { QSizeF(72, 72), 4, 4, QPointF(5, 0) };
    const VRL_SnapGrid uneven { QSizeF(100, 30), 4, 3, QPointF(0, -2) };
    // In the first row 10 / 18 = 0.56 rounds to 1 and 26 / 18 = 1.44 rounds to 1, giving (18, 18).
    // In the last, 40 / 25 = 1.6 gives 50, and 14 / 10 = 1.4 gives 10, less 2 for the offset.
    const SnapCase cases[] = {
        { QPointF(10, 26), letter, QPointF(18, 18) },
        { QPointF(9, 9), letter, QPointF(18, 18) }, // halves round away from zero
        { QPointF(-9, -9), letter, QPointF(-18, -18) },
        { QPointF(8.9, 27.1), letter, QPointF(0, 36) },
        { QPointF(9, 0), offset, QPointF(23, 0) }, // the offset comes after rounding
        { QPointF(40, 14), uneven, QPointF(50, 8) },
    };
    for (const auto& c : cases) {
        const QPointF p = VRL_alignPointToGridSteps(c.in, c.grid);
        EXPECT_DOUBLE_EQ(p.x(), c.out.x()) << c.in.x() << "," << c.in.y();
        EXPECT_DOUBLE_EQ(p.y(), c.out.y()) << c.in.x() << "," << c.in.y();
    }
}

TEST(CanvasGeometry, AGridWithoutStepsOrSizeLeavesThatAxisAlone)
{
    // An axis left alone gets no offset either: in the first row x stays 10, while y snaps to 18
    // and becomes 23.
    const SnapCase cases[] = {
        { QPointF(10, 26), { QSizeF(72, 72), 0, 4, QPointF(5, 5) }, QPointF(10, 23) },
        { QPointF(10, 26), { QSizeF(72, 72), 4, 0, QPointF(5, 5) }, QPointF(23, 26) },
        { QPointF(10, 26), { QSizeF(0, 72), 4, 4, QPointF() }, QPointF(10, 18) },
        { QPointF(10, 26), { QSizeF(std::numeric_limits<double>::infinity(), 0), 4, 4, QPointF() },
            QPointF(10, 26) },
    };
    for (const auto& c : cases) {
        const QPointF p = VRL_alignPointToGridSteps(c.in, c.grid);
        // A division by zero steps, or by a step of zero length, would show here as an infinity or
        // NaN.
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        EXPECT_EQ(p, c.out);
    }
}

TEST(CanvasGeometry, ConstrainingClampsIntoTheBoxLessTheInset)
{
    const QRectF letter(0, 0, 612, 792);
    EXPECT_EQ(VRL_constrainPointToBox(QPointF(-5, 800), letter, QSizeF(10, 10)), QPointF(10, 782));
    // The insets differ, so mixing up the axes would fail: x stops at 612 - 10 = 602 and y at 0 +
    // 20.
    EXPECT_EQ(VRL_constrainPointToBox(QPointF(700, -1), letter, QSizeF(10, 20)), QPointF(602, 20));
    EXPECT_EQ(VRL_constrainPointToBox(QPointF(300, 400), letter, QSizeF(10, 10)), QPointF(300, 400));
    // A box with its origin away from zero.
    EXPECT_EQ(
        VRL_constrainPointToBox(QPointF(0, 0), QRectF(36, 36, 540, 720), QSizeF(0, 0)), QPointF(36, 36));
}

TEST(CanvasGeometry, ZoomIsClampedToTheLimits)
{
    // The limits are 0.1 and 20. The second argument is the zoom to fall back on, and does not
    // affect a usable number.
    EXPECT_DOUBLE_EQ(VRL_clampScaleFactor(25, 1), 20);
    EXPECT_DOUBLE_EQ(VRL_clampScaleFactor(0.05, 1), 0.1);
    EXPECT_DOUBLE_EQ(VRL_clampScaleFactor(1.5, 1), 1.5);
    EXPECT_DOUBLE_EQ(VRL_clampScaleFactor(std::numeric_limits<double>::infinity(), 1), 20);
    EXPECT_DOUBLE_EQ(VRL_clampScaleFactor(std::nan(""), 2), 2); // nonsense keeps the zoom
}

TEST(CanvasGeometry, DisplayBoxesHaveNamesKeysAndColours)
{
    EXPECT_EQ(VRL_displayNameForDisplayBox(0).value_or(QString()), QStringLiteral("Media Box"));
    EXPECT_EQ(VRL_displayNameForDisplayBox(4).value_or(QString()), QStringLiteral("Art Box"));
    EXPECT_EQ(VRL_associatedKeyValueForOriginalDisplayBox(1).value_or(QString()),
        QStringLiteral("originalCropBoxBounds"));
    EXPECT_EQ(VRL_associatedKeyValueForOriginalDisplayBox(3).value_or(QString()),
        QStringLiteral("originalTrimBoxBounds"));
    EXPECT_EQ(VRL_colorForDisplayBox(0), QColor(Qt::blue));
    EXPECT_EQ(VRL_colorForDisplayBox(1)->red(), 255);
    EXPECT_EQ(VRL_colorForDisplayBox(1)->blue(), 0);
    EXPECT_EQ(VRL_colorForDisplayBox(2), QColor(Qt::red));
    EXPECT_EQ(VRL_colorForDisplayBox(3), QColor(Qt::green));
    EXPECT_EQ(VRL_colorForDisplayBox(4), QColor(Qt::yellow));
    // The numbers just outside 0 to 4 and one far off give no value at all, rather than a default
    // box.
    for (int box : { -1, 5, 99 }) {
        EXPECT_FALSE(VRL_displayNameForDisplayBox(box));
        EXPECT_FALSE(VRL_associatedKeyValueForOriginalDisplayBox(box));
        EXPECT_FALSE(VRL_colorForDisplayBox(box));
    }
}

TEST(CanvasGeometry, PageSpaceFlipsAndScales)
{
    // A letter page at zoom 2 whose top left lies at view (10, 20): page y
    // runs up, view y down.
    QTransform t;
    // Qt applies the later call to a point first, so view y = 1604 - 2 * page y: page y 792 lands
    // on 20, and 0 on 1604.
    t.translate(10, 20 + 792 * 2);
    t.scale(2, -2);
    const VRL_PageSpace space(t);
    EXPECT_DOUBLE_EQ(space.scale(), 2);
    EXPECT_EQ(space.toView(QPointF(0, 792)), QPointF(10, 20));
    EXPECT_EQ(space.toPage(QPointF(10, 20 + 792 * 2)), QPointF(0, 0));
    EXPECT_EQ(space.toPage(space.toView(QPointF(100, 50))), QPointF(100, 50));
    // The flip swaps top and bottom: page y 10 becomes the view top, 1584, and the height stays
    // positive.
    EXPECT_EQ(space.rectToView(QRectF(0, 0, 10, 10)), QRectF(10, 20 + 792 * 2 - 20, 20, 20));
    EXPECT_DOUBLE_EQ(space.pageLength(7), 3.5); // a handle keeps 7 screen points

    // A quarter turn keeps the scale.
    QTransform turned = t;
    // After the turn the matrix's first element is zero, so the scale cannot be read from that
    // element alone.
    turned.rotate(90);
    EXPECT_DOUBLE_EQ(VRL_PageSpace(turned).scale(), 2);
    // A transform that cannot be inverted falls back to the identity.
    EXPECT_DOUBLE_EQ(VRL_PageSpace(QTransform(0, 0, 0, 0, 0, 0)).scale(), 1);
}

TEST(CanvasGeometry, InformationLabelsSitAtTheirEdge)
{
    const QRectF rect(100, 100, 200, 100); // centre (200, 150)
    const QSizeF text(40, 10);
    struct Case
    {
        int edge;
        QPointF origin;
    };
    // Labels keep 8 from their edge: on the right x = 300 - 8 - 40 = 252, at the bottom y = 200 -
    // 8 - 10 = 182. Adding 16 to the top or bottom value places the label by the centre instead. A
    // sum such as 3 is no corner and, like 0, centres the label.
    const Case cases[] = {
        { 1, QPointF(108, 145) },
        { 2, QPointF(180, 108) },
        { 4, QPointF(252, 145) },
        { 8, QPointF(180, 182) },
        { 18, QPointF(180, 156) }, // just below the centre
        { 24, QPointF(180, 136) }, // just above it
        { 0, QPointF(180, 145) },
        { 3, QPointF(180, 145) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VRL_infoLabelOrigin(rect, text, c.edge), c.origin) << c.edge;
    // The background reaches 8 beyond the text at each side and 7 above and below.
    EXPECT_EQ(VRL_infoLabelBackground(QRectF(0, 0, 40, 10)), QRectF(-8, -7, 56, 24));
}

TEST(CanvasGeometry, CropShiftPanelLaysOutAroundTheCentre)
{
    // The columns differ in width, so both move by q to keep the pair centred: they run from 236
    // to 364, whose middle is 300.
    const auto l
        = VRL_layoutCropShiftPanel(QPointF(300, 400), QSizeF(50, 60), QSizeF(70, 60), QSizeF(16, 16));
    // q = (50 - 70) / 2 = -10
    EXPECT_EQ(l.labels, QRectF(300 - 4 - 50 - 10, 340, 50, 60));
    EXPECT_EQ(l.values, QRectF(300 + 4 - 10, 340, 70, 60));
    // The margins are 18 at the sides and 32 above and below the columns.
    EXPECT_EQ(l.panel, QRectF(236 - 18, 340 - 32, (364 - 236) + 36, 60 + 64));
    EXPECT_EQ(l.tools, QRectF(l.panel.right() - 16 - 5, l.panel.top() + 5, 16, 16));
}

TEST(CanvasGeometry, FreeRotatePanelPutsTheAngleAboveTheMessage)
{
    const auto l
        = VRL_layoutFreeRotatePanel(QPointF(300, 400), QSizeF(60, 14), QSizeF(200, 14), QSizeF(16, 16));
    EXPECT_EQ(l.message, QPointF(200, 386));
    // Only the order is held here: the angle, 14 high, must end above the message, with no fixed
    // gap.
    EXPECT_LT(l.angle.y() + 14, l.message.y());
    EXPECT_DOUBLE_EQ(l.angle.x(), 270);
    // The panel is 20 wider than the message on each side, and ends at 410, 10 below the given
    // point.
    EXPECT_EQ(l.panel, QRectF(180, 400 - 32 - 10, 240, 32 + 20));
    EXPECT_EQ(l.tools, QRectF(l.panel.right() - 22, l.panel.top() + 6, 16, 16));
}

} // namespace
