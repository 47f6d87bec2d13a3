/*
 * Carries the geometry, drawing, undo and archiving that page objects build on, with a plain or
 * rounded rectangle as its own outline. The unturned bounds and the rotation define the object;
 * m_currentTransform and m_drawnPath are derived from them and have to follow a change to either.
 * Undoable setters register the opposite call before they write, then report the changed area
 * through propagateChangesWithRect(); style setters also note the value as last used. Drawing
 * starts in drawWithBox(), which paints the outline and then the callout. Copying and archiving
 * are virtual, so a subclass adds its own fields to the base ones.
 */
#include "shapes/Shape.h"

#include "foundation/BezierPath.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/Line.h"
#include "shapes/ShapeSupport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace shapes;

VRL_Shape::VRL_Shape() = default;

VRL_Shape::~VRL_Shape()
{
    // Undo steps that call back into this object end with it.
    for (const QPointer<plat::UndoManager>& um : m_undoManagers)
        if (um)
            um->removeAllActionsWithTarget(this);
}

std::shared_ptr<VRL_Shape> VRL_Shape::create(const PagePtr& page, const QRectF& bounds)
{
    return VRL_makeShape<VRL_Shape>(page, bounds);
}

// Meant to run on a finished object: from here setBounds() and path() reach the subclass
// overrides, which they would not do from the constructor. path() comes last because it may read
// the fields set above. The rotation is not reset.
void VRL_Shape::initWithPage(const PagePtr& page, const QRectF& bounds)
{
    setPage(page);
    setBounds(bounds);
    m_originalSize = bounds.size();
    m_strokeStyle = 1;
    m_linkStrokePatternToLineWidth = true;
    m_opacity = 1.0;
    m_strokeColor = QColor(Qt::black);
    m_fillColor = QColor(Qt::white);
    m_strokeStyle = 1;
    m_resize = false;
    m_currentTransform = QTransform();
    m_drawnPath = path();
}

