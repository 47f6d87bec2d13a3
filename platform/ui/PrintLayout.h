// Where a page goes on the paper: the transform from a page's user space (its
// box, turned by the page's own rotation) to the paper's user space, by the
// scaling mode (none, fit, only scale down large pages) and auto-rotation (a
// page whose orientation differs from the printable area's is turned a
// quarter counter-clockwise). The page is centred in the printable area.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace plat {

struct PrintLayout
{
    QTransform transform;
    double scale = 1.0;
    bool rotated = false;
    // The page's outline on the paper.
    QRectF placedRect;

    // box: the page's box in its user space; pageRotation: 0, 90, 180 or 270
    // (clockwise, other values are taken modulo quarter turns).
    static PrintLayout compute(
        const QRectF& box, int pageRotation, const QRectF& area, int scalingMode, bool autoRotate);
};

} // namespace plat
