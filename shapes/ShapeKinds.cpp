/*
 * Derives the outlines of ovals, regular polygons and freehand strokes from their bounds, and
 * copies and archives what these kinds add to VRL_Shape. The base class does its part first in
 * initialising, copying, encoding and decoding; the fields added here follow. A polygon rebuilds
 * m_drawnPath when its count or bounds change, while a sketch keeps its raw stroke and fits it
 * anew when drawn. Both read m_resize in setBounds() as a one-time request to take the new
 * rectangle in the turned frame.
 */
#include "shapes/ShapeKinds.h"

#include "foundation/BezierPath.h"
#include "platform/store/CocoaTypes.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/ShapeSupport.h"

#include <QPainter>
#include <algorithm>

using namespace shapes;

// ---------------------------------------------------------------------------
// Oval

std::shared_ptr<VRL_Oval> VRL_Oval::create(const PagePtr& page, const QRectF& bounds)
{
    return VRL_makeShape<VRL_Oval>(page, bounds);
}

QStringList VRL_Oval::classChain() const
{
    return { QStringLiteral("VRL_Oval"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_Oval::newInstance() const
{
    return std::make_shared<VRL_Oval>();
}

QPainterPath VRL_Oval::path() const
{
    QPainterPath p;
    // Bounds dragged out backwards have negative sizes: (10, 10, -4, 6) becomes (6, 10, 4, 6), the
    // same area with positive sides.
    p.addEllipse(bounds().normalized());
    return p;
}

QPainterPath VRL_Oval::pathForRotation(double degrees) const
{
    // The sign is reversed because rotationAbout() turns counter-clockwise: at 90 degrees the
    // oval's rightmost point goes to the bottom.
    return rotationAbout(rectCenter(bounds()), -degrees).map(path());
}

// ---------------------------------------------------------------------------
// Polygon

std::shared_ptr<VRL_Polygon> VRL_Polygon::create(const PagePtr& page, const QRectF& bounds, quint64 sides)
{
    auto p = std::make_shared<VRL_Polygon>();
    p->initWithPage(page, bounds, sides);
    return p;
}

void VRL_Polygon::initWithPage(const PagePtr& page, const QRectF& bounds, quint64 sides)
{
    VRL_Shape::initWithPage(page, bounds);
    // A polygon being made is no change of what shows: it says nothing.
    assignNumberOfSides(sides);
    // Replaces the outline assignNumberOfSides() has just stored, which went through
    // m_currentTransform, by the unturned one.
    m_drawnPath = path();
}

QStringList VRL_Polygon::classChain() const
{
    return { QStringLiteral("VRL_Polygon"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_Polygon::newInstance() const
{
    return std::make_shared<VRL_Polygon>();
}

QPainterPath VRL_Polygon::path() const
{
    const QRectF b = bounds();
    const QPainterPath unit = TQ_bezierPathForRegularPolygonWithNumberOfSides(unsigned(m_numberOfSides));
    // The left factor acts first: scale, then move to the centre. With bounds (10, 20, 40, 60) the
    // unit point (1, 0) becomes (20, 0) and then (50, 50), the middle of the right edge.
    const QTransform t = QTransform::fromScale(b.width() / 2, b.height() / 2)
        * QTransform::fromTranslate(b.x() + b.width() / 2, b.y() + b.height() / 2);
    return t.map(unit);
}

void VRL_Polygon::setBounds(const QRectF& n)
{
    m_internalBounds = n;
    m_centerPoint = rectCenter(n);
    m_drawnPath = path();
    if (!m_resize) {
        rotateTransform();
        m_drawnPath = m_currentTransform.map(m_drawnPath);
        return;
    }
    // The new rectangle lies in the turned frame, so its upright form is found by turning it back
    // about its own centre. If m_currentTransform turns by -90 about the origin and rotation() is
    // 90, (0, 0, 10, 20) becomes (0, -10, 20, 10) with centre (10, -5), and the upright bounds are
    // (5, -15, 10, 20).
    m_resizePath = m_currentTransform.map(rectPath(n));
    const QPointF c = rectCenter(pathBounds(m_resizePath));
    m_internalBounds = pathBounds(rotationAbout(c, rotation()).map(m_resizePath));
    m_centerPoint = c;
    setRotation(rotation());
    m_resize = false;
}

QString VRL_Polygon::numberOfSidesProblem(quint64 sides)
{
    if (sides < kMinimumSettableNumberOfSides)
        return QStringLiteral("A polygon needs at least %1 sides.").arg(kMinimumSettableNumberOfSides);
    if (sides > kMaximumNumberOfSides)
        return QStringLiteral("A polygon has at most %1 sides.").arg(kMaximumNumberOfSides);
    return {};
}

bool VRL_Polygon::setScriptingNumberOfPolygonSides(quint64 sides)
{
    // Checked before the undoable setter runs, so a refused count leaves no undo step behind.
    if (!numberOfSidesProblem(sides).isEmpty())
        return false;
    undoableSetNumberOfPolygonSides(sides);
    return true;
}

void VRL_Polygon::setNumberOfSides(quint64 sides)
{
    assignNumberOfSides(sides);
    propagateChangesWithRect(QRectF());
}

// Counts above the maximum are cut, 5000 to 1000, and key-value observers are told. The outline
// comes last because path() reads the new count.
void VRL_Polygon::assignNumberOfSides(quint64 sides)
{
    sides = std::min(sides, kMaximumNumberOfSides);
    std::lock_guard<std::mutex> lock(m_sidesLock);
    willChangeValueForKey(QStringLiteral("numberOfSides"));
    m_numberOfSides = sides;
    didChangeValueForKey(QStringLiteral("numberOfSides"));
    m_drawnPath = m_currentTransform.map(path());
}

void VRL_Polygon::undoableSetNumberOfPolygonSides(quint64 sides)
{
    sides = std::min(sides, kMaximumNumberOfSides);
    // The closure holds the count from before the assignment. Undoing runs this same method, which
    // registers the opposite step and so makes redo work.
    registerUndo([this, old = m_numberOfSides] { undoableSetNumberOfPolygonSides(old); });
    m_numberOfSides = sides;
    m_drawnPath = m_currentTransform.map(path());
    propagateChangesWithRect(QRectF());
    recordLastUsed([&] {
        if (auto* st = lastUsedStyles())
            st->numberOfPolygonSides = sides;
    });
}

std::shared_ptr<VRL_Shape> VRL_Polygon::copyShape() const
{
    // The cast is unchecked: the base copy has to be a VRL_Polygon. The count is then set by the
    // plain helper, so copying adds no undo step.
    auto copy = std::static_pointer_cast<VRL_Polygon>(VRL_Shape::copyShape());
    copy->assignNumberOfSides(m_numberOfSides);
    return copy;
}

void VRL_Polygon::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    coder.encodeInt64(qint64(m_numberOfSides), QStringLiteral("numberOfSides"));
}

void VRL_Polygon::initWithCoder(plat::KeyedUnarchiver& coder)
{
    VRL_Shape::initWithCoder(coder);
    const qint64 sides = coder.decodeInt64(QStringLiteral("numberOfSides"));
    // The sign is tested before the conversion, since a negative number would turn into a huge
    // unsigned one. A refused record is left with no sides.
    if (sides < 0 || quint64(sides) > kMaximumNumberOfSides) {
        // Drawing such a polygon would take minutes and gigabytes (or never end).
        coder.fail(QStringLiteral("A polygon record has %1 sides; at most %2 are allowed.")
                       .arg(quint64(sides))
                       .arg(kMaximumNumberOfSides));
        m_numberOfSides = 0;
        return;
    }
    m_numberOfSides = quint64(sides);
    setRotation(rotation());
}

// ---------------------------------------------------------------------------
// Freehand sketch

std::shared_ptr<VRL_FreehandSketch> VRL_FreehandSketch::create(
    const PagePtr& page, const QRectF& bounds, const QPainterPath& stroke)
{
    auto s = std::make_shared<VRL_FreehandSketch>();
    s->initWithPage(page, bounds, stroke);
    return s;
}

void VRL_FreehandSketch::initWithPage(const PagePtr& page, const QRectF& bounds, const QPainterPath& stroke)
{
    VRL_Shape::initWithPage(page, bounds);
    // Makes the stroke relative to the bounds origin: with the origin at (100, 200), a point at
    // (110, 205) is kept as (10, 5). fittedPath() adds the current origin again.
    m_path = stroke.translated(-bounds.x(), -bounds.y());
    m_drawnPath = m_path;
}

QStringList VRL_FreehandSketch::classChain() const
{
    return { QStringLiteral("VRL_FreehandSketch"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_FreehandSketch::newInstance() const
{
    return std::make_shared<VRL_FreehandSketch>();
}

void VRL_FreehandSketch::undoableSetClosesPath(bool on)
{
    registerUndo([this, old = m_closesPath] { undoableSetClosesPath(old); });
    m_closesPath = on;
    propagateChangesWithRect(QRectF());
}

void VRL_FreehandSketch::setBounds(const QRectF& n)
{
    m_internalBounds = n;
    m_centerPoint = rectCenter(n);
    // An ordinary change of bounds leaves the stroke alone, because fittedPath() stretches it on
    // demand. The rest converts a rectangle given in the turned frame, as the polygon does.
    if (!m_resize)
        return;
    const QPainterPath q = m_currentTransform.map(rectPath(n));
    const QPointF c = rectCenter(pathBounds(q));
    m_internalBounds = pathBounds(rotationAbout(c, rotation()).map(q));
    m_centerPoint = c;
    m_resize = false;
}

QPainterPath VRL_FreehandSketch::fittedPath() const
{
    const QRectF b = bounds();
    const QRectF pb = pathBounds(m_path);
    // A perfectly straight horizontal or vertical stroke has no extent to
    // stretch in that direction: it is drawn unstretched there.
    const double sx = pb.width() != 0 ? b.width() / pb.width() : 1.0;
    const double sy = pb.height() != 0 ? b.height() / pb.height() : 1.0;
    QPainterPath p = m_path;
    // Closes the working copy, so m_path stays open and switching closesPath off brings the open
    // stroke back.
    if (m_closesPath && p.elementCount() > 0)
        p.closeSubpath();
    // Scales, moves to the bounds, then turns about their centre. A stroke 50 wide in bounds 100
    // wide has sx 2, so x = 10 lands 20 to the right of the bounds' left edge before the turn.
    const QTransform t = QTransform::fromScale(sx, sy) * QTransform::fromTranslate(b.x(), b.y())
        * rotationAbout(rectCenter(b), -rotation());
    return t.map(p);
}

void VRL_FreehandSketch::drawStrokeAndFill(plat::PageCanvas& canvas, QPainter& painter)
{
    m_drawnPath = fittedPath();
    fillAndStrokePath(canvas, painter, m_drawnPath);
}

std::shared_ptr<VRL_Shape> VRL_FreehandSketch::copyShape() const
{
    auto copy = std::static_pointer_cast<VRL_FreehandSketch>(VRL_Shape::copyShape());
    copy->m_path = m_path;
    copy->m_closesPath = m_closesPath;
    return copy;
}

void VRL_FreehandSketch::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    // The line attributes travel with the path in the record, but initWithCoder() takes only the
    // geometry back from this value.
    plat::BezierPath bp;
    bp.path = m_path;
    bp.lineWidth = m_lineWidth;
    bp.lineCapStyle = int(m_lineCapStyle);
    bp.lineJoinStyle = int(m_lineJoinStyle);
    bp.windingRule = m_usesEvenOddRule ? plat::BezierPath::EvenOdd : plat::BezierPath::NonZero;
    coder.encodeObject(QVariant::fromValue(bp), QStringLiteral("path"));
    coder.encodeBool(m_closesPath, QStringLiteral("closesPath"));
}

void VRL_FreehandSketch::initWithCoder(plat::KeyedUnarchiver& coder)
{
    VRL_Shape::initWithCoder(coder);
    const QVariant v = coder.decodeObject(QStringLiteral("path"));
    // A value of another type gives an empty path, which fittedPath() can handle: its bounds are
    // zero, both scales are 1 and nothing is closed.
    m_path = v.metaType() == QMetaType::fromType<plat::BezierPath>() ? v.value<plat::BezierPath>().path
                                                                     : QPainterPath();
    m_closesPath = coder.decodeBool(QStringLiteral("closesPath"));
    m_drawnPath = m_path;
    rotateTransform();
}
