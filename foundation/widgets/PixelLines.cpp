/*
 * Draws hairlines by working out how many device pixels a logical unit covers and filling a
 * rectangle one such pixel thick.
 */
#include "foundation/widgets/PixelLines.h"

#include <QPaintDevice>
#include <QPainter>
#include <QWidget>
#include <cmath>

void TQDrawPixelLine(QPainter& painter, const QColor& color, double position, double inset,
    const QRectF& rect, bool horizontal, bool flipped)
{
    const QTransform t = painter.deviceTransform();
    // The minimum of 1e-6 keeps the divisions below finite when the transform collapses to
    // nothing.
    const double scale
        = std::max(1e-6, horizontal ? std::hypot(t.m12(), t.m22()) : std::hypot(t.m11(), t.m21()));
    const double pixel = 1.0 / scale;
    // At scale 2, 10.3 becomes floor(20.6) / 2 = 10. The 1e-9 stops a value just under a whole
    // pixel through rounding from dropping to the one before.
    auto snap = [&](double v) { return std::floor(v * scale + 1e-9) / scale; };
    QRectF line;
    if (horizontal) {
        const double y = flipped ? rect.top() + position : rect.bottom() - position - pixel;
        line = QRectF(rect.left() + inset, snap(y), rect.width() - 2 * inset, pixel);
    } else {
        const double x = flipped ? rect.right() - position - pixel : rect.left() + position;
        line = QRectF(snap(x), rect.top() + inset, pixel, rect.height() - 2 * inset);
    }
    if (line.width() <= 0 || line.height() <= 0)
        return;
    painter.save();
    // With antialiasing on, an edge between pixels would blend into two faint rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(line, color);
    painter.restore();
}

void TQBringSubviewToFront(QWidget* view)
{
    if (view)
        view->raise();
}
