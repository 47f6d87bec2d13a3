// Path additions: regular polygons, the path/rectangle test and inner shadows.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// A regular polygon inscribed in the unit circle, first vertex (1, 0), vertices
// counter-clockwise; 0 or 1 sides give only the move to (1, 0).
QPainterPath TQ_bezierPathForRegularPolygonWithNumberOfSides(unsigned sides);

// The same polygon scaled into the ellipse of `rect`, first vertex at the
// middle of its right edge.
QPainterPath TQ_polygonInRect(const QRectF& rect, unsigned sides);

// Whether an outline of the path (its segments and curves) meets the
// rectangle. Curves are tested to within lineWidth + 1.
bool TQ_intersectsRect(const QPainterPath& path, const QRectF& rect, double lineWidth = 1.0);

// A shadow: offset in the painter's coordinates, blur radius, colour.
struct TQShadow
{
    QPointF offset;
    double blurRadius = 0;
    QColor color = QColor(0, 0, 0, 85);
};

// Paints a shadow that falls inward from the path's edge, inside the path.
void fillWithInnerShadow(QPainter* painter, const QPainterPath& path, const TQShadow& shadow);
