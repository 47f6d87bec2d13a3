// Lines one device pixel thick, snapped to the pixel grid.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// Draws a line one device pixel thick across (horizontal) or up (vertical)
// `rect`: a horizontal line `position` above the rectangle's bottom edge (below
// its top edge when `flipped`, so that position 0 with `flipped` is the top
// pixel row); a vertical line `position` right of its left edge (left of its
// right edge when `flipped`). The line is shortened by `inset` at both ends.
void TQDrawPixelLine(QPainter& painter, const QColor& color, double position, double inset,
    const QRectF& rect, bool horizontal, bool flipped);

// Brings the widget to the front of its parent's children.
void TQBringSubviewToFront(QWidget* view);
