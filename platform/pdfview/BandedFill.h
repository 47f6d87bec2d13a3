// Fills that are not opaque, a band of rows at a time. The raster painter
// hands a blend of more than 95 rows to other threads in pieces and waits for
// them: on a busy machine the paint then waits for threads to be scheduled.
// A band of at most 64 device rows is blended on the painting thread.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace plat {

// Fills the rectangle (user space, no transform beyond the device's pixel
// ratio) in the colour, lighting exactly the pixels fillRect() lights.
void fillInBands(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace plat
