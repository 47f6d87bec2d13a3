/*
 * Computes where a set of objects goes when they are aligned or distributed, and leaves the input
 * unchanged. The public functions pick the x or y Axis and hand it to one shared routine, or pass
 * edge readers to extreme(). Edges and centres are read through VRL_ArrangedObject and moves go
 * through shifted(), so boxes and lines follow the same path. Distribution first lets spread()
 * find the outer objects and sort the rest by centre, then places that rest between them.
 */
#include "canvas/ObjectAlignment.h"

#include <algorithm>
#include <functional>

QPointF VRL_ArrangedObject::bottomLeft() const
{
    // QRectF calls the smallest y the top; with y up that is the bottom edge, so topLeft() is the
    // lower left corner.
    if (!isLine)
        return bounds.topLeft();
    // A line's two points can come in either order: one from (50, 20) to (10, 80) has its lower
    // left corner at (10, 20) and its upper right at (50, 80).
    return QPointF(std::min(bounds.x(), bounds.width()), std::min(bounds.y(), bounds.height()));
}

QPointF VRL_ArrangedObject::topRight() const
{
    if (!isLine)
        return QPointF(bounds.x() + bounds.width(), bounds.y() + bounds.height());
    return QPointF(std::max(bounds.x(), bounds.width()), std::max(bounds.y(), bounds.height()));
}

double VRL_ArrangedObject::width() const
{
    return isLine ? std::abs(bounds.width() - bounds.x()) : bounds.width();
}

double VRL_ArrangedObject::height() const
{
    return isLine ? std::abs(bounds.height() - bounds.y()) : bounds.height();
}

QRectF VRL_ArrangedObject::shifted(double dx, double dy) const
{
    // Both points are absolute, so the size fields need the offset too; translated() would move
    // the start point alone and change the line's length or direction.
    if (isLine)
        return QRectF(bounds.x() + dx, bounds.y() + dy, bounds.width() + dx, bounds.height() + dy);
    return bounds.translated(dx, dy);
}

namespace VRL_ObjectAlignment {

namespace {

// One axis of the geometry, so that each operation is written once.
struct Axis
{
    std::function<double(const QPointF&)> coord;
    std::function<double(const VRL_ArrangedObject&)> extent;
    std::function<double(const VRL_ArrangedObject&)> center;
    std::function<QRectF(const VRL_ArrangedObject&, double)> shift;

    double low(const VRL_ArrangedObject& o) const { return coord(o.bottomLeft()); }
    double high(const VRL_ArrangedObject& o) const { return coord(o.topRight()); }
};

const Axis& xAxis()
{
    static const Axis axis { [](const QPointF& p) { return p.x(); },
        [](const VRL_ArrangedObject& o) { return o.width(); },
        [](const VRL_ArrangedObject& o) { return o.horizontalCenter(); },
        [](const VRL_ArrangedObject& o, double d) { return o.shifted(d, 0); } };
    return axis;
}

const Axis& yAxis()
{
    static const Axis axis { [](const QPointF& p) { return p.y(); },
        [](const VRL_ArrangedObject& o) { return o.height(); },
        [](const VRL_ArrangedObject& o) { return o.verticalCenter(); },
        [](const VRL_ArrangedObject& o, double d) { return o.shifted(0, d); } };
    return axis;
}

QList<QRectF> boundsOf(const Objects& objects)
{
    QList<QRectF> result;
    for (const auto& o : objects)
        result.append(o.bounds);
    return result;
}

// Every object moved so that `value(o)` becomes `target(o)` on the axis.
QList<QRectF> place(const Objects& objects, const Axis& axis,
    const std::function<double(const VRL_ArrangedObject&)>& value, double target)
{
    QList<QRectF> result;
    for (const auto& o : objects)
        result.append(axis.shift(o, target - value(o)));
    return result;
}

double smallestLow(const Objects& objects, const Axis& axis)
{
    // first() needs a non-empty list, so each caller tests for that before it gets here.
    double v = axis.low(objects.first());
    for (const auto& o : objects)
        v = std::min(v, axis.low(o));
    return v;
}

double largestHigh(const Objects& objects, const Axis& axis)
{
    double v = axis.high(objects.first());
    for (const auto& o : objects)
        v = std::max(v, axis.high(o));
    return v;
}

QList<QRectF> alignLow(const Objects& objects, const Axis& axis)
{
    if (objects.isEmpty())
        return {};
    return place(
        objects, axis, [&](const auto& o) { return axis.low(o); }, smallestLow(objects, axis));
}

QList<QRectF> alignHigh(const Objects& objects, const Axis& axis)
{
    if (objects.isEmpty())
        return {};
    return place(
        objects, axis, [&](const auto& o) { return axis.high(o); }, largestHigh(objects, axis));
}

QList<QRectF> alignMiddle(const Objects& objects, const Axis& axis)
{
    if (objects.isEmpty())
        return {};
    // The target is the middle of the whole span, not the mean of the centres. Boxes at 0 to 10
    // and 20 to 100 meet at 50, so they move by +45 and -10.
    const double lo = smallestLow(objects, axis);
    const double hi = largestHigh(objects, axis);
    return place(objects, axis, axis.center, (hi - lo) * 0.5 + lo);
}

// The extreme object: `better(a, b)` on the main edge, ties on the other edge.
qsizetype extreme(const Objects& objects, const std::function<double(const VRL_ArrangedObject&)>& main,
    const std::function<double(const VRL_ArrangedObject&)>& tie, bool smallest)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (best < 0) {
            best = i;
            continue;
        }
        const double m = main(objects[i]), bm = main(objects[best]);
        const double t = tie(objects[i]), bt = tie(objects[best]);
        // Both comparisons are strict, so on a full tie the earlier object stays. With left edges
        // equal at 10 and right edges at 40 and 30, the leftmost search takes the second object.
        const bool better = smallest ? (m < bm || (m == bm && t < bt)) : (m > bm || (m == bm && t > bt));
        if (better)
            best = i;
    }
    return best;
}

