// Plain functions on points, sizes and rectangles shared by the model, the
// drawing objects and the canvas. Rectangles have their origin at the bottom
// left, as page coordinates do.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The rectangle widened to whole units and grown by `margin` on every side.
QRectF integralRectGrownByMargin(double margin, const QRectF& rect);

// Origin at the smaller x and y; size the absolute differences.
QRectF rectFromPoints(const QPointF& a, const QPointF& b);

inline QPointF addPoints(const QPointF& a, const QPointF& b)
{
    return QPointF(a.x() + b.x(), a.y() + b.y());
}

inline QPointF subtractPoints(const QPointF& a, const QPointF& b)
{
    return QPointF(a.x() - b.x(), a.y() - b.y());
}

// A line keeps its end point in the size of its bounds: these copy the two
// numbers unchanged (a size may then be negative).
inline QSizeF sizeFromPoint(const QPointF& p)
{
    return QSizeF(p.x(), p.y());
}

inline QPointF pointFromSize(const QSizeF& s)
{
    return QPointF(s.width(), s.height());
}

inline double degreesToRadians(double degrees)
{
    return degrees * 3.141592653589793 / 180.0;
}
