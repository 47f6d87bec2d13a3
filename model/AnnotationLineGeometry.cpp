/*
 * Reads and edits a line annotation's end points, width, end styles and interior colour, and
 * answers hit tests and intersection questions about it. A change of an end point or the width
 * ends in placeLine(), which writes the points together with bounds refitted around them by a
 * margin that grows with the width. The undoable setters register the inverse before they write,
 * because it has to hold the former value, and each inverse is itself undoable. The tests work in
 * page space on the straight segment between the end points and share the small geometric
 * functions at the end.
 */
#include "model/AnnotationLineGeometry.h"

#include "foundation/Geometry.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationLine.h"
#include "model/AnnotationOwner.h"
#include "model/AnnotationSetterPattern.h"
#include "platform/pdf/PDFPage.h"
#include "services/AppServices.h"

#include <algorithm>
#include <cmath>

using plat::PDFAnnotation;
using plat::PDFAnnotationLine;

namespace {

// Sets both end points (page space) and the bounds at once.
void placeLine(PDFAnnotationLine& line, const QPointF& start, const QPointF& end, const QRectF& bounds)
{
    // Points in annotation coordinates are measured from the bounds' origin, so points and bounds
    // have to change together for the line to stay in place.
    line.setPointsAndBounds(start, end, bounds);
}

// Growing also gives a level or upright line, whose own rectangle is flat, a real area.
QRectF grown(const QRectF& r, double d)
{
    return r.adjusted(-d, -d, d, d);
}

// The ends of a line as the file and the drawing have them: the /LE
// entries as written and the names recorded at set-up.
struct LineEnds
{
    QStringList names;
    std::optional<QString> start;
    std::optional<QString> end;
};

// The recorded names stay unset for a line that is not of this program's class.
LineEnds lineEndsOf(const PDFAnnotationLine& line)
{
    LineEnds ends { line.lineEndNames(), std::nullopt, std::nullopt };
    if (auto* vrl = dynamic_cast<const VRL_PDFAnnotationLine*>(&line)) {
        ends.start = vrl->recordedStartName();
        ends.end = vrl->recordedEndName();
    }
    return ends;
}

// Puts the ends back exactly, as one undoable step (its inverse puts back
// what was there before).
void undoableRestoreLineEnds(PDFAnnotationLine& line, const LineEnds& ends)
{
    // Read before anything is written; taken later, the inverse would hold the new ends and undo
    // would change nothing.
    const LineEnds now = lineEndsOf(line);
    VRL_registerAnnotationUndo(
        line, [now](PDFAnnotation& a) { undoableRestoreLineEnds(static_cast<PDFAnnotationLine&>(a), now); });
    line.setLineEndNameList(ends.names);
    if (auto* vrl = dynamic_cast<VRL_PDFAnnotationLine*>(&line))
        vrl->setRecordedLineEndNames(ends.start, ends.end);
    VRL_finishAnnotationEdit(line);
}

// A new style for one end. The other end keeps its name as the file has it
// (a name the platform's styles do not know included); the edited end is
// drawn from its style from now on. Undo puts back the file's /LE exactly;
// the style the end already has writes nothing.
void setOneLineEnd(PDFAnnotationLine& line, bool start, int style)
{
    // Clamped before the comparison, so asking for 9 on an end that already has style 5 counts as
    // no change.
    style = std::clamp(style, 0, 5);
    if ((start ? line.startLineStyle() : line.endLineStyle()) == style)
        return;
    // Both ends are kept, not just the edited one, because undo puts the whole list of names back.
    const LineEnds before = lineEndsOf(line);
    VRL_registerAnnotationUndo(line,
        [before](PDFAnnotation& a) { undoableRestoreLineEnds(static_cast<PDFAnnotationLine&>(a), before); });
    if (start)
        line.setStartLineStyle(style);
    else
        line.setEndLineStyle(style);
    // The edited end loses its recorded name, since a name such as "Butt" would otherwise still
    // win over the new style in the drawing. The other end gets back the name it had.
    if (auto* vrl = dynamic_cast<VRL_PDFAnnotationLine*>(&line))
        vrl->setRecordedLineEndNames(start ? std::nullopt : before.start, start ? before.end : std::nullopt);
    VRL_finishAnnotationEdit(line);
}

} // namespace

// ---- width and bounds -----------------------------------------------------------------------------

double lineWidth(const PDFAnnotationLine& line)
{
    // A line without a border counts as width 0.
    const auto border = line.border();
    return border ? border->lineWidth() : 0.0;
}

