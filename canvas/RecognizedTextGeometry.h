// The geometry of dragging recognised elements: the bounds an element gets
// when the part of its box grabbed (a VRLOCRElementEdge code) is dragged by
// an offset in page points.
#pragma once

#include <QPointF>
#include <QRectF>

// The smallest width and height a resize leaves an element (page points).
inline constexpr double VRL_MinimumOCRElementSize = 1.0;

// The bounds (page space, y up) after dragging the grabbed part of `start`
// by delta: a corner or edge moves only its own sides, the inside moves the
// whole box, any other code changes nothing. A resize never makes a side
// shorter than the minimum: the side opposite the grabbed one stays put.
QRectF VRL_draggedOCRBounds(const QRectF& start, int edge, const QPointF& delta);
