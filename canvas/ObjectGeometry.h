// The geometry of dragging objects in annotation mode: the rectangle a
// handle drag gives, the rotation angle of a middle handle, the 15-degree
// constraint of a line end, and the transforms between an object's drawn
// (turned) frame and its own. All in page space (y up): a rectangle's y is
// its bottom edge, so handle 1 (top left) lies at (x, y + h).
#pragma once

#include "canvas/CanvasTypes.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

class VRL_Shape;

namespace VRL_ObjectGeometry {

// Widths and heights never fall below this during a resize.
inline constexpr double kMinimumResizeSide = 0.5;

struct ResizeInput
{
    VRLThumb thumb = VRLThumbNone;
    // The picked object's bounds at the press.
    QRectF startBounds;
    // The object's bounds now (what handles outside the table keep, and where
    // a side that falls below the minimum stays).
    QRectF currentBounds;
    // The size of the object's own entry at the press (the ratio kept).
    QSizeF startSize;
    // The mouse's travel since the press.
    QPointF delta;
    bool keepProportions = false;
};

// The new bounds for a handle drag: handles 1-9 move their edges, 11 moves
// the origin (a line's start), 12 the size (a line's end); any other code
// leaves the current bounds. Keeping proportions follows the ratio of the
// starting size; a starting side of 0 has no ratio and is resized freely.
QRectF resizedRect(const ResizeInput& in);

// The clockwise rotation (degrees, 0...360) that brings middle handle
// `thumb` (2, 4, 6, 8) of an object centred on `center` onto the line from
// the centre to `pointer`; for other handles the angle of that line
// measured from the positive x axis without sign (0...180); 0 when both
// points are equal.
double angleForThumb(VRLThumb thumb, const QPointF& center, const QPointF& pointer);
// The angle rounded to the nearest multiple of 15 degrees.
double snapTo15Degrees(double degrees);

// A line from `start` to `end` whose moved end (the start when movingStart)
// is turned onto the nearest multiple of 15 degrees about the other end,
// keeping the line's length; returns where the moved end goes. An angle
// already on a multiple of 15 (after rounding to a whole degree) leaves the
// moved end where it is.
QPointF constrainLineEnd(const QPointF& start, const QPointF& end, bool movingStart);

// A line's direction in degrees, counter-clockwise from the positive x
// axis, in (0, 360]; 360 for a line without length.
double lineAngle(const QPointF& start, const QPointF& end);

// The turn that takes a point of the drawn object to the object's own
// (unturned) frame: +rotation about the middle of its bounds (identity for
// an object without rotation); and the turn with which it is drawn.
QTransform transformForRotation(const QRectF& bounds, double rotation);
QTransform counterTransformForRotation(const QRectF& bounds, double rotation);
QTransform transformForShape(const VRL_Shape& shape);
QTransform counterTransformForShape(const VRL_Shape& shape);

} // namespace VRL_ObjectGeometry
