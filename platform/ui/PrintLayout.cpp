/*
 * Computes how one page box lands on the printable area: it settles the turn first, then the scale
 * for the turned size, then the centred position, and joins them into one transform.
 */
#include "platform/ui/PrintLayout.h"

#include "platform/ui/PrintInfo.h"

#include <algorithm>

namespace plat {

namespace {

// Clockwise quarter turns of a w x h box sitting at the origin (y up).
QTransform quarterTurn(int degrees, double w, double h)
{
    // For 90 degrees, (x, y) goes to (y, w - x), so the turned box again starts at the origin and
    // measures h x w.
    switch (degrees) {
    case 90:
        return QTransform(0, -1, 1, 0, 0, w);
    case 180:
        return QTransform(-1, 0, 0, -1, w, h);
    case 270:
        return QTransform(0, 1, -1, 0, h, 0);
    default:
        return QTransform();
    }
}

} // namespace

PrintLayout PrintLayout::compute(
    const QRectF& box, int pageRotation, const QRectF& area, int scalingMode, bool autoRotate)
{
    PrintLayout out;
    const double w = box.width();
    const double h = box.height();
    if (w <= 0 || h <= 0 || area.width() <= 0 || area.height() <= 0)
        return out;
    // Brings negative and odd angles to a quarter turn: -90 becomes 270, 100 becomes 90.
    int rotation = ((pageRotation % 360) + 360) % 360;
    rotation -= rotation % 90;
    bool sideways = rotation == 90 || rotation == 270;
    double dw = sideways ? h : w;
    double dh = sideways ? w : h;
    // Square pages or areas gain nothing from a turn. An 800 x 600 page on a 500 x 700 area
    // becomes 600 x 800, and fits at 500 / 600 = 0.83.
    if (autoRotate && dw != dh && area.width() != area.height()
        && (dw > dh) != (area.width() > area.height())) {
        rotation = (rotation + 270) % 360;
        std::swap(dw, dh);
        out.rotated = true;
    }
    const double fit = std::min(area.width() / dw, area.height() / dh);
    switch (scalingMode) {
    case PrintInfo::NoScaling:
        out.scale = 1.0;
        break;
    case PrintInfo::ScaleDownLarge:
        out.scale = std::min(1.0, fit);
        break;
    default:
        out.scale = fit;
        break;
    }
    const double pw = dw * out.scale;
    const double ph = dh * out.scale;
    const QPointF origin(area.center().x() - pw / 2, area.center().y() - ph / 2);
    // Factors apply left to right; quarterTurn() needs the box at the origin and its unturned
    // size.
    out.transform = QTransform::fromTranslate(-box.left(), -box.top()) * quarterTurn(rotation, w, h)
        * QTransform::fromScale(out.scale, out.scale) * QTransform::fromTranslate(origin.x(), origin.y());
    out.placedRect = QRectF(origin, QSizeF(pw, ph));
    return out;
}

} // namespace plat