// The most derived name comes first, NSObject last.
QStringList VRL_Shape::classChain() const
{
    return { QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

// copyShape() starts from this, so a subclass without its own override would be copied as a
// VRL_Shape.
std::shared_ptr<VRL_Shape> VRL_Shape::newInstance() const
{
    return std::make_shared<VRL_Shape>();
}

plat::UndoManager* VRL_Shape::undoManager() const
{
    const PagePtr p = page();
    return undoManagerFor(p.get());
}

// Returns null and drops the call when there is no undo manager; the setters then change the value
// all the same. Tracking the manager first lets the destructor remove steps that hold a raw this
// pointer.
plat::UndoManager* VRL_Shape::registerUndo(std::function<void()> call)
{
    plat::UndoManager* um = undoManager();
    if (!um)
        return nullptr;
    trackUndoManager(um);
    um->registerUndo(this, std::move(call));
    return um;
}

void VRL_Shape::trackUndoManager(plat::UndoManager* um)
{
    if (um
        && std::none_of(m_undoManagers.begin(), m_undoManagers.end(),
            [um](const QPointer<plat::UndoManager>& p) { return p == um; }))
        m_undoManagers.emplace_back(um);
}

namespace {

// The undo steps of taking an object off its page and putting it back.
void reinsertShape(plat::UndoManager* um, const std::weak_ptr<VRL_PDFPage>& page,
    const std::shared_ptr<VRL_PageObject>& object, qint64 index);

// Removal and reinsertion register each other, which gives undo and redo. The steps own the
// object, as nothing else may while it is off the page, but refer to the page weakly. Their target
// is the page, so the object's destructor does not remove them.
void takeShapeAway(plat::UndoManager* um, const std::weak_ptr<VRL_PDFPage>& page,
    const std::shared_ptr<VRL_PageObject>& object, qint64 index)
{
    const std::shared_ptr<VRL_PDFPage> p = page.lock();
    if (!p)
        return;
    um->registerUndo(p.get(), [um, page, object, index] { reinsertShape(um, page, object, index); });
    p->removeShape(object);
}

void reinsertShape(plat::UndoManager* um, const std::weak_ptr<VRL_PDFPage>& page,
    const std::shared_ptr<VRL_PageObject>& object, qint64 index)
{
    const std::shared_ptr<VRL_PDFPage> p = page.lock();
    if (!p)
        return;
    um->registerUndo(p.get(), [um, page, object, index] { takeShapeAway(um, page, object, index); });
    p->insertShape(object, index);
}

} // namespace

void VRL_Shape::removeFromPageUndoably()
{
    const PagePtr p = page();
    if (!p)
        return;
    // The index has to be read while the object is still on the page; the undo step puts it back
    // there.
    const qint64 index = p->indexOfShape(this);
    if (index == plat::PDFNotFound)
        return;
    if (plat::UndoManager* um = undoManager())
        takeShapeAway(um, p, shared_from_this(), index);
    else
        p->removeShape(this);
}

void VRL_Shape::recordLastUsed(const std::function<void()>& record) const
{
    // Undoing replays the setters with old values, which must not be taken for new choices of the
    // user.
    plat::UndoManager* um = undoManager();
    if (um && um->isUndoing())
        return;
    record();
}

// ---------------------------------------------------------------------------
// Geometry

void VRL_Shape::setBounds(const QRectF& n)
{
    // A callout start of (0, 0) means that none has been placed. A placed one moves with the box's
    // corner: from x 10 to x 25, its three points go 15 to the right. The shift is taken before
    // m_internalBounds is overwritten.
    if (!isZeroPoint(m_calloutStart)) {
        const QPointF d = n.topLeft() - m_internalBounds.topLeft();
        m_calloutStart += d;
        m_calloutEnd += d;
        m_calloutKnee += d;
    }
    m_internalBounds = n;
    m_centerPoint = rectCenter(n);
    m_drawnPath = path();
    if (!m_resize) {
        rotateTransform();
        m_drawnPath = m_currentTransform.map(m_drawnPath);
        return;
    }
    // A handle drag of a possibly turned object: n is laid out in the old
    // turned frame; keep the outline where the user sees it.
    const QPainterPath turned = m_currentTransform.map(m_drawnPath);
    // Turning the outline back about its own centre gives the new unturned box. A 20 by 10 box at
    // 90 degrees, dragged to 30 by 10, shows as 10 by 30; its centre becomes the new one and the
    // turn back yields 30 by 10 there. Centring on n instead would make the object jump.
    const QPointF c = rectCenter(pathBounds(turned));
    m_internalBounds = pathBounds(rotationAbout(c, rotation()).map(turned));
    m_centerPoint = c;
    m_resize = false;
    m_drawnPath = turned;
}

// Takes the angle as given; changeRotationUndoably() is where it is brought into range. The
// transform has to be rebuilt before the outline is mapped through it.
void VRL_Shape::setRotation(double degrees)
{
    m_rotation = degrees;
    rotateTransform();
    m_drawnPath = m_currentTransform.map(path());
}

QRectF VRL_Shape::boundsForRotation(double degrees) const
{
    const QRectF b = bounds();
    return pathBounds(rotationAbout(rectCenter(b), -degrees).map(rectPath(b)));
}

QPainterPath VRL_Shape::path() const
{
    return roundedRectPath();
}

QPainterPath VRL_Shape::roundedRectPath() const
{
    const QRectF b = bounds();
    if (m_horizontalCornerRadius <= 0 && m_verticalCornerRadius <= 0)
        return rectPath(b);
    QPainterPath p;
    // AbsoluteSize makes the radii page lengths and not percentages of the box. Negative radii
    // count as 0, and a box with negative size is put right first.
    p.addRoundedRect(b.normalized(), std::max(0.0, m_horizontalCornerRadius),
        std::max(0.0, m_verticalCornerRadius), Qt::AbsoluteSize);
    return p;
}

QPainterPath VRL_Shape::pathForRotation(double degrees) const
{
    return rotationAbout(rectCenter(bounds()), -degrees).map(roundedRectPath());
}

void VRL_Shape::refresh()
{
    rebuildDrawnPath();
}

// Uses m_currentTransform as it stands, so a change of centre or angle needs rotateTransform()
// before this.
void VRL_Shape::rebuildDrawnPath()
{
    m_drawnPath = m_currentTransform.map(path());
}

QPointF VRL_Shape::topRight() const
{
    const QRectF b = bounds();
    // Page y grows upwards, so the top is y + height, unlike QRectF's own naming.
    return QPointF(b.x() + b.width(), b.y() + b.height());
}

double VRL_Shape::horizontalCenter() const
{
    const QRectF b = bounds();
    return b.x() + b.width() / 2;
}

double VRL_Shape::verticalCenter() const
{
    const QRectF b = bounds();
    return b.y() + b.height() / 2;
}

QTransform VRL_Shape::rotateTransform(const QTransform& t) const
{
    // The rotation applies first and t after it, as Qt multiplies transforms from left to right.
    // The stored transform uses the same negative angle; the positive one in
    // counterRotateTransform() cancels it.
    return rotationAbout(rectCenter(bounds()), -rotation()) * t;
}

QTransform VRL_Shape::counterRotateTransform(const QTransform& t) const
{
    return rotationAbout(rectCenter(bounds()), rotation()) * t;
}

void VRL_Shape::rotateTransform()
{
    m_currentTransform = rotationAbout(centerPoint(), -rotation());
}

void VRL_Shape::counterRotateTransform()
{
    m_currentTransform = rotationAbout(centerPoint(), rotation());
}

bool VRL_Shape::hasPointInRect(const QRectF& rect) const
{
    // Tests the outline as drawn, with its line width. A selection rectangle dragged backwards can
    // have negative sizes, hence normalized().
    return TQ_intersectsRect(drawnPath(), rect.normalized(), m_lineWidth);
}

// ---------------------------------------------------------------------------
// Callout

void VRL_Shape::setupCallout()
{
    // Fills in just the points still at (0, 0), so placed ones survive switching the callout off
    // and on. For a box at (100, 200), 80 by 40, the start is (140, 200), the end (140, 170) and
    // the knee (140, 185). The knee is derived from the end and so comes after it.
    const QRectF b = bounds();
    const double midX = b.x() + b.width() / 2;
    if (isZeroPoint(m_calloutStart))
        m_calloutStart = QPointF(midX, b.y());
    if (isZeroPoint(m_calloutEnd))
        m_calloutEnd = QPointF(midX, b.y() - 30);
    if (isZeroPoint(m_calloutKnee))
        m_calloutKnee = QPointF(midX, m_calloutEnd.y() + 15);
    adjustCalloutStartToPoint(m_hasCalloutKnee ? m_calloutKnee : m_calloutEnd);
}

void VRL_Shape::adjustCalloutStartToPoint(const QPointF& p)
{
    const QRectF b = bounds();
    const double minX = b.x(), maxX = b.x() + b.width(), minY = b.y(), maxY = b.y() + b.height();
    if (minX < p.x() && p.x() < maxX && minY < p.y() && p.y() < maxY)
        return;
    // The nearest point of the box to p: for x 100 to 180 and y 200 to 240, a target of (300, 210)
    // gives (180, 210). A target inside the box leaves the start alone. min and max order the
    // limits, as std::clamp requires, even for a negative size.
    m_calloutStart = QPointF(std::clamp(p.x(), std::min(minX, maxX), std::max(minX, maxX)),
        std::clamp(p.y(), std::min(minY, maxY), std::max(minY, maxY)));
}

// ---------------------------------------------------------------------------
// Selection handles

QList<QRectF> VRL_Shape::selectionThumbsForScaleFactor(double s) const
{
    // Corners come first, from the origin round the box, then the middles of the top, right,
    // bottom and left edges, and last the callout's end and knee. The callout points are page
    // points, so the rotation is not applied to them.
    const QRectF b = bounds();
    const QTransform t = rotationAbout(rectCenter(b), -rotation());
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    const QPointF points[] = {
        { x, y },
        { x + w, y },
        { x + w, y + h },
        { x, y + h },
        { x + w / 2, y + h },
        { x + w, y + h / 2 },
        { x + w / 2, y },
        { x, y + h / 2 },
    };
    // Handles keep their size on screen: at scale 2 they are 3.5 page units wide. The scale must
    // not be 0.
    const double half = 3.5 / s, side = 7 / s;
    QList<QRectF> out;
    for (const QPointF& p : points) {
        const QPointF q = t.map(p);
        out << QRectF(q.x() - half, q.y() - half, side, side);
    }
    if (m_hasCallout) {
        out << QRectF(m_calloutEnd.x() - half, m_calloutEnd.y() - half, side, side);
        if (m_hasCalloutKnee)
            out << QRectF(m_calloutKnee.x() - half, m_calloutKnee.y() - half, side, side);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Stroke, fill and drawing

QList<QList<qint64>> VRL_Shape::dashPatterns()
{
    static const QList<QList<qint64>> presets
        = { { 5, 2 }, { 5, 4 }, { 3, 6 }, { 2, 2 }, { 1, 2 }, { 5, 2, 2, 2 } };
    return presets;
}

QList<double> VRL_Shape::dashLengths() const
{
    // Linked dashes grow with the line: 5 and 2 at width 3 become 15 and 6. A zero width would
    // wipe them out, so it counts as 1.
    const double factor = (m_linkStrokePatternToLineWidth && m_lineWidth != 0) ? m_lineWidth : 1.0;
    QList<double> out;
    for (qint64 v : m_dashPattern)
        out << double(v) * factor;
    return out;
}

QPen VRL_Shape::strokePen(const QColor& color) const
{
    QPen pen(color.isValid() ? color : QColor(Qt::black));
    pen.setWidthF(std::max(0.0, m_lineWidth));
    pen.setCapStyle(m_lineCapStyle == 1 ? Qt::RoundCap : m_lineCapStyle == 2 ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(m_lineJoinStyle == 1 ? Qt::RoundJoin
            : m_lineJoinStyle == 2        ? Qt::BevelJoin
                                          : Qt::MiterJoin);
    pen.setMiterLimit(10);
    QList<double> lengths = dashLengths();
    // A pattern of zeros, or none at all, leaves the pen solid.
    bool any = false;
    for (double v : lengths)
        any = any || v > 0;
    if (any) {
        // The painter measures dashes in pen widths and wants pairs; an odd
        // list repeats, as the platform's does.
        const double unit = m_lineWidth > 0 ? m_lineWidth : 1.0;
        if (lengths.size() % 2)
            lengths += lengths;
        QList<qreal> pattern;
        // Linked lengths come back as they were stored (15 and 6 at width 3 are 5 and 2 pen
        // widths), while unlinked ones shrink: 5 is about 1.67. The lower limit keeps a zero entry
        // positive.
        for (double v : lengths)
            pattern << std::max(v, 1e-3) / unit;
        pen.setDashPattern(pattern);
        pen.setDashOffset(m_strokePatternPhase / unit);
    }
    return pen;
}

void VRL_Shape::fillAndStrokePath(plat::PageCanvas& canvas, QPainter& painter, const QPainterPath& source)
{
    // A copy, because the fill rule belongs to the path. The fill goes first so that it cannot
    // cover the inner half of the stroke.
    QPainterPath path = source;
    path.setFillRule(m_usesEvenOddRule ? Qt::OddEvenFill : Qt::WindingFill);
    if (m_drawsFill && m_fillColor.isValid()) {
        // The scope ends with this block, so the blend mode covers the fill and not the stroke.
        std::optional<plat::BlendModeScope> blend;
        if (m_fillBlendMode != 0)
            blend.emplace(canvas, canvasBlendMode(m_fillBlendMode));
        painter.fillPath(path, withOpacity(m_fillColor, m_opacity));
    }
    if (m_strokeStyle != 0 && m_strokeColor.isValid())
        painter.strokePath(path, strokePen(withOpacity(m_strokeColor, m_opacity)));
}

void VRL_Shape::drawStrokeAndFill(plat::PageCanvas& canvas, QPainter& painter)
{
    // m_drawnPath is turned already; the painter must not be turned as well.
    fillAndStrokePath(canvas, painter, m_drawnPath);
}

void VRL_Shape::drawCalloutWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    // Makes a line in this object's style that lasts only for the drawing. The rectangle passed to
    // VRL_Line carries its two end points, not an origin and a size.
    auto styled = [this](const QPointF& from, const QPointF& to) {
        auto line = VRL_makeShape<VRL_Line>(page(), QRectF(from.x(), from.y(), to.x(), to.y()));
        line->setLineWidth(m_lineWidth);
        line->setStrokeColor(m_strokeColor);
        line->setStrokeStyle(m_strokeStyle);
        line->setDashPattern(m_dashPattern);
        line->setLinkStrokePatternToLineWidth(m_linkStrokePatternToLineWidth);
        line->setStrokePatternPhase(m_strokePatternPhase);
        line->setLineCapStyle(m_lineCapStyle);
        line->setLineJoinStyle(m_lineJoinStyle);
        line->setFillColor(m_fillColor);
        line->setDrawsFill(m_drawsFill);
        line->setFillBlendMode(m_fillBlendMode);
        line->setOpacity(m_opacity);
        return line;
    };
    QPointF from = m_calloutStart;
    if (m_hasCalloutKnee) {
        styled(m_calloutStart, m_calloutKnee)->drawWithBox(canvas, box);
        from = m_calloutKnee;
    }
    // With a knee, the last segment starts there, and it alone gets the end shape, filled in the
    // stroke colour.
    auto lead = styled(from, m_calloutEnd);
    lead->setEndShapeFillColor(m_strokeColor);
    lead->setEndShapeType(4);
    lead->drawWithBox(canvas, box);
}

void VRL_Shape::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box)
{
    QPainter& p = canvas.painter();
    p.save();
    drawStrokeAndFill(canvas, p);
    p.restore();
    if (m_hasCallout)
        drawCalloutWithBox(canvas, box);
}

void VRL_Shape::propagateChangesWithRect(const QRectF& rect)
{
    const PagePtr p = page();
    const double s = canvasScaleFactorFor(p.get());
    // An empty rectangle asks for the object's own area. The margin covers half the line and the
    // handles: width 3 at scale 2 adds 2 + 3.5 = 5.5.
    QRectF r = isZeroRect(rect) ? rotatedBounds() : rect;
    r = grown(r, std::ceil(m_lineWidth / 2) + 7 / (s > 0 ? s : 1));
    // A turned outline or a callout can reach outside the rectangle given, so the whole media box
    // is reported instead.
    if ((rotation() != 0 || !isZeroPoint(m_calloutEnd)) && p)
        r = mediaBoxBounds(p.get());
    postChange(this, r);
}

// ---------------------------------------------------------------------------
// Undoable changes

void VRL_Shape::undoableSetBounds(const QRectF& n)
{
    // Written as !(x > 0), the tests also turn away NaN. An unchanged box stops here and leaves no
    // empty undo step.
    if (m_group || !(n.width() > 0) || !(n.height() > 0) || sameRect(n, bounds()))
        return;
    const QRectF old = bounds();
    const QRectF oldRotated = rotatedBounds();
    registerUndo([this, old] { undoableSetBounds(old); });
    setBounds(n);
    // Only a callout end or knee that is set gives the start something to aim
    // at; (0, 0) would drag the start onto a corner and off its meaning.
    const QPointF target = m_hasCalloutKnee ? m_calloutKnee : m_calloutEnd;
    if (!isZeroPoint(target))
        adjustCalloutStartToPoint(target);
    const PagePtr p = page();
    const double s = canvasScaleFactorFor(p.get());
    // The old area is included, or the object's former image could stay on screen.
    propagateChangesWithRect(grown(unionIgnoringEmpty(oldRotated, rotatedBounds()), 7 / (s > 0 ? s : 1)));
    setCanvasNeedsDisplay(p.get());
}

void VRL_Shape::undoableSetConstrainsProportions(bool on)
{
    registerUndo([this, old = m_constrainsProportions] { undoableSetConstrainsProportions(old); });
    m_constrainsProportions = on;
    propagateChangesWithRect(QRectF());
}

// An unchanged value leaves no undo step but is still reported and noted as last used, since
// another object may have set a different last used style.
void VRL_Shape::undoableSetStrokeStyle(quint64 style)
{
    if (style != m_strokeStyle) {
        registerUndo([this, old = m_strokeStyle] { undoableSetStrokeStyle(old); });
        m_strokeStyle = style;
    }
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->strokeStyle = style;
    });
}

void VRL_Shape::undoableSetStrokeColor(const QColor& color)
{
    registerUndo([this, old = m_strokeColor] { undoableSetStrokeColor(old); });
    m_strokeColor = color;
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->strokeColor = color;
    });
}

