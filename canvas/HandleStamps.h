// Handle circles drawn many times over in one paint (the handles of every
// selected annotation). On a raster device each circle is stamped from an
// image of one circle, drawn once per size, style and pixel ratio with the
// same antialiased pen and fill as a drawn ellipse, and placed on whole
// device pixels; on any other device (a printer, a recording canvas) and
// under a transform that skews or turns by other than quarter turns, each is
// drawn as an ellipse.
#pragma once

#include <QBrush>
#include <QPen>
#include <QRectF>

#include <vector>

class QPainter;

namespace VRL_HandleStamps {

// Circles in the squares (the painter's user space), with the pen and brush
// (stamped only with a cosmetic pen). Leaves the painter's pen and brush set
// to them.
void drawCircles(QPainter& painter, const std::vector<QRectF>& squares, const QPen& pen, const QBrush& brush);

// Whether drawCircles() stamps on this painter now.
bool stamps(const QPainter& painter);

} // namespace VRL_HandleStamps
