// The geometry of the canvas's arrange commands: aligning edges and centres,
// distributing centres and free space, and the reference objects and centre
// order they use. Each object is given by its bounds in its page's space
// (y up); a line keeps its start point in the origin and its end point in
// the size, and moves by the same distance at both ends. Rotation is not
// taken into account. Every operation answers the new bounds, one per input
// object, in input order.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

struct VRL_ArrangedObject
{
    QRectF bounds;
    bool isLine = false;

    QPointF bottomLeft() const;
    QPointF topRight() const;
    double width() const;
    double height() const;
    double horizontalCenter() const { return bottomLeft().x() + width() * 0.5; }
    double verticalCenter() const { return bottomLeft().y() + height() * 0.5; }
    // The bounds with the object moved by (dx, dy).
    QRectF shifted(double dx, double dy) const;
};

namespace VRL_ObjectAlignment {

using Objects = QList<VRL_ArrangedObject>;

QList<QRectF> alignLeftEdges(const Objects& objects);
QList<QRectF> alignRightEdges(const Objects& objects);
QList<QRectF> alignTopEdges(const Objects& objects);
QList<QRectF> alignBottomEdges(const Objects& objects);
// A common vertical axis (x) and a common horizontal axis (y).
QList<QRectF> alignVerticalCenters(const Objects& objects);
QList<QRectF> alignHorizontalCenters(const Objects& objects);

// The index of the object furthest in that direction (-1 for none): ties
// go to the smaller (left, bottom) or larger (right, top) opposite edge,
// then to the earliest.
qsizetype leftmost(const Objects& objects);
qsizetype rightmost(const Objects& objects);
qsizetype bottommost(const Objects& objects);
qsizetype topmost(const Objects& objects);

// The indexes of the objects in the order of their centres; an equal centre
// goes after the one already placed when its left (bottom) edge is not
// smaller, else before it, and after it anyway when that one is the last.
QList<qsizetype> orderByCenterFromLeftToRight(const Objects& objects);
QList<qsizetype> orderByCenterFromBottomToTop(const Objects& objects);

// Need three objects or more (the bounds come back unchanged otherwise);
// the two outermost objects stay.
QList<QRectF> distributeHorizontalCenters(const Objects& objects);
QList<QRectF> distributeVerticalCenters(const Objects& objects);
QList<QRectF> distributeHorizontalFreeSpace(const Objects& objects);
QList<QRectF> distributeVerticalFreeSpace(const Objects& objects);

} // namespace VRL_ObjectAlignment