void VRL_Shape::undoableSetFillColor(const QColor& color)
{
    registerUndo([this, old = m_fillColor] { undoableSetFillColor(old); });
    m_fillColor = color;
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->fillColor = color;
    });
}

void VRL_Shape::undoableSetLineWidth(double width)
{
    if (width != m_lineWidth) {
        registerUndo([this, old = m_lineWidth] { undoableSetLineWidth(old); });
        m_lineWidth = width;
    }
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->lineWidth = width;
    });
}

// Brings the angle into range by one turn at most: -30 becomes 330 and 400 becomes 40, while 360
// stays. Returns the earlier angle, which undoableSetRotation() needs to repaint the old area. The
// undo step calls that method virtually, so a subclass's version runs.
double VRL_Shape::changeRotationUndoably(double a)
{
    if (a < 0)
        a = 360 - std::abs(a);
    else if (a > 360)
        a = a - 360;
    const double old = rotation();
    if (a != old) {
        registerUndo([this, old] { undoableSetRotation(old); });
        setRotation(a);
    }
    return old;
}

void VRL_Shape::undoableSetRotation(double a)
{
    const double old = changeRotationUndoably(a);
    propagateChangesWithRect(unionIgnoringEmpty(boundsForRotation(old), boundsForRotation(rotation())));
}

