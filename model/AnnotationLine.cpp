/*
 * Builds the shape of a line annotation from its end points and border width, and paints it or
 * leaves it to the platform's appearance drawing. Each end is laid out as if the line ran to the
 * right, then turned about its end point by angle(), while joinPoint() finds where the stroke
 * between the ends has to stop to meet the turned shapes. drawingPath() joins these pieces, and
 * captureDrawing() packs them with the colours into a function that draw() runs at once. The
 * recorded names choose between style shapes and named shapes, so a named end appears only once
 * its name is recorded.
 */
#include "model/AnnotationLine.h"

#include "foundation/Geometry.h"
#include "model/AnnotationLineGeometry.h"
#include "model/AnnotationOwner.h"
#include "platform/base/Log.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"

#include <QPainter>
#include <cmath>

using plat::PDFAnnotation;
using plat::PDFAnnotationLine;

namespace {
const char* const kPlatformNames[] = { "None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow" };
}

// The comparison is exact and case-sensitive, so "square" and an empty string both count as names
// beyond the platform's, which the drawing looks up in shapeWithName().
bool VRL_PDFAnnotationLine::nameIsPDFKitLineExtremity(const QString& name)
{
    for (const char* n : kPlatformNames)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// ---- width, bounds, angle ------------------------------------------------------------------------

double VRL_PDFAnnotationLine::lineWidth() const
{
    // The leading :: is needed here and in the next methods: without it the name would find the
    // member itself, which takes no line, and the call would not compile.
    return ::lineWidth(*this);
}
void VRL_PDFAnnotationLine::setLineWidth(double width)
{
    ::setLineWidth(*this, width);
}
void VRL_PDFAnnotationLine::setBoundsFromEndPoints()
{
    ::setBoundsFromEndPoints(*this);
}
QRectF VRL_PDFAnnotationLine::pageBoundsFromEndPoints() const
{
    return ::pageBoundsFromEndPoints(*this);
}

double VRL_PDFAnnotationLine::angle() const
{
    // The arc cosine gives 0 to 180 degrees, and the sign of the y difference then picks the half
    // turn. From (0,0) to (0,-5) the ratio is 0, so a is 90 and the answer 360 - 90 = 270; a level
    // line to the right gives 360 - 0 = 360, not 0.
    const QPointF d = endPointInPageSpace() - startPointInPageSpace();
    const double len = std::hypot(d.x(), d.y());
    // The negated test also catches a length that is not a number.
    if (!(len > 0))
        return 360.0;
    // Rounding could push the ratio just past 1, where acos() yields no number; the clamp prevents
    // it.
    const double a = std::acos(std::clamp(d.x() / len, -1.0, 1.0)) * 180.0 / M_PI;
    return d.y() > 0 ? a : 360.0 - a;
}

// Angles run counter-clockwise in a space with y up, as in angle(): radius 8 at 90 degrees gives
// the point 8 above the origin. The result is rounded to float precision.
QPointF VRL_PDFAnnotationLine::pointOnCircleWithOrigin(const QPointF& origin, float radius, float angle)
{
    const double rad = double(angle) * M_PI / 180.0;
    return QPointF(float(origin.x() + double(radius) * std::cos(rad)),
        float(origin.y() + double(radius) * std::sin(rad)));
}

QPainterPath VRL_PDFAnnotationLine::rotatePath(const QPainterPath& path, const QPointF& point, int degrees)
{
    if (degrees == 0)
        return path;
    // QTransform applies the last call first: the pivot moves to the origin, the path turns there,
    // and the pivot moves back. Without the two translations the path would swing around the
    // coordinate origin.
    QTransform t;
    t.translate(point.x(), point.y());
    t.rotate(degrees);
    t.translate(-point.x(), -point.y());
    return t.map(path);
}

// ---- line-end shapes -----------------------------------------------------------------------------------

namespace {
// Line ends grow with the square root of the width, so width 4 gives unit 2 and a square of side
// 16. Width 0 gives 1, since a unit of 0 would shrink the ends to a point. Callers clamp negative
// widths first.
double sizeUnit(double w)
{
    return w == 0 ? 1.0 : std::sqrt(w);
}

QPainterPath polyline(std::initializer_list<QPointF> points, bool closed)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    if (closed)
        p.closeSubpath();
    return p;
}
} // namespace

