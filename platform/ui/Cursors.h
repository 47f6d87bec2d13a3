// Named mouse cursors: the standard shapes under the names the program uses,
// plus cursors drawn from images registered once at start-up.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace plat {

class Cursors
{
public:
    // Standard shapes. Names: "arrow", "IBeam", "crosshair", "pointingHand",
    // "openHand", "closedHand", "resizeLeft", "resizeRight", "resizeLeftRight",
    // "resizeUp", "resizeDown", "resizeUpDown", "resizeUphill" (bottom-left to
    // top-right), "resizeDownhill", "resizeAllDirections", "operationNotAllowed",
    // "dragCopy", "dragLink", "busy", "wait", "blank".
    static QCursor arrow() { return QCursor(Qt::ArrowCursor); }
    static QCursor iBeam() { return QCursor(Qt::IBeamCursor); }
    static QCursor crosshair() { return QCursor(Qt::CrossCursor); }
    static QCursor pointingHand() { return QCursor(Qt::PointingHandCursor); }
    static QCursor openHand() { return QCursor(Qt::OpenHandCursor); }
    static QCursor closedHand() { return QCursor(Qt::ClosedHandCursor); }

    // True when name is a standard shape or a registered cursor.
    static bool contains(const QString& name);

    // The cursor of that name; the arrow for an unknown name.
    static QCursor named(const QString& name);

    // Registers (or replaces) a cursor drawn from an image. The hot spot is in
    // the pixmap's device-independent pixels and is clamped into the image.
    // Returns false (and registers nothing) for an empty name or a null pixmap.
    static bool registerCursor(const QString& name, const QPixmap& pixmap, QPoint hotSpot);
    static bool registerCursor(const QString& name, const QString& imagePath, QPoint hotSpot);
    static void unregisterCursor(const QString& name);

    // Names of the standard shapes followed by the registered ones.
    static QStringList names();

    // The application-wide cursor stack (a cursor shown over every window
    // until popped, for example during a long operation).
    static void push(const QCursor& cursor);
    static void pop();
    static int stackDepth();
};

} // namespace plat
