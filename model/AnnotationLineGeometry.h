// What the canvas needs to select, drag and measure line annotations, for
// any line annotation (the program's class inherits it): end points in page
// space with setters that refit the bounds, undoable setters of the end
// points, line-end styles, interior colour and line width, the two selection
// handles, the hit test, length and extents, and segment intersection tests.
//
// The PDF layer keeps a line's points relative to the origin of its bounds
// (startPoint, endPoint) and in page space (startPointInPageSpace, ...).
#pragma once

#include "platform/pdf/PDFAnnotationShapes.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <array>

// What lies under a point of a line (a line annotation or the drawing-object
// line), read by the canvas.
enum class VRL_LineHitCode : int {
    Miss = 0,
    OnLine = 5,
    StartHandle = 11,
    EndHandle = 12,
};

// The border's line width (0 without a border).
double lineWidth(const plat::PDFAnnotationLine& line);
// Sets the border's line width (a line without a border gets one) and refits
// the bounds around the end points.
void setLineWidth(plat::PDFAnnotationLine& line, double width);

// Refits the bounds around the two end points, grown by 16 times the square
// root of the line width, keeping the line where it is on the page; asks for
// a redraw.
void setBoundsFromEndPoints(plat::PDFAnnotationLine& line);
// The page rectangle spanned by the end points, without margin.
QRectF pageBoundsFromEndPoints(const plat::PDFAnnotationLine& line);

// Move one end point (page space), keep the other, refit the bounds with a
// margin of 16 times the square root of the line width; announce the change,
// mark the document as changed and redraw the union of the old and new
// bounds grown by 7 points. Not undoable (the canvas calls them while a
// handle is dragged).
void setStartPointInPageSpace(plat::PDFAnnotationLine& line, const QPointF& point);
void setEndPointInPageSpace(plat::PDFAnnotationLine& line, const QPointF& point);
void undoableSetStartPointInPageSpace(plat::PDFAnnotationLine& line, const QPointF& point);
void undoableSetEndPointInPageSpace(plat::PDFAnnotationLine& line, const QPointF& point);

// Line-end styles in the platform's numbering (0 none ... 5 closed arrow).
// Before anything else they drop the line-end names read from the file, so
// that both ends follow the platform's styles from then on.
void undoableSetStartLineStyle(plat::PDFAnnotationLine& line, int style);
void undoableSetEndLineStyle(plat::PDFAnnotationLine& line, int style);
// Also remembers the colour as the last fill colour (not while undoing).
void undoableSetInteriorColor(plat::PDFAnnotationLine& line, const QColor& color);
// Through setLineWidth (the bounds follow).
void undoableSetLineWidth(plat::PDFAnnotationLine& line, double width);

// Two squares of side 7/scale centred on the start and the end point.
std::array<QRectF, 2> selectionThumbsForScaleFactor(const plat::PDFAnnotationLine& line, double scale);
// The start handle, the end handle, the line, or a miss, in that order of precedence.
VRL_LineHitCode hitTestPoint(const plat::PDFAnnotationLine& line, const QPointF& point, double scale);
// Whether the point lies within max(w/2, 1/scale) + padding of the segment
// from a to b (w: the line's width); a segment of length 0 is never hit.
bool hitTestPointOnStraightLine(const plat::PDFAnnotationLine& line, const QPointF& point, const QPointF& a,
    const QPointF& b, double padding, double scale);
bool VRL_pointNearSegment(const QPointF& point, const QPointF& a, const QPointF& b, double tolerance);

// Length and extents of the line.
double lineLength(const plat::PDFAnnotationLine& line);
double lineDeltaX(const plat::PDFAnnotationLine& line);
double lineDeltaY(const plat::PDFAnnotationLine& line);

// 1 when p and q lie on the same side of the line through a and b, -1 on
// opposite sides, 0 when one of them touches it (for points on the line, see
// the implementation). The rectangle form carries the line as its origin
// and, in its size, the second point.
int pointOnSameSideOfLine(const QPointF& p, const QPointF& a, const QPointF& b, const QPointF& q);
int pointOnSameSideOfLine(const QPointF& p, const QRectF& line, const QPointF& q);

// Whether the segments from s to e and from a to b meet (touching counts;
// collinear segments meet only where they overlap).
bool VRL_segmentsIntersect(const QPointF& s, const QPointF& e, const QPointF& a, const QPointF& b);
bool intersectsStraightLine(const plat::PDFAnnotationLine& line, const QPointF& a, const QPointF& b);
bool intersectsRect(const plat::PDFAnnotationLine& line, const QRectF& rect);

// The platform's point-in-rectangle test: minimum edges inside, maximum
// edges outside.
bool VRL_pointInRect(const QPointF& p, const QRectF& r);