// Changes only the width within the border, so its other properties stay; a line without a border
// gets a default one first. The bounds are refitted because their margin depends on the width. No
// undo step is registered here.
void setLineWidth(PDFAnnotationLine& line, double width)
{
    plat::PDFBorder border = line.border().value_or(plat::PDFBorder());
    border.setLineWidth(width);
    line.setBorder(border);
    setBoundsFromEndPoints(line);
}

QRectF pageBoundsFromEndPoints(const PDFAnnotationLine& line)
{
    // The bare rectangle, without the margin that setBoundsFromEndPoints() adds.
    return rectFromPoints(line.startPointInPageSpace(), line.endPointInPageSpace());
}

void setBoundsFromEndPoints(PDFAnnotationLine& line)
{
    // Both points are read in page space before the bounds are replaced.
    const QPointF s = line.startPointInPageSpace(), e = line.endPointInPageSpace();
    const double w = std::max(0.0, lineWidth(line));
    // The margin leaves room for the line ends, whose size also follows the square root of the
    // width. A line of width 4 from (10,10) to (110,10) gets a margin of 32 and so spans x from
    // -22 to 142 and y from -22 to 42.
    placeLine(line, s, e, grown(rectFromPoints(s, e), 16.0 * std::sqrt(w)));
    propagateChangesWithRect(line);
}

// ---- end points ---------------------------------------------------------------------------------------

namespace {
// Moves one end and keeps the other where it is on the page. The fixed end and the old bounds are
// read first, as placing the line replaces them.
void moveEnd(PDFAnnotationLine& line, const QPointF& p, bool start)
{
    const double margin = 16.0 * std::sqrt(std::max(0.0, lineWidth(line)));
    const QPointF other = start ? line.endPointInPageSpace() : line.startPointInPageSpace();
    const QRectF old = line.bounds();
    const QRectF n = grown(rectFromPoints(p, other), margin);
    if (start)
        placeLine(line, p, other, n);
    else
        placeLine(line, other, p, n);
    annotationDidChange(line);
    VRL_markDocumentDirtyForAnnotation(line);
    // The redraw covers the old and the new bounds; with the new ones alone, the line's former
    // image could stay on screen.
    propagateChangesWithRect(line, grown(old.united(n), 7));
}
} // namespace

void setStartPointInPageSpace(PDFAnnotationLine& line, const QPointF& point)
{
    moveEnd(line, point, true);
}
void setEndPointInPageSpace(PDFAnnotationLine& line, const QPointF& point)
{
    moveEnd(line, point, false);
}

void undoableSetStartPointInPageSpace(PDFAnnotationLine& line, const QPointF& point)
{
    // The inverse calls this same setter, so undoing registers the step that redoes it. The dirty
    // mark and the redraw come from moveEnd().
    if (!VRL_registerInverseIfChanged(line, line.startPointInPageSpace(), point,
            [](PDFAnnotationLine& l, const QPointF& v) { undoableSetStartPointInPageSpace(l, v); }))
        return;
    setStartPointInPageSpace(line, point);
}

void undoableSetEndPointInPageSpace(PDFAnnotationLine& line, const QPointF& point)
{
    if (!VRL_registerInverseIfChanged(line, line.endPointInPageSpace(), point,
            [](PDFAnnotationLine& l, const QPointF& v) { undoableSetEndPointInPageSpace(l, v); }))
        return;
    setEndPointInPageSpace(line, point);
}

// ---- styles, interior colour, width ----------------------------------------------------------------------

void undoableSetStartLineStyle(PDFAnnotationLine& line, int style)
{
    setOneLineEnd(line, true, style);
}

void undoableSetEndLineStyle(PDFAnnotationLine& line, int style)
{
    setOneLineEnd(line, false, style);
}

void undoableSetInteriorColor(PDFAnnotationLine& line, const QColor& color)
{
    if (!VRL_registerInverseIfChanged(line, line.interiorColor(), color,
            [](PDFAnnotationLine& l, const QColor& v) { undoableSetInteriorColor(l, v); }))
        return;
    line.setInteriorColor(color);
    // Undo puts back an old colour, which must not replace the colour the user last chose. The
    // shared services may be absent, hence the null test.
    if (!annotationIsUndoing(line))
        if (VRL_AppServices* app = VRL_AppServices::shared())
            app->lastUsedStyles().fillColor = color;
    VRL_finishAnnotationEdit(line);
}

