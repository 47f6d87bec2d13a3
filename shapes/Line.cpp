/*
 * Models a straight segment as two points packed into the base's bounds and derives its box,
 * length, direction, hit areas and drawing from them. Changes to either point or to the rotation
 * end in setBounds(), so that rectangle is the single source of the geometry. For drawing, angle()
 * places the end decorations, the body is cut back to their join points, and the decorations go on
 * top. The undoable setters register their inverse first, then change the value, then report the
 * changed area through propagateChangesWithRect().
 */
#include "shapes/Line.h"

#include "foundation/Geometry.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "shapes/ShapeSupport.h"

#include <QPainter>

#include <cmath>
#include <optional>

using namespace shapes;

namespace {

// The platform's point-in-rectangle test: lower edges in, upper edges out.
bool pointInRect(const QPointF& p, const QRectF& r)
{
    // A rectangle of zero or negative size contains no point, so callers pass a normalized one.
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

} // namespace

std::shared_ptr<VRL_Line> VRL_Line::create(const PagePtr& page, const QRectF& startAndEnd)
{
    return VRL_makeShape<VRL_Line>(page, startAndEnd);
}

std::shared_ptr<VRL_Line> VRL_Line::create(const PagePtr& page, const QPointF& start, const QPointF& end)
{
    return create(page, QRectF(start.x(), start.y(), end.x(), end.y()));
}

void VRL_Line::initWithPage(const PagePtr& page, const QRectF& bounds)
{
    VRL_Shape::initWithPage(page, bounds);
    // The fields themselves start at 0, so a line from newInstance() has decorations of no size
    // until this, a copy or a decode sets the scales.
    m_startShapeScale = 1.0;
    m_endShapeScale = 1.0;
    // Transparent is a valid colour, so fillAndStrokeDecoration() keeps it and nothing shows; an
    // invalid QColor would fall back to the stroke colour.
    m_startShapeFillColor = QColor(Qt::transparent);
    m_endShapeFillColor = QColor(Qt::transparent);
    // The rectangle's size is really the end point, so the extent is a difference: bounds (10, 20,
    // 110, 70) give 100 by 50.
    m_originalSize = QSizeF(std::abs(bounds.width() - bounds.x()), std::abs(bounds.height() - bounds.y()));
}

QStringList VRL_Line::classChain() const
{
    return { QStringLiteral("VRL_Line"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_Line::newInstance() const
{
    return std::make_shared<VRL_Line>();
}

// ---------------------------------------------------------------------------
// Geometry

void VRL_Line::setStartPoint(const QPointF& p)
{
    // Both points share one rectangle, so the other end is read back and written again unchanged.
    const QPointF e = endPoint();
    setBounds(QRectF(p.x(), p.y(), e.x(), e.y()));
}

void VRL_Line::setEndPoint(const QPointF& p)
{
    const QPointF s = startPoint();
    setBounds(QRectF(s.x(), s.y(), p.x(), p.y()));
}

double VRL_Line::width() const
{
    return std::abs(endPoint().x() - startPoint().x());
}
double VRL_Line::height() const
{
    return std::abs(endPoint().y() - startPoint().y());
}

QPointF VRL_Line::bottomLeft() const
{
    const QPointF s = startPoint(), e = endPoint();
    // Each coordinate is chosen separately, so the corner need not lie on the line: from (0, 10)
    // to (20, 0) it is (0, 0).
    return QPointF(std::min(s.x(), e.x()), std::min(s.y(), e.y()));
}

QPointF VRL_Line::topRight() const
{
    const QPointF s = startPoint(), e = endPoint();
    return QPointF(std::max(s.x(), e.x()), std::max(s.y(), e.y()));
}

double VRL_Line::horizontalCenter() const
{
    return bottomLeft().x() + width() / 2;
}
double VRL_Line::verticalCenter() const
{
    return bottomLeft().y() + height() / 2;
}

double VRL_Line::length() const
{
    const QPointF d = endPoint() - startPoint();
    return std::hypot(d.x(), d.y());
}

// The dot product with a vector along +x gives 0 to 180 for either side, and the y difference then
// picks the half turn. From (0, 0), an end at (0, 5) gives 90, (-5, 0) gives 180, (0, -5) gives
// 360 - 90 = 270, and (5, 0) gives 360 rather than 0.
double VRL_Line::angle() const
{
    const QPointF s = startPoint(), e = endPoint();
    const double len = length();
    if (len == 0)
        return 360; // no direction: treated as pointing right
    const QPointF r(10, 0);
    // Rounding can push the quotient just past 1 or -1, where acos() returns NaN, hence the clamp.
    // The 10 is the length of r and cancels out.
    const double c = std::clamp(dot(e - s, r) / (len * 10), -1.0, 1.0);
    const double theta = std::acos(c) * 180.0 / M_PI;
    return e.y() > s.y() ? theta : 360 - theta;
}

// Rotation runs against angle(), hence the minus before the sine. A line of length 10 from (0, 0)
// set to 90 ends at (0, -10); angle() then answers 270 and rotation() 360 - 270 = 90.
void VRL_Line::setRotation(double r)
{
    const double len = length();
    const double rad = degreesToRadians(r);
    setEndPoint(startPoint() + QPointF(len * std::cos(rad), -len * std::sin(rad)));
}

void VRL_Line::rotatePath(QPainterPath& path, const QPointF& point, double degrees)
{
    if (degrees == 0)
        return;
    path = rotationAbout(point, degrees).map(path);
}

// ---------------------------------------------------------------------------
// Decorations

QTransform VRL_Line::decorationTransform(bool atEnd) const
{
    // Decorations have u = 0 at the tip and u growing into the line, which at the end point is
    // against the line's direction, hence the mirroring. It must precede the translation, or the
    // tip's position would be mirrored too. For a line pointing right to (100, 50), local (8, 0)
    // lands on (92, 50).
    const QPointF tip = atEnd ? endPoint() : startPoint();
    // Local (u, v) -> page: along the line from the tip (mirrored at the end),
    // then turned with the line.
    const QTransform place
        = (atEnd ? QTransform::fromScale(-1, 1) : QTransform()) * QTransform::fromTranslate(tip.x(), tip.y());
    const double a = angle();
    return a == 0 ? place : place * rotationAbout(tip, a);
}

// Builds the outline in local coordinates, with heads 8s long and 8s wide, and maps it to the page
// at the end. joinPoint() holds the matching depths, so a shape changed here needs its distance
// changed there. The empty path for other codes makes fillAndStrokeDecoration() return at once.
QPainterPath VRL_Line::decorationPath(quint64 type, double s, bool atEnd) const
{
    const double lw = m_lineWidth;
    // A zero line width counts as 1 here, so that the parts of a compound decoration still stand
    // apart.
    const double w = lw != 0 ? lw : 1;
    QPainterPath p;
    auto arrow = [&](double u0) {
        p.moveTo(u0, 0);
        p.lineTo(u0 + 8 * s, 4 * s);
        p.lineTo(u0 + 8 * s, -4 * s);
        p.closeSubpath();
    };
    auto curved = [&](double u0) {
        p.moveTo(u0, 0);
        p.lineTo(u0 + 8 * s, 4 * s);
        // The base bulges towards the tip. Halfway along the curve u is (8 + 3*5 + 3*5 + 8) / 8 =
        // 5.75 times s past u0, the depth joinPoint() uses for curved heads.
        p.cubicTo(u0 + 5 * s, 2 * s, u0 + 5 * s, -2 * s, u0 + 8 * s, -4 * s);
        p.closeSubpath();
    };
    // Left open, so the stroke draws two arms without a base line.
    auto chevron = [&](double u0) {
        p.moveTo(u0 + 8 * s, 4 * s);
        p.lineTo(u0, 0);
        p.lineTo(u0 + 8 * s, -4 * s);
    };
    switch (type) {
    case 1:
        arrow(0);
        break;
    case 2:
        arrow(0);
        // With s = 1 and line width 2 the second head runs from 9 to 17, and the body joins at 16,
        // just inside it.
        arrow(8 * s + w / 2);
        break;
    case 3:
        // The bar grows by half the line width on both sides and the head starts one line width
        // in: s = 1 and width 2 give a bar from v = 4 + 1 = 5 to -5 and a head from u = 2 to 10.
        p.moveTo(0, 4 * s + lw / 2);
        p.lineTo(0, -4 * s - lw / 2);
        arrow(w);
        break;
    case 4:
        curved(0);
        break;
    case 5:
        p.moveTo(0, 4 * s + lw / 2);
        p.lineTo(0, -4 * s - lw / 2);
        curved(w);
        break;
    case 6:
        p.moveTo(0, 4 * s);
        p.lineTo(0, -4 * s);
        break;
    case 7:
        chevron(0);
        break;
    case 8:
        chevron(0);
        chevron(8 * s);
        break;
    case 9:
        p.moveTo(0, 4 * s + w / 2);
        p.lineTo(0, -4 * s - w / 2);
        chevron(w);
        break;
    case 10:
        // Spans u = 0 to 8s, so it touches the tip and the body joins at its far side.
        p.addEllipse(QRectF(0, -4 * s, 8 * s, 8 * s));
        break;
    case 11:
        p.addRect(QRectF(0, -4 * s, 8 * s, 8 * s));
        break;
    default:
        return QPainterPath();
    }
    return decorationTransform(atEnd).map(p);
}

QPainterPath VRL_Line::pathForStartShape() const
{
    return decorationPath(m_startShapeType, m_startShapeScale, false);
}
QPainterPath VRL_Line::pathForEndShape() const
{
    return decorationPath(m_endShapeType, m_endShapeScale, true);
}

// Finds where the body stops, so that a thick line does not stick out past the tip of a pointed
// head. The depth d is mapped with the decoration's own transform, which keeps the two aligned.
QPointF VRL_Line::joinPoint(quint64 type, double s, bool atEnd) const
{
    double d = 8 * s;
    switch (type) {
    case 0:
        return atEnd ? endPoint() : startPoint();
    case 1:
    case 10:
    case 11:
        d = 8 * s;
        break;
    case 2:
        d = 16 * s;
        break;
    case 3:
        d = m_lineWidth + 8 * s;
        break;
    case 4:
        d = 5.75 * s;
        break;
    case 5:
        d = m_lineWidth + 5.75 * s;
        break;
    // A bar or open head has no solid area to take over from the body, so the body runs on to the
    // tip.
    case 6:
    case 7:
    case 8:
    case 9:
        d = 0;
        break;
    default:
        d = 8 * s;
        break;
    }
    return decorationTransform(atEnd).map(QPointF(d, 0));
}

QPointF VRL_Line::pointForStartShapeJoin() const
{
    return joinPoint(m_startShapeType, m_startShapeScale, false);
}
QPointF VRL_Line::pointForEndShapeJoin() const
{
    return joinPoint(m_endShapeType, m_endShapeScale, true);
}

// ---------------------------------------------------------------------------
// Hit testing

QList<QRectF> VRL_Line::selectionThumbsForScaleFactor(double s) const
{
    // The start handle comes first and the end handle second; hitTestPoint() indexes the list by
    // that order. Dividing by s keeps the size on screen constant: at s = 2 a handle is 3.5 units
    // wide and begins 1.75 before its point.
    QList<QRectF> out;
    for (const QPointF& p : { startPoint(), endPoint() })
        out << QRectF(p.x() - 3.5 / s, p.y() - 3.5 / s, 7 / s, 7 / s);
    return out;
}

VRL_LineHitCode VRL_Line::hitTestPoint(const QPointF& p, double s) const
{
    const PagePtr pg = page();
    // Handles are sized by the page's canvas scale, while the argument s affects just the
    // tolerance around the line.
    const QList<QRectF> thumbs = selectionThumbsForScaleFactor(canvasScaleFactorFor(pg.get()));
    // Thin lines get extra reach. At s = 1, width 2 is hit within max(1, 1) + 4 = 5 of the centre
    // line, and width 10 within 5 + 0 = 5.
    const double padding = m_lineWidth <= 4 ? 4 : 0;
    // Handles are tested before the line because they overlap it; where both handles overlap, the
    // start wins.
    if (pointInRect(p, thumbs[0]))
        return VRL_LineHitCode::StartHandle;
    if (pointInRect(p, thumbs[1]))
        return VRL_LineHitCode::EndHandle;
    if (hitTestPoint(p, startPoint(), endPoint(), padding, s))
        return VRL_LineHitCode::OnLine;
    return VRL_LineHitCode::Miss;
}

// Projects p onto the segment and compares squared distances, which saves a square root. From (0,
// 0) to (10, 0), p = (4, 3) gives u = 4, foot (4, 0) and squared distance 9, a hit for t = 5 since
// 25 > 9.
bool VRL_Line::hitTestPoint(
    const QPointF& p, const QPointF& a, const QPointF& b, double padding, double s) const
{
    const double t = std::max(m_lineWidth / 2, 1 / (s > 0 ? s : 1)) + padding;
    const QPointF ab = b - a;
    const double len = std::hypot(ab.x(), ab.y());
    // Without length there is no direction to project on and the divisions below would be by zero,
    // so such a line can be hit at its handles but not here.
    if (len == 0)
        return false;
    const double u = dot(p - a, ab) / len;
    const QPointF foot = a + ab * (u / len);
    const QPointF d = p - foot;
    // Fraction of the way from a to b. Points beyond an end miss however close they are: (12, 0)
    // in the example above gives 1.2.
    const double r = u / len;
    return t * t > dot(d, d) && r >= 0 && r <= 1;
}

int VRL_Line::pointOnSameSideOfLine(const QPointF& a, const QRectF& seg, const QPointF& b)
{
    const double x1 = seg.x(), y1 = seg.y(), x2 = seg.width(), y2 = seg.height();
    const double dx = x2 - x1, dy = y2 - y1;
    // The sign of the cross product tells the side. Measuring one point from each end is fine, as
    // both ends lie on the line. For (0, 0) to (10, 0), the points (5, 3) and (5, -2) give 30 and
    // -20, hence -1.
    const double ca = dx * (a.y() - y1) - (a.x() - x1) * dy;
    const double cb = dx * (b.y() - y2) - (b.x() - x2) * dy;
    if (ca != 0 && cb != 0)
        return ((ca < 0) != (cb < 0)) ? -1 : 1;
    auto between
        = [](double v, double lo, double hi) { return v >= std::min(lo, hi) && v <= std::max(lo, hi); };
    // From here on at least one point lies on the segment's line. If both do and the segment is
    // upright, its extent decides: for (0, 0) to (0, 10), points at y = 12 and y = 20 give 1. The
    // next test does the same for a level segment.
    if (dx == 0 && a.x() == x1 && b.x() == x2)
        return (between(a.y(), y1, y2) || between(b.y(), y1, y2)) ? 0 : 1;
    if (dy == 0 && a.y() == y1 && b.y() == y2)
        return (between(a.x(), x1, x2) || between(b.x(), x1, x2)) ? 0 : 1;
    return 0;
}

// One test alone would show that a segment crosses the other's endless line, so both must pass,
// each with the roles exchanged.
bool VRL_Line::intersectsStraightLine(const QPointF& a, const QPointF& b) const
{
    const QPointF s = startPoint(), e = endPoint();
    return pointOnSameSideOfLine(a, QRectF(s.x(), s.y(), e.x(), e.y()), b) <= 0
        && pointOnSameSideOfLine(s, QRectF(a.x(), a.y(), b.x(), b.y()), e) <= 0;
}

bool VRL_Line::intersectsRect(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    // A line wholly inside crosses no edge, so the end points are tested before the four edges.
    if (pointInRect(startPoint(), r) || pointInRect(endPoint(), r))
        return true;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    return intersectsStraightLine({ x, y + h }, { x + w, y + h })
        || intersectsStraightLine({ x, y }, { x + w, y }) || intersectsStraightLine({ x, y }, { x, y + h })
        || intersectsStraightLine({ x + w, y }, { x + w, y + h });
}

// ---------------------------------------------------------------------------
// Drawing

void VRL_Line::fillAndStrokeDecoration(QPainter& painter, const QPainterPath& path, const QColor& fill)
{
    if (path.isEmpty())
        return;
    // A decoration without a colour of its own takes the colour set last,
    // the body's stroke colour.
    const QColor f = fill.isValid() ? fill : m_strokeColor;
    if (f.isValid())
        painter.fillPath(path, withOpacity(f, m_opacity));
    // This pen is built here instead of with strokePen(), so the outline is solid whatever dash
    // the body has.
    if (m_strokeStyle != 0 && m_strokeColor.isValid()) {
        QPen pen(withOpacity(m_strokeColor, m_opacity));
        pen.setWidthF(m_lineWidth);
        pen.setCapStyle(m_lineCapStyle == 1 ? Qt::RoundCap
                : m_lineCapStyle == 2       ? Qt::SquareCap
                                            : Qt::FlatCap);
        pen.setJoinStyle(m_lineJoinStyle == 1 ? Qt::RoundJoin
                : m_lineJoinStyle == 2        ? Qt::BevelJoin
                                              : Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(path, pen);
    }
}

void VRL_Line::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox)
{
    QPainter& painter = canvas.painter();
    painter.save();
    // A line without length has no direction: no decorations, nothing to join.
    const bool directed = length() > 0;
    // A decorated end pulls the body back to the join point; an undecorated one keeps the point
    // itself.
    const QPointF a = (m_startShapeType != 0 && directed) ? pointForStartShapeJoin() : startPoint();
    const QPointF b = (m_endShapeType != 0 && directed) ? pointForEndShapeJoin() : endPoint();
    QPainterPath body;
    body.moveTo(a);
    body.lineTo(b);
    // A line has no interior, so its fill is a solid pen of the line's width, laid under the
    // stroke.
    if (m_drawsFill && m_fillColor.isValid()) {
        // The scope lives until the end of this block, so it is gone before the stroke is drawn.
        std::optional<plat::BlendModeScope> blend;
        if (m_fillBlendMode != 0)
            blend.emplace(canvas, canvasBlendMode(m_fillBlendMode));
        QPen solid(withOpacity(m_fillColor, m_opacity));
        solid.setWidthF(m_lineWidth);
        solid.setCapStyle(m_lineCapStyle == 1 ? Qt::RoundCap
                : m_lineCapStyle == 2         ? Qt::SquareCap
                                              : Qt::FlatCap);
        painter.strokePath(body, solid);
    }
    if (m_strokeColor.isValid()) {
        QPen pen = strokePen(withOpacity(m_strokeColor, m_opacity));
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(body, pen);
    }
    if (directed && m_startShapeType != 0)
        fillAndStrokeDecoration(painter, pathForStartShape(), m_startShapeFillColor);
    if (directed && m_endShapeType != 0)
        fillAndStrokeDecoration(painter, pathForEndShape(), m_endShapeFillColor);
    painter.restore();
}

void VRL_Line::propagateChangesWithRect(const QRectF& rect)
{
    const PagePtr p = page();
    const double s = canvasScaleFactorFor(p.get());
    // A zero rectangle stands for the line's own box. The margin covers half the pen and the
    // handles: width 3 at scale 2 gives 2 + 3.5 = 5.5.
    QRectF r = isZeroRect(rect) ? rectFromPoints(startPoint(), endPoint()) : rect;
    r = grown(r, std::ceil(m_lineWidth / 2) + 7 / (s > 0 ? s : 1));
    // rotation() is 0 just for a line pointing right or without length, so other lines on a page
    // report the whole media box.
    if (rotation() != 0 && p)
        r = mediaBoxBounds(p.get());
    postChange(this, r);
}

// ---------------------------------------------------------------------------
// Undoable changes

void VRL_Line::undoableSetBounds(const QRectF& n)
{
    if (sameRect(n, bounds()))
        return;
    // The inverse calls this same method, so running it registers the opposite step in turn. The
    // old bounds must be captured before setBounds().
    registerUndo([this, old = bounds()] { undoableSetBounds(old); });
    setBounds(n);
    const PagePtr p = page();
    propagateChangesWithRect(p ? mediaBoxBounds(p.get()) : QRectF());
}

void VRL_Line::undoableSetRotation(double r)
{
    const double old = rotation();
    if (r != old) {
        // Stores the angle, not the points; undoing recomputes the end point from the start and
        // the current length.
        registerUndo([this, old] { undoableSetRotation(old); });
        setRotation(r);
    }
    const PagePtr p = page();
    propagateChangesWithRect(p ? mediaBoxBounds(p.get()) : QRectF());
}

// The old value is captured by copy before the assignment, or undo would restore the new one.
// There is no equality test, so setting the same value still registers a step.
#define VRL_LINE_UNDOABLE(Method, Type, field, zeroRect)                                                     \
    void VRL_Line::Method(Type value)                                                                        \
    {                                                                                                        \
        registerUndo([this, old = field] { Method(old); });                                                  \
        field = value;                                                                                       \
        const PagePtr p = page();                                                                            \
        propagateChangesWithRect((zeroRect || !p) ? QRectF() : mediaBoxBounds(p.get()));                     \
    }

// Types and scales change the outline and report the media box; the two colours leave it as it is
// and pass a zero rectangle, meaning the line's own box.
VRL_LINE_UNDOABLE(undoableSetStartShapeType, quint64, m_startShapeType, false)
VRL_LINE_UNDOABLE(undoableSetEndShapeType, quint64, m_endShapeType, false)
VRL_LINE_UNDOABLE(undoableSetStartShapeScale, double, m_startShapeScale, false)
VRL_LINE_UNDOABLE(undoableSetEndShapeScale, double, m_endShapeScale, false)
VRL_LINE_UNDOABLE(undoableSetStartShapeFillColor, const QColor&, m_startShapeFillColor, true)
VRL_LINE_UNDOABLE(undoableSetEndShapeFillColor, const QColor&, m_endShapeFillColor, true)
#undef VRL_LINE_UNDOABLE

// ---------------------------------------------------------------------------
// Copying and archiving

std::shared_ptr<VRL_Shape> VRL_Line::copyShape() const
{
    // The cast requires the base's copy to be a VRL_Line, the type newInstance() makes. A new
    // decoration field must be added here and in both coder methods, or copies and archives lose
    // it.
    auto copy = std::static_pointer_cast<VRL_Line>(VRL_Shape::copyShape());
    copy->m_startShapeType = m_startShapeType;
    copy->m_endShapeType = m_endShapeType;
    copy->m_startShapeScale = m_startShapeScale;
    copy->m_endShapeScale = m_endShapeScale;
    copy->m_startShapeFillColor = m_startShapeFillColor;
    copy->m_endShapeFillColor = m_endShapeFillColor;
    return copy;
}

void VRL_Line::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    coder.encodeInt64(qint64(m_startShapeType), QStringLiteral("startShapeType"));
    // Scales are stored in single precision, so a value such as 0.1 comes back slightly changed.
    coder.encodeFloat(float(m_startShapeScale), QStringLiteral("startShapeScale"));
    coder.encodeInt64(qint64(m_endShapeType), QStringLiteral("endShapeType"));
    coder.encodeFloat(float(m_endShapeScale), QStringLiteral("endShapeScale"));
    // An invalid colour is stored as an empty value and decodes to an invalid one again, which
    // keeps the fallback to the stroke colour.
    coder.encodeObject(m_startShapeFillColor.isValid() ? QVariant(m_startShapeFillColor) : QVariant(),
        QStringLiteral("startShapeFillColor"));
    coder.encodeObject(m_endShapeFillColor.isValid() ? QVariant(m_endShapeFillColor) : QVariant(),
        QStringLiteral("endShapeFillColor"));
}

void VRL_Line::initWithCoder(plat::KeyedUnarchiver& coder)
{
    VRL_Shape::initWithCoder(coder);
    // A missing value or one of another type becomes an invalid colour instead of being converted.
    auto color = [&](const QString& key) {
        const QVariant v = coder.decodeObject(key);
        return v.metaType() == QMetaType::fromType<QColor>() ? v.value<QColor>() : QColor();
    };
    m_startShapeType = quint64(coder.decodeInt64(QStringLiteral("startShapeType")));
    m_startShapeScale = coder.decodeFloat(QStringLiteral("startShapeScale"));
    m_endShapeType = quint64(coder.decodeInt64(QStringLiteral("endShapeType")));
    m_endShapeScale = coder.decodeFloat(QStringLiteral("endShapeScale"));
    m_startShapeFillColor = color(QStringLiteral("startShapeFillColor"));
    m_endShapeFillColor = color(QStringLiteral("endShapeFillColor"));
}