// An insertion sort over indexes: each object walks the list built so far, and the walk ends as
// soon as it is inserted. With centres 10 and 30 placed, a new 20 passes 10, sees 30 beyond it and
// goes between them.
QList<qsizetype> orderByCenter(const Objects& objects, const Axis& axis)
{
    QList<qsizetype> order;
    for (qsizetype n = 0; n < objects.size(); ++n) {
        if (order.isEmpty()) {
            order.append(n);
            continue;
        }
        const double c = axis.center(objects[n]);
        for (qsizetype k = 0; k < order.size(); ++k) {
            const auto& m = objects[order[k]];
            const double mc = axis.center(m);
            if (mc > c) {
                order.insert(k, n);
                break;
            }
            // This test must come before the ones below: it makes order[k + 1] valid, and it
            // appends an object whose centre equals the last one without comparing edges.
            if (k == order.size() - 1) {
                order.append(n);
                break;
            }
            if (mc < c) {
                if (axis.center(objects[order[k + 1]]) > c) {
                    order.insert(k + 1, n);
                    break;
                }
                continue;
            }
            // Equal centres with more entries to follow get here, and the low edge decides the
            // side.
            order.insert(axis.low(objects[n]) >= axis.low(m) ? k + 1 : k, n);
            break;
        }
    }
    return order;
}

struct Spread
{
    qsizetype low = -1;
    qsizetype high = -1;
    QList<qsizetype> middle; // in centre order
};

// The flag must match the axis, since leftmost() and the other three searches have their axis
// built in. An object that reaches furthest both ways becomes low and high at once, and middle
// then holds all the others.
Spread spread(const Objects& objects, const Axis& axis, bool horizontal)
{
    Spread s;
    s.low = horizontal ? leftmost(objects) : bottommost(objects);
    s.high = horizontal ? rightmost(objects) : topmost(objects);
    Objects rest;
    QList<qsizetype> restIndex;
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (i != s.low && i != s.high) {
            rest.append(objects[i]);
            restIndex.append(i);
        }
    // orderByCenter() answers positions in rest, which restIndex turns back into input positions.
    // With restIndex {1, 3}, an order of {1, 0} becomes {3, 1}.
    for (qsizetype k : orderByCenter(rest, axis))
        s.middle.append(restIndex[k]);
    return s;
}