// Lays the end out for a line running to the right and turns it about its own end point. A style
// without a case here gives an empty path. joinPoint() repeats these offsets, so a change to a
// shape's size or setback has to be made there too.
QPainterPath VRL_PDFAnnotationLine::shapeWithStyle(int style, bool start) const
{
    const QPointF at = start ? startPoint() : endPoint();
    const double x = at.x(), y = at.y();
    const double w = std::max(0.0, lineWidth());
    const double s = sizeUnit(w);
    QPainterPath p;
    switch (style) {
    case plat::PDFLineStyleSquare:
        p.addRect(QRectF(x - 4 * s, y - 4 * s, 8 * s, 8 * s));
        break;
    case plat::PDFLineStyleCircle:
        p.addEllipse(QRectF(x - 4 * s, y - 4 * s, 8 * s, 8 * s));
        break;
    case plat::PDFLineStyleDiamond:
        p = start
            ? polyline({ { x - 4 * s, y }, { x, y - 4 * s }, { x + 4 * s, y }, { x, y + 4 * s } }, true)
            : polyline({ { x - 4 * s, y }, { x, y + 4 * s }, { x + 4 * s, y }, { x, y - 4 * s } }, true);
        break;
    case plat::PDFLineStyleOpenArrow:
        if (start) {
            // The tip is set back from the end point towards the middle of the line, and the barbs
            // open further inwards. At width 4, s is 2, so the tip lies at x + 6 and the barbs at
            // x + 22, y ± 8; the end arrow mirrors this with x - 6 and x - 22.
            const double t = x + w + s;
            p = polyline({ { t + 8 * s, y + 4 * s }, { t, y }, { t + 8 * s, y - 4 * s } }, false);
        } else {
            const double t = x - (w + std::sqrt(w));
            p = polyline({ { t - 8 * s, y + 4 * s }, { t, y }, { t - 8 * s, y - 4 * s } }, false);
        }
        break;
    case plat::PDFLineStyleClosedArrow:
        if (start) {
            const double t = x + w + s;
            p = polyline({ { t, y }, { t + 8 * s, y + 4 * s }, { t + 8 * s, y - 4 * s } }, true);
        } else {
            const double t = x - (w + std::sqrt(w));
            p = polyline({ { t, y }, { t - 8 * s, y + 4 * s }, { t - 8 * s, y - 4 * s } }, true);
        }
        break;
    default:
        return QPainterPath();
    }
    // The angle loses its fraction here, so 45.9 turns the shape by 45 degrees.
    return rotatePath(p, at, int(angle()));
}

// Draws the names beyond the platform's six. A name it does not know, an empty one included, gives
// an empty path, so that end is drawn as a bare line.
QPainterPath VRL_PDFAnnotationLine::shapeWithName(const QString& name, bool start) const
{
    const QPointF at = start ? startPoint() : endPoint();
    const double x = at.x(), y = at.y();
    const double s = sizeUnit(std::max(0.0, lineWidth()));
    // The reversed arrows point along the line: back for the start, on for the end.
    const double dir = start ? -1.0 : 1.0;
    QPainterPath p;
    int turn = int(angle());
    if (name == QLatin1String("Butt")) {
        p = polyline({ { x, y + 8 * s }, { x, y - 8 * s } }, false);
    } else if (name == QLatin1String("ROpenArrow") || name == QLatin1String("RClosedArrow")) {
        // The tip sits on the end point and the barbs lie outside the line. At width 4 the end
        // arrow's barbs are at x + 32, y ± 16, and the start arrow's at x - 32.
        p = polyline({ { x + dir * 16 * s, y + 8 * s }, { x, y }, { x + dir * 16 * s, y - 8 * s } },
            name == QLatin1String("RClosedArrow"));
    } else if (name == QLatin1String("Slash")) {
        p = polyline({ { x, y + 12 * s }, { x, y - 12 * s } }, false);
        // The bar starts out square to the line; 30 degrees less leaves it leaning clockwise from
        // there.
        turn = int(angle() - 30.0);
    } else {
        return QPainterPath();
    }
    return rotatePath(p, at, turn);
}

