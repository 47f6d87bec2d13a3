/*
 * Works out the box of a recognised element after a drag. The grabbed code is first checked, then
 * split into side flags; each flagged side is moved by the offset and held away from its opposite
 * side, so a corner is simply two sides moved independently.
 */
#include "canvas/RecognizedTextGeometry.h"

#include "canvas/CanvasTypes.h"

#include <algorithm>

QRectF VRL_draggedOCRBounds(const QRectF& start, int edge, const QPointF& delta)
{
    if (edge == VRLOCRElementEdgeInside)
        return start.translated(delta);
    // The sides below are found by bit tests, which a combination of codes would also pass; this
    // lets through single codes and returns the box unchanged for others.
    switch (edge) {
    case VRLOCRElementEdgeTopLeft:
    case VRLOCRElementEdgeTop:
    case VRLOCRElementEdgeTopRight:
    case VRLOCRElementEdgeRight:
    case VRLOCRElementEdgeBottomRight:
    case VRLOCRElementEdgeBottom:
    case VRLOCRElementEdgeBottomLeft:
    case VRLOCRElementEdgeLeft:
        break;
    default:
        return start;
    }
    const double dx = delta.x(), dy = delta.y();
    const bool left = edge & (VRLOCRElementEdgeTopLeft | VRLOCRElementEdgeBottomLeft | VRLOCRElementEdgeLeft);
    const bool right
        = edge & (VRLOCRElementEdgeTopRight | VRLOCRElementEdgeBottomRight | VRLOCRElementEdgeRight);
    const bool top = edge & (VRLOCRElementEdgeTopLeft | VRLOCRElementEdgeTopRight | VRLOCRElementEdgeTop);
    const bool bottom
        = edge & (VRLOCRElementEdgeBottomLeft | VRLOCRElementEdgeBottomRight | VRLOCRElementEdgeBottom);
    // x, y is the bottom-left corner (y up); each grabbed side moves, its
    // opposite side stays, and the size is kept at least the minimum.
    double x0 = start.left(), x1 = start.left() + start.width();
    double y0 = start.top(), y1 = start.top() + start.height();
    const double m = VRL_MinimumOCRElementSize;
    // With sides at 10 and 30 and dx = 25, the left side would land on 35 but stops at 29, leaving
    // a width of 1.
    if (left)
        x0 = std::min(x0 + dx, x1 - m);
    if (right)
        x1 = std::max(x1 + dx, x0 + m);
    if (bottom)
        y0 = std::min(y0 + dy, y1 - m);
    if (top)
        y1 = std::max(y1 + dy, y0 + m);
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}
