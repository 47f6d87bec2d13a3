/*
 * Decides what a paste takes, where the copy lands and what a pasted field is called, as free
 * functions without state of their own. bestType() asks the caller's callbacks in order of
 * preference, pastedBounds() offsets or centres the copy, and pastedFieldName() counts up to a
 * free name.
 */
#include "canvas/ObjectClipboard.h"

#include "platform/ui/Pasteboard.h"

#include <algorithm>

namespace VRL_ObjectClipboard {

QString bestType(const Offer& offer)
{
    // An unset callback counts as a no; calling an empty std::function would throw.
    if (offer.hasOwnMarker && offer.hasOwnMarker(ObjectsType))
        return ObjectsType;
    namespace T = plat::PasteboardType;
    for (const QString& type : { T::RTFD, T::RTF, T::String, T::PDF, T::TIFF })
        if (offer.hasType && offer.hasType(type))
            return type;
    if (offer.hasOwnMarker && offer.hasOwnMarker(PagesType))
        return PagesType;
    if (offer.hasType && offer.hasType(T::Image))
        return T::Image;
    return {};
}

namespace {

// The rectangle a line's two points span (points given as origin and size).
QRectF lineBox(const QRectF& line)
{
    const double x1 = line.x(), y1 = line.y(), x2 = line.width(), y2 = line.height();
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
}

// Closed-interval overlap, so that a flat line still meets the box it lies in.
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

QRectF pastedBounds(const QRectF& bounds, const QRectF& box, bool isLine)
{
    const QRectF inner = box.adjusted(6, 6, -6, -6);
    if (isLine) {
        const QRectF moved(bounds.x() + 10, bounds.y() - 10, bounds.width() + 10, bounds.height() - 10);
        const QRectF span = lineBox(moved);
        if (meets(span, inner))
            return moved;
        const QPointF shift = box.center() - span.center();
        return QRectF(moved.x() + shift.x(), moved.y() + shift.y(), moved.width() + shift.x(),
            moved.height() + shift.y());
    }
    // Minus 10 is down because y points up. In a box from 0 to 100, an object 20 wide at x = 90
    // moves to 100, misses the inner edge at 94 and is centred at x = 40.
    const QRectF moved = bounds.translated(10, -10);
    if (meets(moved, inner))
        return moved;
    QRectF centred(QPointF(), bounds.size());
    centred.moveCenter(box.center());
    return centred;
}

QString pastedFieldName(quint64 pageNumber, qint64 annotationsOnPage, const QSet<QString>& takenNames)
{
    const QString base = QStringLiteral("%1-%2").arg(pageNumber).arg(annotationsOnPage);
    QString name = base;
    // Each try is built from base, so the names run 3-5, 3-5-2, 3-5-3 instead of piling up
    // suffixes.
    for (int n = 2; takenNames.contains(name); ++n)
        name = QStringLiteral("%1-%2").arg(base).arg(n);
    return name;
}

} // namespace VRL_ObjectClipboard
