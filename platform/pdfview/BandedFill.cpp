#include "platform/pdfview/BandedFill.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace plat {

void fillInBands(QPainter& painter, const QRectF& rect, const QColor& color)
{
    constexpr int kDeviceRows = 64;
    // Bands meet on whole device rows only when the transform maps whole
    // units to whole pixels; otherwise the fill goes in one piece.
    const QTransform toDevice = painter.deviceTransform();
    const double ratio = toDevice.m22();
    const int rows = int(kDeviceRows / std::max(ratio, 1.0));
    if (color.alpha() == 255 || toDevice.type() > QTransform::TxScale || ratio != std::floor(ratio)
        || toDevice.m11() != ratio || ratio < 1 || toDevice.dy() != std::floor(toDevice.dy()) || rows < 1
        || !rect.isValid()) {
        painter.fillRect(rect, color);
        return;
    }
    const QRect cover = rect.toAlignedRect().adjusted(0, -1, 0, 1);
    for (int top = cover.top(); top <= cover.bottom(); top += rows) {
        painter.save();
        painter.setClipRect(
            QRect(cover.left() - 1, top, cover.width() + 2, std::min(rows, cover.bottom() + 1 - top)),
            Qt::IntersectClip);
        painter.fillRect(rect, color);
        painter.restore();
    }
}

} // namespace plat
