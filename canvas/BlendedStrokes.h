// Strokes drawn in a blend mode other than normal (the grid below the
// contents is multiplied onto the page) on a raster device. The painter
// blends such strokes a few hundred spans at a time and hands each batch to
// other threads, waiting for them: a page's grid then takes tens of
// milliseconds, far more on a busy machine. Here the pixels each path lights,
// stroked normally, are found once in masks of small tiles and kept as
// rectangles of one colour; each paint blends those rectangles onto the
// device, stroke after stroke, in pieces small enough to be blended at once:
// the result is the same, pixel for pixel. Where the strokes land decides
// their pixels only up to whole device pixels, so scrolling, and every page
// of the same size, use the pixels found once until the zoom, the page's
// size, the paths or their pens change.
#pragma once

#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <vector>

class QPainter;

namespace VRL_BlendedStrokes {

struct Stroke
{
    QPainterPath path;
    QPen pen;
};

// Strokes the paths in order with their pens in the painter's composition
// mode, clipped to the rectangle (user space) and the painter's clip, as
// drawPath() strokes them without antialiasing. The painter blends each line
// of a path on its own, twice where two meet, and a lit pixel once: the lines
// of one path must not meet. False, with nothing drawn, when this painter is
// not one it can draw for (not a raster device, normal blending, antialiasing
// on, an opacity, a transform that turns or skews, a device pixel ratio that
// does not map whole pixels to whole pixels) or a path holds anything but
// horizontal and vertical lines.
bool stroke(QPainter& painter, const std::vector<Stroke>& strokes, const QRectF& clip);

} // namespace VRL_BlendedStrokes
