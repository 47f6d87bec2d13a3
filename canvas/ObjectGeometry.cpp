/*
 * Turns mouse positions into new rectangles, angles and line ends for dragged objects, and builds
 * the rotations between an object's own frame and its drawn one. The functions keep no state:
 * resizedRect() works from the bounds at the press and the total travel, so repeated calls in one
 * drag do not accumulate. constrainLineEnd() builds on lineAngle() and snapTo15Degrees(), and the
 * shape transforms pass a shape's bounds and rotation to the rectangle ones.
 */
#include "canvas/ObjectGeometry.h"

#include "shapes/Shape.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRL_ObjectGeometry {

QRectF resizedRect(const ResizeInput& in)
{
    const double ox = in.startBounds.x(), oy = in.startBounds.y();
    const double ow = in.startBounds.width(), oh = in.startBounds.height();
    const double dx = in.delta.x(), dy = in.delta.y();
    const double sw = in.startSize.width(), sh = in.startSize.height();
    // A side of 0 at the press gives no ratio to keep.
    const bool proportional = in.keepProportions && sw != 0 && sh != 0;
    double x = in.currentBounds.x(), y = in.currentBounds.y();
    double w = in.currentBounds.width(), h = in.currentBounds.height();
    switch (in.thumb) {
    case VRLThumbTopLeft:
        x = ox + dx, y = oy, w = ow - dx, h = oh + dy;
        if (proportional)
            h = w * sh / sw;
        break;
    case VRLThumbMiddleLeft:
        x = ox + dx, y = oy, w = ow - dx, h = oh;
        if (proportional)
            h = w * sh / sw;
        break;
    case VRLThumbBottomLeft:
        x = ox + dx, y = oy + dy, w = ow - dx, h = oh - dy;
        if (proportional) {
            // The height leads here, and x is worked out again so that the right edge stays. A 100
            // by 50 box at x = 10 with dy = -10 becomes 60 high and 120 wide, with x = 10 + 100 -
            // 120 = -10.
            w = h * sw / sh;
            x = ox + ow - w;
        }
        break;
    case VRLThumbTopMiddle:
        x = ox, y = oy, w = ow, h = oh + dy;
        if (proportional)
            w = h * sw / sh;
        break;
    case VRLThumbBottomMiddle:
        x = ox, y = oy + dy, w = ow, h = oh - dy;
        if (proportional)
            w = h * sw / sh;
        break;
    case VRLThumbTopRight:
        x = ox, y = oy, w = ow + dx, h = oh + dy;
        if (proportional)
            h = w * sh / sw;
        break;
    case VRLThumbMiddleRight:
        x = ox, y = oy, w = ow + dx, h = oh;
        if (proportional)
            h = w * sh / sw;
        break;
    case VRLThumbBottomRight:
        x = ox, y = oy + dy, w = ow + dx, h = oh - dy;
        if (proportional)
            w = h * sw / sh;
        break;
    case VRLLineHitStartHandle:
        x = ox + dx, y = oy + dy;
        break;
    case VRLLineHitEndHandle:
        w = ow + dx, h = oh + dy;
        break;
    default:
        return in.currentBounds;
    }
    // A left handle dragged beyond the right edge gives a negative width and an x past that edge,
    // so x has to fall back together with the width.
    if (w < kMinimumResizeSide) {
        w = kMinimumResizeSide;
        x = in.currentBounds.x();
    }
    if (h < kMinimumResizeSide) {
        h = kMinimumResizeSide;
        y = in.currentBounds.y();
    }
    return QRectF(x, y, w, h);
}

double angleForThumb(VRLThumb thumb, const QPointF& center, const QPointF& pointer)
{
    const double x1 = center.x(), y1 = center.y(), x2 = pointer.x(), y2 = pointer.y();
    if (center == pointer)
        return 0;
    const double length = std::hypot(x2 - x1, y2 - y1);
    // The clamp keeps a rounding error just past 1 from making acos() answer NaN. The result has
    // no sign, so the middle-handle cases compare y to tell up from down.
    const double a = std::acos(std::clamp((x2 - x1) / length, -1.0, 1.0)) * 180 / std::numbers::pi;
    switch (thumb) {
    case VRLThumbMiddleLeft:
        return y1 <= y2 ? 180 - a : 180 + a;
    // A pointer up and left at a = 135 gives 450 - 135 = 315, one straight down at 90 gives 180,
    // and one to the right at 0 gives 90.
    case VRLThumbTopMiddle:
        if (x1 > x2 && y1 <= y2)
            return 450 - a;
        if (y1 > y2)
            return a + 90;
        return 90 - a;
    case VRLThumbBottomMiddle:
        if (x1 < x2 && y1 > y2)
            return a + 270;
        if (y1 > y2)
            return a - 90;
        return 270 - a;
    case VRLThumbMiddleRight:
        return y1 <= y2 ? 360 - a : a;
    default:
        return a;
    }
}

double snapTo15Degrees(double degrees)
{
    return std::round(degrees / 15) * 15;
}

double lineAngle(const QPointF& start, const QPointF& end)
{
    if (start == end)
        return 360;
    double a = std::atan2(end.y() - start.y(), end.x() - start.x()) * 180 / std::numbers::pi;
    // Straight down, -90 from atan2(), becomes 270, and pointing right, 0, becomes 360.
    if (a <= 0)
        a += 360;
    return a;
}

QPointF constrainLineEnd(const QPointF& start, const QPointF& end, bool movingStart)
{
    // A line at 50.4 degrees rounds to 50 and snaps to 45; one at 45.3 rounds to 45 and keeps its
    // 45.3.
    const double rounded = std::round(lineAngle(start, end));
    const double remainder = std::fmod(rounded, 15.0);
    if (rounded == 0 || std::abs(remainder) < 0.0001)
        return movingStart ? start : end;
    const double angle = snapTo15Degrees(rounded) * std::numbers::pi / 180;
    const double length = QLineF(start, end).length();
    const QPointF step(length * std::cos(angle), length * std::sin(angle));
    // The angle runs from start to end, so a moved start lies one step back from the end.
    return movingStart ? end - step : start + step;
}

QTransform transformForRotation(const QRectF& bounds, double rotation)
{
    const QPointF c = bounds.center();
    QTransform t;
    // QTransform applies the step added last to a point first: the centre goes to the origin, then
    // comes the turn, then the way back.
    t.translate(c.x(), c.y());
    t.rotate(rotation);
    t.translate(-c.x(), -c.y());
    return t;
}

QTransform counterTransformForRotation(const QRectF& bounds, double rotation)
{
    return transformForRotation(bounds, -rotation);
}

QTransform transformForShape(const VRL_Shape& shape)
{
    return transformForRotation(shape.bounds(), shape.rotation());
}

QTransform counterTransformForShape(const VRL_Shape& shape)
{
    return counterTransformForRotation(shape.bounds(), shape.rotation());
}

} // namespace VRL_ObjectGeometry