void VRL_Shape::undoableSetHorizontalCornerRadius(double r)
{
    if (r != m_horizontalCornerRadius) {
        registerUndo([this, old = m_horizontalCornerRadius] { undoableSetHorizontalCornerRadius(old); });
        m_horizontalCornerRadius = r;
    }
    rebuildDrawnPath();
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->horizontalCornerRadius = r;
    });
}

void VRL_Shape::undoableSetVerticalCornerRadius(double r)
{
    if (r != m_verticalCornerRadius) {
        registerUndo([this, old = m_verticalCornerRadius] { undoableSetVerticalCornerRadius(old); });
        m_verticalCornerRadius = r;
    }
    rebuildDrawnPath();
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->verticalCornerRadius = r;
    });
}

void VRL_Shape::undoableSetDashPattern(const QList<qint64>& pattern)
{
    registerUndo([this, old = m_dashPattern] { undoableSetDashPattern(old); });
    m_dashPattern = pattern;
    rebuildDrawnPath();
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles()) {
            QVariantList list;
            for (qint64 v : pattern)
                list << v;
            st->dashPattern = list;
        }
    });
}

// For fields read at drawing time only. A field that path() depends on also needs
// rebuildDrawnPath() and does not fit here. The old value is not compared with the new one, so a
// repeated value adds an undo step.
#define VRL_SIMPLE_UNDOABLE(Method, Type, field, lastField)                                                  \
    void VRL_Shape::Method(Type value)                                                                       \
    {                                                                                                        \
        registerUndo([this, old = field] { Method(old); });                                                  \
        field = value;                                                                                       \
        propagateChangesWithRect(QRectF());                                                                  \
        recordLastUsed([&] {                                                                                 \
            if (auto* st = lastUsedStyles())                                                                 \
                st->lastField = value;                                                                       \
        });                                                                                                  \
    }