QPainterPath VRL_PDFAnnotationLine::pathForStartShapeWithStyle(int style) const
{
    return shapeWithStyle(style, true);
}
QPainterPath VRL_PDFAnnotationLine::pathForEndShapeWithStyle(int style) const
{
    return shapeWithStyle(style, false);
}
QPainterPath VRL_PDFAnnotationLine::pathForStartShapeWithName(const QString& name) const
{
    return shapeWithName(name, true);
}
QPainterPath VRL_PDFAnnotationLine::pathForEndShapeWithName(const QString& name) const
{
    return shapeWithName(name, false);
}

// A recorded name wins over the style only when it is beyond the platform's six. With "Square"
// recorded and a circle as the style, the circle is drawn; with "Butt" recorded, the bar is drawn
// whatever the style. pathForEndShape() follows the same rule.
QPainterPath VRL_PDFAnnotationLine::pathForStartShape() const
{
    const auto name = m_startName;
    const int style = startLineStyle();
    if (style == plat::PDFLineStyleNone && name && *name == QLatin1String("None"))
        return QPainterPath();
    if (!name || nameIsPDFKitLineExtremity(*name))
        return pathForStartShapeWithStyle(style);
    return pathForStartShapeWithName(*name);
}

QPainterPath VRL_PDFAnnotationLine::pathForEndShape() const
{
    const auto name = m_endName;
    const int style = endLineStyle();
    if (style == plat::PDFLineStyleNone && name && *name == QLatin1String("None"))
        return QPainterPath();
    if (!name || nameIsPDFKitLineExtremity(*name))
        return pathForEndShapeWithStyle(style);
    return pathForEndShapeWithName(*name);
}

// ---- joins and drawing
// ---------------------------------------------------------------------------------------

QPointF VRL_PDFAnnotationLine::joinPoint(bool start) const
{
    // Works from the platform style alone, not from the recorded name. An end whose style has no
    // case below joins at the end point itself, which is where the named arrows have their tips
    // and the named bars their middle.
    const QPointF at = start ? startPoint() : endPoint();
    const double x = at.x(), y = at.y();
    const double w = std::max(0.0, lineWidth());
    const double s = sizeUnit(w);
    const double a = angle();
    const int style = start ? startLineStyle() : endLineStyle();
    const double side = start ? 1.0 : -1.0;
    const auto turned = [&](const QPointF& p) {
        QTransform t;
        t.translate(x, y);
        // Cut to whole degrees like the turn in shapeWithStyle(), so that the join stays on the
        // edge of the turned shape.
        t.rotate(int(a));
        t.translate(-x, -y);
        return t.map(p);
    };
    switch (style) {
    case plat::PDFLineStyleSquare:
    case plat::PDFLineStyleDiamond:
        return turned(QPointF(x + side * 4 * s, y));
    case plat::PDFLineStyleCircle:
        // For the end, the direction back along the line is the angle less 180 degrees.
        return pointOnCircleWithOrigin(at, float(4 * s), float(start ? a : a - 180.0));
    case plat::PDFLineStyleOpenArrow:
        return pointOnCircleWithOrigin(at, float(w + std::sqrt(w)), float(start ? a : a - 180.0));
    case plat::PDFLineStyleClosedArrow: {
        // The join is the middle of the arrow's base, not its tip: at width 4 the start arrow's
        // tip is at x + 6 and its base at x + 22.
        const double t = start ? x + w + s : x - (w + std::sqrt(w));
        return turned(QPointF(t + side * 8 * s, y));
    }
    default:
        return at;
    }
}