QList<QRectF> distributeCenters(const Objects& objects, const Axis& axis, bool horizontal)
{
    QList<QRectF> result = boundsOf(objects);
    // This also keeps an empty list, whose outer indexes would be -1, away from the lookups below.
    if (objects.size() < 3)
        return result;
    const Spread s = spread(objects, axis, horizontal);
    const double a = axis.center(objects[s.low]);
    const double b = axis.center(objects[s.high]);
    // Two objects between the outer ones make three intervals: outer centres at 0 and 90 give a
    // step of 30 and centres at 30 and 60.
    const double step = (b - a) / double(s.middle.size() + 1);
    for (qsizetype k = 0; k < s.middle.size(); ++k) {
        const auto& o = objects[s.middle[k]];
        result[s.middle[k]] = axis.shift(o, a + double(k + 1) * step - axis.center(o));
    }
    return result;
}

QList<QRectF> distributeFreeSpace(const Objects& objects, const Axis& axis, bool horizontal)
{
    QList<QRectF> result = boundsOf(objects);
    if (objects.size() < 3)
        return result;
    const Spread s = spread(objects, axis, horizontal);
    double used = 0;
    for (qsizetype i : s.middle)
        used += axis.extent(objects[i]);
    // With the low object ending at 10, the high one beginning at 90 and widths of 20 and 30
    // between them, the gap is (80 - 50) / 3 = 10, so they land at 20 to 40 and 50 to 80. Wider
    // objects can make the gap negative, and neighbours then overlap by equal amounts.
    const double gap
        = (axis.low(objects[s.high]) - axis.high(objects[s.low]) - used) / double(s.middle.size() + 1);
    double edge = axis.high(objects[s.low]);
    for (qsizetype i : s.middle) {
        const auto& o = objects[i];
        result[i] = axis.shift(o, edge + gap - axis.low(o));
        // The moved bounds are wrapped again with isLine because a line's high edge is the larger
        // of its two points, not origin plus size.
        edge = axis.high(VRL_ArrangedObject { result[i], o.isLine });
    }
    return result;
}

} // namespace

QList<QRectF> alignLeftEdges(const Objects& objects)
{
    return alignLow(objects, xAxis());
}

QList<QRectF> alignRightEdges(const Objects& objects)
{
    return alignHigh(objects, xAxis());
}

QList<QRectF> alignBottomEdges(const Objects& objects)
{
    return alignLow(objects, yAxis());
}

QList<QRectF> alignTopEdges(const Objects& objects)
{
    return alignHigh(objects, yAxis());
}

QList<QRectF> alignVerticalCenters(const Objects& objects)
{
    return alignMiddle(objects, xAxis());
}

QList<QRectF> alignHorizontalCenters(const Objects& objects)
{
    return alignMiddle(objects, yAxis());
}

qsizetype leftmost(const Objects& objects)
{
    return extreme(
        objects, [](const auto& o) { return o.bottomLeft().x(); },
        [](const auto& o) { return o.topRight().x(); }, true);
}

qsizetype rightmost(const Objects& objects)
{
    return extreme(
        objects, [](const auto& o) { return o.topRight().x(); },
        [](const auto& o) { return o.bottomLeft().x(); }, false);
}

qsizetype bottommost(const Objects& objects)
{
    return extreme(
        objects, [](const auto& o) { return o.bottomLeft().y(); },
        [](const auto& o) { return o.topRight().y(); }, true);
}

qsizetype topmost(const Objects& objects)
{
    return extreme(
        objects, [](const auto& o) { return o.topRight().y(); },
        [](const auto& o) { return o.bottomLeft().y(); }, false);
}

QList<qsizetype> orderByCenterFromLeftToRight(const Objects& objects)
{
    return orderByCenter(objects, xAxis());
}

QList<qsizetype> orderByCenterFromBottomToTop(const Objects& objects)
{
    return orderByCenter(objects, yAxis());
}

QList<QRectF> distributeHorizontalCenters(const Objects& objects)
{
    return distributeCenters(objects, xAxis(), true);
}

QList<QRectF> distributeVerticalCenters(const Objects& objects)
{
    return distributeCenters(objects, yAxis(), false);
}

// Evens out the gaps between edges, where distributeHorizontalCenters() evens out centre distances
// and leaves unequal gaps between objects of different widths.
QList<QRectF> distributeHorizontalFreeSpace(const Objects& objects)
{
    return distributeFreeSpace(objects, xAxis(), true);
}

QList<QRectF> distributeVerticalFreeSpace(const Objects& objects)
{
    return distributeFreeSpace(objects, yAxis(), false);
}

} // namespace VRL_ObjectAlignment