void undoableSetLineWidth(PDFAnnotationLine& line, double width)
{
    if (!VRL_registerInverseIfChanged(
            line, lineWidth(line), width, [](PDFAnnotationLine& l, double v) { undoableSetLineWidth(l, v); }))
        return;
    // The new width is in place, with the bounds refitted, before the edit is finished.
    setLineWidth(line, width);
    VRL_finishAnnotationEdit(line);
}

// ---- handles and hit test
// ----------------------------------------------------------------------------------

bool VRL_pointInRect(const QPointF& p, const QRectF& r)
{
    // Normalizing handles rectangles with negative width or height. The left and top edges belong
    // to the rectangle, the right and bottom ones do not: from 10 with width 7, 10 is inside and
    // 17 is outside. An empty rectangle contains no point.
    const QRectF n = r.normalized();
    return p.x() >= n.left() && p.x() < n.right() && p.y() >= n.top() && p.y() < n.bottom();
}

// The handles keep a side of 7 on screen at every usable scale: at scale 2 they measure 3.5 page
// units, centred on the end points.
std::array<QRectF, 2> selectionThumbsForScaleFactor(const PDFAnnotationLine& line, double scale)
{
    const double s = VRL_usableScale(scale);
    const double half = 3.5 / s, side = 7.0 / s;
    const QPointF a = line.startPointInPageSpace(), b = line.endPointInPageSpace();
    return { QRectF(a.x() - half, a.y() - half, side, side), QRectF(b.x() - half, b.y() - half, side, side) };
}

// Handles are tested before the line, which runs through them, and the start wins where both
// overlap on a short line.
VRL_LineHitCode hitTestPoint(const PDFAnnotationLine& line, const QPointF& point, double scale)
{
    const auto thumbs = selectionThumbsForScaleFactor(line, scale);
    // Thin lines get 4 extra page units of reach, thick ones none. At scale 1, width 4 is hit
    // within 2 + 4 = 6 and width 6 within 3.
    const double padding = lineWidth(line) > 4 ? 0 : 4;
    if (VRL_pointInRect(point, thumbs[0]))
        return VRL_LineHitCode::StartHandle;
    if (VRL_pointInRect(point, thumbs[1]))
        return VRL_LineHitCode::EndHandle;
    if (hitTestPointOnStraightLine(
            line, point, line.startPointInPageSpace(), line.endPointInPageSpace(), padding, scale))
        return VRL_LineHitCode::OnLine;
    return VRL_LineHitCode::Miss;
}

bool VRL_pointNearSegment(const QPointF& q, const QPointF& a, const QPointF& b, double tolerance)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    // A segment without length has no direction to project on and counts as a miss, so such a line
    // can be hit only by its handles.
    if (!(len > 0))
        return false;
    const QPointF u = d / len;
    // t is the distance along the segment to the point nearest q on its line. With a (0,0), b
    // (10,0), q (5,3) and tolerance 4, t is 5, the squared offset 9 is below 16, and the ratio 0.5
    // makes it a hit.
    const double t = QPointF::dotProduct(q - a, u);
    const QPointF f = a + t * u;
    const QPointF off = q - f;
    const double ratio = t / len;
    // Comparing squares avoids a root. A distance equal to the tolerance misses, and so does a
    // point past either end: q (12,0) in that example has ratio 1.2.
    return tolerance * tolerance > QPointF::dotProduct(off, off) && ratio >= 0 && ratio <= 1;
}

bool hitTestPointOnStraightLine(const PDFAnnotationLine& line, const QPointF& point, const QPointF& a,
    const QPointF& b, double padding, double scale)
{
    // Half the width, but at least one screen unit: at scale 0.25 that unit is 4 page units. The
    // padding is not scaled.
    const double tolerance = std::max(lineWidth(line) / 2, 1.0 / VRL_usableScale(scale)) + padding;
    return VRL_pointNearSegment(point, a, b, tolerance);
}

// ---- measures
// ---------------------------------------------------------------------------------------------------

double lineLength(const PDFAnnotationLine& line)
{
    const QPointF d = line.startPoint() - line.endPoint();
    return std::sqrt(d.x() * d.x() + d.y() * d.y());
}

double lineDeltaX(const PDFAnnotationLine& line)
{
    return std::abs(line.endPoint().x() - line.startPoint().x());
}
double lineDeltaY(const PDFAnnotationLine& line)
{
    return std::abs(line.endPoint().y() - line.startPoint().y());
}

// ---- sides and intersections
// -------------------------------------------------------------------------------------

