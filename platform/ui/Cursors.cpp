/*
 * Looks up cursors by name and keeps a count of the override cursors pushed through it. Names
 * resolve against cursors registered at run time first and then against a fixed table of Qt
 * shapes. Both the registered cursors and the push count live in one registry shared by all the
 * functions.
 */
#include "platform/ui/Cursors.h"

#include <QGuiApplication>
#include <QHash>

namespace plat {

namespace {

struct StandardShape
{
    const char* name;
    Qt::CursorShape shape;
};

// Several names share a shape because Qt has one cursor per resize axis: resizeLeft, resizeRight
// and resizeLeftRight all give SizeHorCursor.
constexpr StandardShape kStandard[] = {
    { "arrow", Qt::ArrowCursor },
    { "IBeam", Qt::IBeamCursor },
    { "crosshair", Qt::CrossCursor },
    { "pointingHand", Qt::PointingHandCursor },
    { "openHand", Qt::OpenHandCursor },
    { "closedHand", Qt::ClosedHandCursor },
    { "resizeLeft", Qt::SizeHorCursor },
    { "resizeRight", Qt::SizeHorCursor },
    { "resizeLeftRight", Qt::SizeHorCursor },
    { "resizeUp", Qt::SizeVerCursor },
    { "resizeDown", Qt::SizeVerCursor },
    { "resizeUpDown", Qt::SizeVerCursor },
    { "resizeUphill", Qt::SizeBDiagCursor },
    { "resizeDownhill", Qt::SizeFDiagCursor },
    { "resizeAllDirections", Qt::SizeAllCursor },
    { "operationNotAllowed", Qt::ForbiddenCursor },
    { "dragCopy", Qt::DragCopyCursor },
    { "dragLink", Qt::DragLinkCursor },
    { "busy", Qt::BusyCursor },
    { "wait", Qt::WaitCursor },
    { "blank", Qt::BlankCursor },
};

struct Registry
{
    QHash<QString, QCursor> custom;
    // Registration order of the custom names, kept separately because a QHash has no stable order;
    // names() relies on it.
    QStringList order;
    int depth = 0;
};

Registry& registry()
{
    // Created on the first call rather than at program start, and shared by every later call.
    static Registry r;
    return r;
}

const StandardShape* standardShape(const QString& name)
{
    for (const auto& s : kStandard) {
        // The comparison is case-sensitive: "IBeam" is found, "ibeam" is not.
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

} // namespace

bool Cursors::contains(const QString& name)
{
    return standardShape(name) || registry().custom.contains(name);
}

// A registered cursor hides a standard one of the same name. An unknown name gives the arrow, so
// contains() is the way to tell the two cases apart.
QCursor Cursors::named(const QString& name)
{
    auto& r = registry();
    auto it = r.custom.constFind(name);
    if (it != r.custom.constEnd())
        return *it;
    if (const auto* s = standardShape(name))
        return QCursor(s->shape);
    return QCursor(Qt::ArrowCursor);
}

bool Cursors::registerCursor(const QString& name, const QPixmap& pixmap, QPoint hotSpot)
{
    if (name.isEmpty() || pixmap.isNull())
        return false;
    // The hot spot is measured in device-independent pixels. A 32 by 32 pixmap with a device pixel
    // ratio of 2 counts as 16 by 16, so a hot spot of (20, -3) is moved to (15, 0).
    const QSizeF size = pixmap.deviceIndependentSize();
    const int maxX = qMax(0, int(size.width()) - 1);
    const int maxY = qMax(0, int(size.height()) - 1);
    hotSpot = QPoint(qBound(0, hotSpot.x(), maxX), qBound(0, hotSpot.y(), maxY));
    auto& r = registry();
    // Registering a name again replaces its cursor but keeps its place in the order.
    if (!r.custom.contains(name))
        r.order.append(name);
    r.custom.insert(name, QCursor(pixmap, hotSpot.x(), hotSpot.y()));
    return true;
}

bool Cursors::registerCursor(const QString& name, const QString& imagePath, QPoint hotSpot)
{
    // An image that can't be loaded gives a null pixmap, which the other overload refuses with
    // false.
    return registerCursor(name, QPixmap(imagePath), hotSpot);
}

void Cursors::unregisterCursor(const QString& name)
{
    auto& r = registry();
    // Removing a cursor that hid a standard one makes the standard shape visible again under that
    // name.
    r.custom.remove(name);
    r.order.removeAll(name);
}

QStringList Cursors::names()
{
    QStringList out;
    for (const auto& s : kStandard)
        out.append(QString::fromLatin1(s.name));
    for (const auto& n : registry().order) {
        // A custom cursor named like a standard one is listed once, at the standard position.
        if (!out.contains(n))
            out.append(n);
    }
    return out;
}

void Cursors::push(const QCursor& cursor)
{
    QGuiApplication::setOverrideCursor(cursor);
    // Counts only the cursors pushed here, which lets pop() leave the rest of Qt's override stack
    // alone when the count is zero.
    ++registry().depth;
}

void Cursors::pop()
{
    auto& r = registry();
    // Popping more than was pushed would remove cursors set by Qt itself.
    if (r.depth == 0)
        return;
    --r.depth;
    QGuiApplication::restoreOverrideCursor();
}

int Cursors::stackDepth()
{
    return registry().depth;
}

} // namespace plat