VRL_SIMPLE_UNDOABLE(undoableSetDrawsFill, bool, m_drawsFill, drawsFill)
VRL_SIMPLE_UNDOABLE(undoableSetOpacity, double, m_opacity, opacity)
VRL_SIMPLE_UNDOABLE(undoableSetLineJoinStyle, quint64, m_lineJoinStyle, lineJoinStyle)
VRL_SIMPLE_UNDOABLE(undoableSetLineCapStyle, quint64, m_lineCapStyle, lineCapStyle)
VRL_SIMPLE_UNDOABLE(undoableSetUsesEvenOddRule, bool, m_usesEvenOddRule, usesEvenOddRule)
VRL_SIMPLE_UNDOABLE(
    undoableLinkStrokePatternToLineWidth, bool, m_linkStrokePatternToLineWidth, linkStrokePatternToLineWidth)
VRL_SIMPLE_UNDOABLE(undoableSetStrokePatternPhase, double, m_strokePatternPhase, strokePatternPhase)
VRL_SIMPLE_UNDOABLE(undoableSetFillBlendMode, qint32, m_fillBlendMode, fillBlendMode)
#undef VRL_SIMPLE_UNDOABLE

void VRL_Shape::undoableSetLockedState(bool on)
{
    registerUndo([this, old = m_locked] { undoableSetLockedState(old); });
    m_locked = on;
    propagateChangesWithRect(QRectF());
}

