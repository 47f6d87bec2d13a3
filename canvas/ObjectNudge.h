// The vector a nudge moves objects by in page space: five times as far with
// Shift, and turned by the page's rotation so that it follows the screen.
#pragma once

#include <QPointF>

inline QPointF VRL_nudgeVector(double dx, double dy, bool shift, int pageRotation)
{
    const float factor = shift ? 5.0f : 1.0f;
    const double x = double(float(dx) * factor);
    const double y = double(float(dy) * factor);
    switch (((pageRotation % 360) + 360) % 360) {
    case 90:
        return QPointF(-y, x);
    case 180:
        return QPointF(-x, -y);
    case 270:
        return QPointF(y, -x);
    default:
        return QPointF(x, y);
    }
}