QPointF VRL_PDFAnnotationLine::pointForStartShapeJoin() const
{
    return joinPoint(true);
}
QPointF VRL_PDFAnnotationLine::pointForEndShapeJoin() const
{
    return joinPoint(false);
}

// The line is its own subpath from join to join, so its stroke does not run through a square,
// circle or closed arrow. Coordinates are relative to the bounds' origin; fillAndStrokeLine()
// moves them into page space.
QPainterPath VRL_PDFAnnotationLine::drawingPath() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(pointForStartShapeJoin());
    path.lineTo(pointForEndShapeJoin());
    path.addPath(pathForStartShape());
    path.addPath(pathForEndShape());
    return path;
}

namespace {

// Fills the path with the interior colour and strokes it with the colour, the
// path placed at the bounds' origin.
void fillAndStrokeLine(QPainter& painter, const QRectF& bounds, QPainterPath path, const QColor& interior,
    const QColor& stroke, double width)
{
    path.setFillRule(Qt::WindingFill);
    painter.save();
    painter.translate(bounds.x(), bounds.y());
    // An invalid colour stands for no fill, and below for no stroke.
    if (interior.isValid())
        painter.fillPath(path, interior);
    if (stroke.isValid()) {
        // Flat caps stop the stroke exactly at the joins. A pen of width 0 is cosmetic in Qt, so
        // such a line still shows as a hairline.
        QPen pen(stroke, std::max(0.0, width), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.strokePath(path, pen);
    }
    painter.restore();
}

} // namespace

void VRL_PDFAnnotationLine::drawLine(QPainter& painter) const
{
    fillAndStrokeLine(painter, bounds(), drawingPath(), interiorColor(), color(), lineWidth());
}

void VRL_PDFAnnotationLine::draw(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    captureDrawing()(canvas, box);
}

// Geometry, colours and width are copied now, so later edits do not alter a captured screen
// drawing. The branches that call drawAnnotation() read the annotation itself when the function
// runs.
VRL_AnnotationDrawingFunction VRL_PDFAnnotationLine::captureDrawing() const
{
    // The annotation stays alive while the drawing may run (one not held by
    // a shared pointer is drawn at once, by draw()).
    std::shared_ptr<const plat::PDFAnnotation> keep = weak_from_this().lock();
    const plat::PDFAnnotation* self = this;
    // False when either name is missing, so a line with an appearance and no recorded names is
    // drawn from that appearance.
    const bool bothPlatformNames = m_startName && m_endName && nameIsPDFKitLineExtremity(*m_startName)
        && nameIsPDFKitLineExtremity(*m_endName);
    if (hasAppearanceStream() && !bothPlatformNames)
        return [keep, self](plat::PageCanvas& canvas, plat::PDFDisplayBox) { canvas.drawAnnotation(*self); };
    return [keep, self, bounds = bounds(), path = drawingPath(), interior = interiorColor(), stroke = color(),
               width = lineWidth()](plat::PageCanvas& canvas, plat::PDFDisplayBox) {
        // Asked when the function runs, because the canvas is not known at capture.
        if (canvas.renderTargetIsExternal())
            canvas.drawAnnotation(*self);
        else
            fillAndStrokeLine(canvas.painter(), bounds, path, interior, stroke, width);
    };
}

// ---- recorded names
// -------------------------------------------------------------------------------------------

void VRL_PDFAnnotationLine::recordLineEndNames(const QString& start, const QString& end)
{
    // Names are stored unchecked. An empty one would count as beyond the platform's and leave its
    // end undrawn; parseLineAnnotationLineEndTypes() filters those out beforehand.
    m_startName = start;
    m_endName = end;
}

void VRL_PDFAnnotationLine::forgetLineEndNames()
{
    m_startName.reset();
    m_endName.reset();
}

void VRL_PDFAnnotationLine::setRecordedLineEndNames(std::optional<QString> start, std::optional<QString> end)
{
    m_startName = std::move(start);
    m_endName = std::move(end);
}

void VRL_PDFAnnotationLine::undoableSetInteriorColorValue(const QColor& c)
{
    // Goes through the line's own undoable setter, which registers the inverse and remembers the
    // colour as the last fill colour.
    undoableSetInteriorColor(*this, c);
}

void parseLineAnnotationLineEndTypes(plat::PDFPage& page)
{
    // Each line's own dictionary gives its names (two lines with the same
    // rectangle keep their own).
    for (const auto& a : page.annotations()) {
        auto* line = dynamic_cast<VRL_PDFAnnotationLine*>(a.get());
        if (!line)
            continue;
        const QStringList names = line->lineEndNames();
        // A skipped line keeps the names it already had; nothing is cleared here.
        if (names.size() < 2 || names[0].isEmpty() || names[1].isEmpty())
            continue;
        line->recordLineEndNames(names[0], names[1]);
    }
}

// QRectF compares with a small tolerance, so nearly equal bounds match as well. Where several
// lines share the rectangle, the first in page order is returned; with no match the result is
// null.
std::shared_ptr<PDFAnnotationLine> lineAnnotationWithBounds(const plat::PDFPage& page, const QRectF& bounds)
{
    for (const auto& a : page.annotations())
        if (auto line = std::dynamic_pointer_cast<PDFAnnotationLine>(a))
            if (line->bounds() == bounds)
                return line;
    return nullptr;
}

std::optional<QString> lineStartTypeForAnnotation(const plat::PDFPage&, const PDFAnnotation& annotation)
{
    if (auto* line = dynamic_cast<const VRL_PDFAnnotationLine*>(&annotation))
        return line->recordedStartName();
    return std::nullopt;
}

std::optional<QString> lineEndTypeForAnnotation(const plat::PDFPage&, const PDFAnnotation& annotation)
{
    if (auto* line = dynamic_cast<const VRL_PDFAnnotationLine*>(&annotation))
        return line->recordedEndName();
    return std::nullopt;
}

// Forgetting the recorded names works only on this program's line class, while the file's names
// are rewritten for any platform line. No undo step is registered here.
void removeLineEndTypesForAnnotation(plat::PDFPage&, PDFAnnotation& annotation)
{
    if (auto* vrl = dynamic_cast<VRL_PDFAnnotationLine*>(&annotation))
        vrl->forgetLineEndNames();
    auto* line = dynamic_cast<PDFAnnotationLine*>(&annotation);
    if (!line)
        return;
    const QStringList names = line->lineEndNames();
    bool beyond = false;
    for (const QString& n : names)
        beyond = beyond || (!n.isEmpty() && !VRL_PDFAnnotationLine::nameIsPDFKitLineExtremity(n));
    // One name beyond the six causes both entries to be rewritten from the current styles; a list
    // holding just platform names stays as it is.
    if (beyond)
        line->setLineEndNames(PDFAnnotationLine::nameForLineStyle(line->startLineStyle()),
            PDFAnnotationLine::nameForLineStyle(line->endLineStyle()));
}

// Lines without a recorded start name are skipped; a missing end name is logged as empty text.
void logLineExtremityNames(const plat::PDFPage& page)
{
    for (const auto& a : page.annotations())
        if (auto* line = dynamic_cast<const VRL_PDFAnnotationLine*>(a.get()))
            if (const auto start = line->recordedStartName())
                plat::Log::info(
                    QStringLiteral("%1 - %2 - %3")
                        .arg(*start, line->recordedEndName().value_or(QString()), line->color().name()));
}