void VRL_Shape::undoableSetHasCallout(bool on)
{
    registerUndo([this, on] { undoableSetHasCallout(!on); });
    m_hasCallout = on;
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->hasCallout = on;
    });
    // Comes before the change is reported because a placed end point makes
    // propagateChangesWithRect() take in the whole page.
    setupCallout();
    propagateChangesWithRect(QRectF());
}

void VRL_Shape::undoableSetHasCalloutKnee(bool on)
{
    registerUndo([this, on] { undoableSetHasCalloutKnee(!on); });
    m_hasCalloutKnee = on;
    adjustCalloutStartToPoint(on ? m_calloutKnee : m_calloutEnd);
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->hasCalloutKnee = on;
    });
    if (isZeroPoint(m_calloutKnee)) {
        const QRectF b = bounds();
        m_calloutKnee = QPointF(b.x() + b.width() / 2, m_calloutEnd.y() + 15);
    }
}

void VRL_Shape::undoableSetCalloutStart(const QPointF& p)
{
    registerUndo([this, old = m_calloutStart] { undoableSetCalloutStart(old); });
    m_calloutStart = p;
    propagateChangesWithRect(QRectF());
}

void VRL_Shape::undoableSetCalloutEnd(const QPointF& p)
{
    registerUndo([this, old = m_calloutEnd] { undoableSetCalloutEnd(old); });
    m_calloutEnd = p;
    // With a knee the start aims at the knee, so moving the end leaves it alone.
    if (!m_hasCalloutKnee)
        adjustCalloutStartToPoint(p);
    propagateChangesWithRect(QRectF());
}