int pointOnSameSideOfLine(const QPointF& p, const QPointF& A, const QPointF& B, const QPointF& q)
{
    // Answers 1 when p and q lie on the same side of the line through A and B, -1 on opposite
    // sides, and 0 when they touch it, apart from the cases below. With A (0,0), B (10,0), p (5,3)
    // and q (5,-2), c1 is 30 and c2 is -20, so the answer is -1.
    const double c1 = (B.x() - A.x()) * (p.y() - A.y()) - (p.x() - A.x()) * (B.y() - A.y());
    if (c1 != 0) {
        // Measuring q from B instead of A gives the same sign, as both lie on the line.
        const double c2 = (B.x() - A.x()) * (q.y() - B.y()) - (q.x() - B.x()) * (B.y() - A.y());
        if (c2 != 0)
            return ((c1 > 0) == (c2 > 0)) ? 1 : -1;
    }
    const auto between
        = [](double v, double lo, double hi) { return v >= std::min(lo, hi) && v <= std::max(lo, hi); };
    // An upright line with both points on it.
    if (B.x() == A.x() && p.x() == A.x() && q.x() == B.x())
        return (between(p.y(), A.y(), B.y()) || between(q.y(), A.y(), B.y())) ? 0 : 1;
    // A level line with both points on it.
    if (B.y() == A.y() && p.y() == A.y() && q.y() == B.y())
        return (between(p.x(), A.x(), B.x()) || between(q.x(), A.x(), B.x())) ? 0 : 1;
    return 0;
}

int pointOnSameSideOfLine(const QPointF& p, const QRectF& line, const QPointF& q)
{
    // The rectangle serves as four numbers: its size holds the second point, not an extent.
    // QRectF(2, 3, 10, 5) means the line from (2,3) to (10,5), not to (12,8).
    return pointOnSameSideOfLine(p, line.topLeft(), QPointF(line.width(), line.height()), q);
}

namespace {
// Zero when the three points lie on one line; with y up, positive when b is to the left of the way
// from o to a.
double cross(const QPointF& o, const QPointF& a, const QPointF& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}
} // namespace

bool VRL_segmentsIntersect(const QPointF& s, const QPointF& e, const QPointF& a, const QPointF& b)
{
    // Four points on one line: the segments meet only where their spans
    // along that line overlap.
    if (cross(s, e, a) == 0 && cross(s, e, b) == 0) {
        QPointF dir = e - s;
        if (dir.isNull())
            dir = b - a;
        if (dir.isNull())
            return s == a;
        const auto along = [&](const QPointF& p) { return QPointF::dotProduct(p - s, dir); };
        // The ends are compared by their position along the shared direction. Spans that meet in
        // one point count: (0,0)-(10,0) and (10,0)-(20,0) give 100 <= 100.
        const double s0 = std::min(along(s), along(e)), s1 = std::max(along(s), along(e));
        const double a0 = std::min(along(a), along(b)), a1 = std::max(along(a), along(b));
        return a0 <= s1 && s0 <= a1;
    }
    const int r1 = pointOnSameSideOfLine(a, s, e, b);
    const int r2 = pointOnSameSideOfLine(s, a, b, e);
    // Each segment must have its ends on different sides of the other, or touching its line. One
    // test alone would accept a segment that crosses the other's extension beyond its end.
    return r1 <= 0 && r2 <= 0;
}

bool intersectsStraightLine(const PDFAnnotationLine& line, const QPointF& a, const QPointF& b)
{
    // Uses the centre line; the border width is not counted.
    return VRL_segmentsIntersect(line.startPointInPageSpace(), line.endPointInPageSpace(), a, b);
}

bool intersectsRect(const PDFAnnotationLine& line, const QRectF& rect)
{
    const QPointF s = line.startPointInPageSpace(), e = line.endPointInPageSpace();
    // A line wholly inside crosses no edge, so this test has to find it.
    if (VRL_pointInRect(s, rect) || VRL_pointInRect(e, rect))
        return true;
    const QRectF r = rect.normalized();
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    // Finds lines that pass through with both ends outside. It also finds an end lying on the
    // right or bottom edge, which VRL_pointInRect() leaves out.
    return VRL_segmentsIntersect(s, e, QPointF(minX, maxY), QPointF(maxX, maxY))
        || VRL_segmentsIntersect(s, e, QPointF(minX, minY), QPointF(maxX, minY))
        || VRL_segmentsIntersect(s, e, QPointF(minX, minY), QPointF(minX, maxY))
        || VRL_segmentsIntersect(s, e, QPointF(maxX, minY), QPointF(maxX, maxY));
}