void VRL_Shape::undoableSetCalloutKnee(const QPointF& p)
{
    registerUndo([this, old = m_calloutKnee] { undoableSetCalloutKnee(old); });
    m_calloutKnee = p;
    adjustCalloutStartToPoint(p);
    propagateChangesWithRect(QRectF());
}

void VRL_Shape::undoableCenterOnPageHorizontally()
{
    const PagePtr p = page();
    if (!p)
        return;
    const QRectF media = mediaBoxBounds(p.get());
    const QRectF b = bounds();
    // undoableSetBounds() does the undo and the checks. A box 100 wide on a media box 600 wide
    // from x 0 goes to x 250; adding media.x() allows for a media box that starts elsewhere.
    undoableSetBounds(QRectF(media.x() + (media.width() - b.width()) / 2, b.y(), b.width(), b.height()));
}

void VRL_Shape::undoableCenterOnPage()
{
    const PagePtr p = page();
    if (!p)
        return;
    const QRectF media = mediaBoxBounds(p.get());
    const QRectF b = bounds();
    undoableSetBounds(QRectF(media.x() + (media.width() - b.width()) / 2,
        media.y() + (media.height() - b.height()) / 2, b.width(), b.height()));
}

// ---------------------------------------------------------------------------
// Copying and archiving

std::shared_ptr<VRL_Shape> VRL_Shape::copyShape() const
{
    // initWithPage() sets defaults, so it has to run before the attributes are copied. The copy is
    // given the same page, but nothing here inserts it there.
    std::shared_ptr<VRL_Shape> copy = newInstance();
    copy->initWithPage(page(), bounds());
    copyBaseAttributesTo(*copy);
    return copy;
}

// The callout points are copied after copyShape() has set the bounds, so that setBounds() does not
// shift them. The group is left out. refresh() comes last since setRotation() built the outline
// before the corner radii were known.
void VRL_Shape::copyBaseAttributesTo(VRL_Shape& c) const
{
    c.m_constrainsProportions = m_constrainsProportions;
    c.m_drawsFill = m_drawsFill;
    c.m_strokeStyle = m_strokeStyle;
    c.setRotation(rotation());
    c.m_lineWidth = m_lineWidth;
    c.m_lineJoinStyle = m_lineJoinStyle;
    c.m_lineCapStyle = m_lineCapStyle;
    c.m_opacity = m_opacity;
    c.m_strokeColor = m_strokeColor;
    c.m_fillColor = m_fillColor;
    c.m_fillBlendMode = m_fillBlendMode;
    c.m_horizontalCornerRadius = m_horizontalCornerRadius;
    c.m_verticalCornerRadius = m_verticalCornerRadius;
    c.m_dashPattern = m_dashPattern;
    c.m_usesEvenOddRule = m_usesEvenOddRule;
    c.m_originalSize = m_originalSize;
    c.m_locked = m_locked;
    c.m_linkStrokePatternToLineWidth = m_linkStrokePatternToLineWidth;
    c.m_strokePatternPhase = m_strokePatternPhase;
    c.m_hasCallout = m_hasCallout;
    c.m_hasCalloutKnee = m_hasCalloutKnee;
    c.m_calloutStart = m_calloutStart;
    c.m_calloutEnd = m_calloutEnd;
    c.m_calloutKnee = m_calloutKnee;
    c.refresh();
}

void VRL_Shape::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    // Keys and value types must match initWithCoder(). Numbers written as float lose double
    // precision, so a reloaded rotation or width can differ slightly.
    coder.encodeRect(bounds(), QStringLiteral("bounds"));
    coder.encodeBool(m_constrainsProportions, QStringLiteral("constrainsProportions"));
    coder.encodeBool(m_drawsFill, QStringLiteral("drawsFill"));
    coder.encodeInt64(qint64(m_strokeStyle), QStringLiteral("strokeStyle"));
    coder.encodeFloat(float(rotation()), QStringLiteral("rotation"));
    coder.encodeFloat(float(m_lineWidth), QStringLiteral("lineWidth"));
    coder.encodeInt64(qint64(m_lineJoinStyle), QStringLiteral("lineJoinStyle"));
    coder.encodeInt64(qint64(m_lineCapStyle), QStringLiteral("lineCapStyle"));
    coder.encodeFloat(float(m_opacity), QStringLiteral("opacity"));
    coder.encodeObject(
        m_strokeColor.isValid() ? QVariant(m_strokeColor) : QVariant(), QStringLiteral("strokeColor"));
    coder.encodeObject(
        m_fillColor.isValid() ? QVariant(m_fillColor) : QVariant(), QStringLiteral("fillColor"));
    coder.encodeInt32(m_fillBlendMode, QStringLiteral("fillBlendMode"));
    coder.encodeFloat(float(m_horizontalCornerRadius), QStringLiteral("horizontalCornerRadius"));
    coder.encodeFloat(float(m_verticalCornerRadius), QStringLiteral("verticalCornerRadius"));
    if (m_dashPattern.isEmpty()) {
        coder.encodeObject(QVariant(), QStringLiteral("dashPattern"));
    } else {
        QVariantList dashes;
        for (qint64 v : m_dashPattern)
            dashes << v;
        coder.encodeObject(dashes, QStringLiteral("dashPattern"));
    }
    coder.encodeBool(m_usesEvenOddRule, QStringLiteral("usesEvenOddRule"));
    coder.encodeSize(m_originalSize, QStringLiteral("originalSize"));
    coder.encodeBool(m_locked, QStringLiteral("locked"));
    coder.encodeBool(m_linkStrokePatternToLineWidth, QStringLiteral("linkStrokePatternToLineWidth"));
    coder.encodeFloat(float(m_strokePatternPhase), QStringLiteral("strokePatternPhase"));
}

namespace {

QColor decodeColor(plat::KeyedUnarchiver& coder, const QString& key)
{
    const QVariant v = coder.decodeObject(key);
    // Anything but a colour, an empty value included, gives an invalid colour, and
    // fillAndStrokePath() then skips that part.
    return v.metaType() == QMetaType::fromType<QColor>() ? v.value<QColor>() : QColor();
}

} // namespace

void VRL_Shape::initWithCoder(plat::KeyedUnarchiver& coder)
{
    // Cleared first, or setBounds() would treat the stored box as a handle drag and recompute it.
    m_resize = false;
    setBounds(coder.decodeRect(QStringLiteral("bounds")));
    m_constrainsProportions = coder.decodeBool(QStringLiteral("constrainsProportions"));
    m_drawsFill = coder.decodeBool(QStringLiteral("drawsFill"));
    m_strokeStyle = quint64(coder.decodeInt64(QStringLiteral("strokeStyle")));
    setRotation(double(coder.decodeFloat(QStringLiteral("rotation"))));
    m_lineWidth = coder.decodeFloat(QStringLiteral("lineWidth"));
    m_lineJoinStyle = quint64(coder.decodeInt64(QStringLiteral("lineJoinStyle")));
    m_lineCapStyle = quint64(coder.decodeInt64(QStringLiteral("lineCapStyle")));
    // A record without an opacity is one written before objects had one:
    // opaque, not invisible.
    m_opacity = coder.containsValueForKey(QStringLiteral("opacity"))
        ? coder.decodeFloat(QStringLiteral("opacity"))
        : 1.0;
    m_strokeColor = decodeColor(coder, QStringLiteral("strokeColor"));
    m_fillColor = decodeColor(coder, QStringLiteral("fillColor"));
    m_fillBlendMode = coder.decodeInt32(QStringLiteral("fillBlendMode"));
    m_horizontalCornerRadius = coder.decodeFloat(QStringLiteral("horizontalCornerRadius"));
    m_verticalCornerRadius = coder.decodeFloat(QStringLiteral("verticalCornerRadius"));
    m_dashPattern.clear();
    // An empty value turns into an empty list, so the line is solid.
    for (const QVariant& v : coder.decodeObject(QStringLiteral("dashPattern")).toList())
        m_dashPattern << v.toLongLong();
    m_usesEvenOddRule = coder.decodeBool(QStringLiteral("usesEvenOddRule"));
    m_originalSize = coder.decodeSize(QStringLiteral("originalSize"));
    m_locked = coder.decodeBool(QStringLiteral("locked"));
    m_linkStrokePatternToLineWidth = coder.decodeBool(QStringLiteral("linkStrokePatternToLineWidth"));
    m_strokePatternPhase = coder.decodeFloat(QStringLiteral("strokePatternPhase"));
    // Built once more because setRotation() ran before the corner radii were read.
    m_drawnPath = rotatedPath();
}

// ---------------------------------------------------------------------------

std::shared_ptr<VRL_Rectangle> VRL_Rectangle::create(const PagePtr& page, const QRectF& bounds)
{
    return VRL_makeShape<VRL_Rectangle>(page, bounds);
}

QStringList VRL_Rectangle::classChain() const
{
    return { QStringLiteral("VRL_Rectangle"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

// Keeps copies of a rectangle from turning into plain VRL_Shape objects.
std::shared_ptr<VRL_Shape> VRL_Rectangle::newInstance() const
{
    return std::make_shared<VRL_Rectangle>();
}
