/*
 * Draws and edits a figure of straight segments whose vertices, m_points, stay unturned while the
 * rotation is applied on the way out, for drawing and for handles. Plain vertex edits such as
 * addPoint() end in adjustBounds(), which derives the box from the vertices; setBounds() goes the
 * other way and fits the vertices to a new box. The undoable methods register their opposite and
 * then call the plain ones. A vertex drag on a turned figure needs finalizeResize() at its end,
 * since movePointAtIndex() may have baked the rotation into the vertices.
 */
#include "shapes/PolyLine.h"

#include "platform/pdf/PDFPage.h"
#include "platform/store/GeometryStrings.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "shapes/ShapeSupport.h"

#include <algorithm>
#include <cmath>

using namespace shapes;

std::shared_ptr<VRL_PolyLine> VRL_PolyLine::create(const PagePtr& page)
{
    auto p = std::make_shared<VRL_PolyLine>();
    // The 10 by 10 box lasts until addPoint() or another edit runs adjustBounds(): a first point
    // of (3.2, 4.7) gives a box at (3, 4), 1 by 1.
    p->VRL_Shape::initWithPage(nullptr, QRectF(0, 0, 10, 10));
    p->setPage(page);
    p->m_points.clear();
    p->m_savedRotation = -1;
    p->m_drawnPath = QPainterPath();
    return p;
}

std::shared_ptr<VRL_PolyLine> VRL_PolyLine::create(const PagePtr& page, const QPointF& firstPoint)
{
    auto p = create(page);
    p->addPoint(firstPoint);
    return p;
}

QStringList VRL_PolyLine::classChain() const
{
    return { QStringLiteral("VRL_PolyLine"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

// copyShape() casts the result of the base copy to VRL_PolyLine without a check, so this has to
// return that type.
std::shared_ptr<VRL_Shape> VRL_PolyLine::newInstance() const
{
    return std::make_shared<VRL_PolyLine>();
}

// ---------------------------------------------------------------------------
// Vertices

void VRL_PolyLine::addPoint(const QPointF& p)
{
    m_points.append(p);
    adjustBounds();
}

void VRL_PolyLine::insertPoint(const QPointF& p, qsizetype index)
{
    // Out-of-range positions go to the nearer end: with three vertices, -2 inserts at the front
    // and 9 appends.
    m_points.insert(std::clamp<qsizetype>(index, 0, m_points.size()), p);
    adjustBounds();
}

void VRL_PolyLine::removePointAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_points.size())
        return;
    m_points.removeAt(index);
    adjustBounds();
}

void VRL_PolyLine::movePointAtIndex(qsizetype index, const QPointF& q)
{
    if (m_locked || index < 0 || index >= m_points.size())
        return;
    // m_savedRotation of -1 means nothing is baked, so later moves in the same drag skip this
    // block. The vertices have to be turned while rotation() still has the old angle; after
    // setRotation(0) the transform would leave them as they are.
    if (m_resize && m_savedRotation == -1) {
        // The first move of a drag bakes the rotation into the vertices, so
        // that q (a page point) can be used as it is.
        m_savedRotation = rotation();
        m_savedPath = rawPath();
        resetPointsWithBezierPath(rotateTransform(QTransform()).map(rawPath()));
        setRotation(0);
        m_resize = false;
    }
    m_points[index] = q;
    adjustBounds();
    redrawDisplayBox();
}

void VRL_PolyLine::resetPointsWithBezierPath(const QPainterPath& path)
{
    QList<QPointF> pts;
    // A curve counts with its first control point only, as its two data elements are skipped.
    // rawPath() yields just moves and lines.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToDataElement)
            continue;
        pts << QPointF(e.x, e.y);
    }
    m_points = pts;
}

void VRL_PolyLine::adjustPointsToTranslation(const QPointF& t, const QPointF& k)
{
    QList<QPointF> pts;
    pts.reserve(m_points.size());
    for (const QPointF& p : m_points)
        pts << QPointF(p.x() * k.x() + t.x(), p.y() * k.y() + t.y());
    m_points = pts;
}

void VRL_PolyLine::adjustBounds()
{
    // The whole-number box that contains every vertex; no vertices, no box.
    if (m_points.isEmpty()) {
        m_internalBounds = QRectF();
    } else {
        // Rounding goes outwards: vertices (1.2, 3) and (4.5, 7.8) give x 1 to 5 and y 3 to 8, a
        // box of 4 by 5 at (1, 3).
        double minX = m_points[0].x(), maxX = minX, minY = m_points[0].y(), maxY = minY;
        for (const QPointF& p : m_points) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        minX = std::floor(minX);
        minY = std::floor(minY);
        maxX = std::ceil(maxX);
        maxY = std::ceil(maxY);
        m_internalBounds = QRectF(minX, minY, maxX - minX, maxY - minY);
    }
    m_drawnPath = path();
}

void VRL_PolyLine::insertObjectInPointsAtIndex(const QPointF& p, qsizetype i)
{
    m_points.insert(std::clamp<qsizetype>(i, 0, m_points.size()), p);
}

void VRL_PolyLine::insertPointsAtIndexes(const QList<QPointF>& points, const QList<qsizetype>& indexes)
{
    for (qsizetype k = 0; k < std::min(points.size(), indexes.size()); ++k)
        insertObjectInPointsAtIndex(points[k], indexes[k]);
}

void VRL_PolyLine::removeObjectFromPointsAtIndex(qsizetype i)
{
    if (i >= 0 && i < m_points.size())
        m_points.removeAt(i);
}

void VRL_PolyLine::removePointsAtIndexes(QList<qsizetype> indexes)
{
    // Going from the highest index down keeps the remaining indexes valid, and dropping repeats
    // keeps a neighbour from being removed in place of a vertex already gone: 1, 3, 1 removes 3,
    // then 1.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (qsizetype i : indexes)
        removeObjectFromPointsAtIndex(i);
}

void VRL_PolyLine::replaceObjectInPointsAtIndex(qsizetype i, const QPointF& p)
{
    if (i >= 0 && i < m_points.size())
        m_points[i] = p;
}

void VRL_PolyLine::replacePointsAtIndexes(const QList<qsizetype>& indexes, const QList<QPointF>& points)
{
    for (qsizetype k = 0; k < std::min(points.size(), indexes.size()); ++k)
        replaceObjectInPointsAtIndex(indexes[k], points[k]);
}

// ---------------------------------------------------------------------------
// Outline

QPainterPath VRL_PolyLine::rawPath() const
{
    // Left open even for a closed figure: closing can append a line back to the start, which
    // resetPointsWithBezierPath() would read as one more vertex.
    QPainterPath p;
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        if (i == 0)
            p.moveTo(m_points[i]);
        else
            p.lineTo(m_points[i]);
    }
    return p;
}

QPainterPath VRL_PolyLine::path() const
{
    QPainterPath p = rawPath();
    if (m_closesPath && !m_points.isEmpty())
        p.closeSubpath();
    return p;
}

QPainterPath VRL_PolyLine::pathForRotation(double) const
{
    return rotateTransform(QTransform()).map(path());
}

void VRL_PolyLine::setClosesPath(bool on)
{
    willChangeValueForKey(QStringLiteral("closesPath"));
    m_closesPath = on;
    didChangeValueForKey(QStringLiteral("closesPath"));
    m_drawnPath = path();
}

void VRL_PolyLine::setBounds(const QRectF& n)
{
    const QRectF o = m_internalBounds;
    const QPointF t(n.x() - o.x(), n.y() - o.y());
    m_internalBounds = n;
    m_centerPoint = rectCenter(n);
    if (!m_resize) {
        adjustPointsToTranslation(t, QPointF(1, 1));
        rotateTransform();
    } else {
        // Vertices on one horizontal or vertical line have no extent to
        // scale in that direction: they keep it.
        const QPointF k(
            o.width() != 0 ? n.width() / o.width() : 1.0, o.height() != 0 ? n.height() / o.height() : 1.0);
        // The old origin lands on the new one. Going from x 10, width 20, to x 30, width 40, the
        // scale is 2 and the shift 30 - 10 * 2 = 10, so vertices at 10 and 30 move to 30 and 70.
        adjustPointsToTranslation(QPointF(n.x() - o.x() * k.x(), n.y() - o.y() * k.y()), k);
        m_resize = false;
    }
    m_drawnPath = path();
}

// ---------------------------------------------------------------------------
// Selection and drawing

QList<QRectF> VRL_PolyLine::selectionThumbsForScaleFactor(double s) const
{
    const QTransform t = rotateTransform(QTransform());
    QList<QRectF> out;
    for (const QPointF& v : m_points) {
        const QPointF p = t.map(v);
        // Dividing by the scale keeps the handles the same size on screen, and the list order
        // matches the vertex order.
        out << QRectF(p.x() - 3.5 / s, p.y() - 3.5 / s, 7 / s, 7 / s);
    }
    return out;
}

void VRL_PolyLine::drawStrokeAndFill(plat::PageCanvas& canvas, QPainter& painter)
{
    // Built again from the vertices, because adjustBounds() and setBounds() leave an unturned
    // outline in m_drawnPath.
    m_drawnPath = rotateTransform(QTransform()).map(path());
    fillAndStrokePath(canvas, painter, m_drawnPath);
}

// ---------------------------------------------------------------------------
// Undoable operations

void VRL_PolyLine::redrawDisplayBox()
{
    const PagePtr p = page();
    propagateChangesWithRect(p ? effectiveDisplayBoxBounds(p.get()) : QRectF());
}

void VRL_PolyLine::undoableAddPoint(const QPointF& p)
{
    undoableInsertPoint(p, m_points.size());
}

void VRL_PolyLine::undoableInsertPoint(const QPointF& p, qsizetype index)
{
    // The opposite step is registered first and in turn registers this one, which lets the pair go
    // back and forth. undoableRemovePoint() is handed p because its own undo step needs the vertex
    // once it has left the list.
    registerUndo([this, p, index] { undoableRemovePoint(p, index); });
    insertPoint(p, index);
    propagateChangesWithRect(QRectF());
}

void VRL_PolyLine::undoableRemovePoint(const QPointF& p, qsizetype index)
{
    registerUndo([this, p, index] { undoableInsertPoint(p, index); });
    removePointAtIndex(index);
    propagateChangesWithRect(QRectF());
}

void VRL_PolyLine::undoableMovePointAtIndex(qsizetype index, const QPointF& p)
{
    if (index < 0 || index >= m_points.size())
        return;
    registerUndo([this, index, old = m_points[index]] { undoableMovePointAtIndex(index, old); });
    movePointAtIndex(index, p);
    propagateChangesWithRect(QRectF());
}

void VRL_PolyLine::undoableSetClosesPath(bool on)
{
    registerUndo([this, old = m_closesPath] { undoableSetClosesPath(old); });
    setClosesPath(on);
    propagateChangesWithRect(QRectF());
}

void VRL_PolyLine::undoableResetPointsWithBezierPath(const QPainterPath& path)
{
    registerUndo([this, old = rawPath()] { undoableResetPointsWithBezierPath(old); });
    resetPointsWithBezierPath(path);
    redrawDisplayBox();
}

void VRL_PolyLine::undoableSetRotation(double a)
{
    changeRotationUndoably(a);
    redrawDisplayBox();
}

void VRL_PolyLine::finalizeResize()
{
    // Nothing was baked: there is no rotation to put back.
    if (m_locked || m_savedRotation == -1)
        return;
    // The rotation comes back first because counterRotateTransform() reads it. Turning the baked
    // vertices back about the centre of the current bounds makes them draw where the drag left
    // them.
    setRotation(m_savedRotation);
    m_savedRotation = -1;
    const QPainterPath turned = counterRotateTransform(QTransform()).map(rawPath());
    // The vertices from before the drag are put in briefly so that the undo step records them and
    // not the baked ones.
    resetPointsWithBezierPath(m_savedPath);
    undoableResetPointsWithBezierPath(turned);
    rotateTransform();
    m_resize = false;
}

// ---------------------------------------------------------------------------
// Copying and archiving

QStringList VRL_PolyLine::archivablePoints() const
{
    QStringList out;
    for (const QPointF& p : m_points)
        out << plat::GeometryStrings::stringFromPoint(p);
    return out;
}

QList<QPointF> VRL_PolyLine::unarchivedPointsWithArray(const QStringList& strings)
{
    QList<QPointF> out;
    for (const QString& s : strings)
        out << plat::GeometryStrings::pointFromString(s);
    return out;
}

std::shared_ptr<VRL_Shape> VRL_PolyLine::copyShape() const
{
    // The base copy runs setBounds() on a figure without vertices; adding them afterwards keeps
    // them from being shifted.
    auto copy = std::static_pointer_cast<VRL_PolyLine>(VRL_Shape::copyShape());
    copy->m_points = m_points;
    copy->m_closesPath = m_closesPath;
    copy->m_savedRotation = -1;
    copy->m_drawnPath = copy->path();
    return copy;
}

void VRL_PolyLine::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    QVariantList pts;
    for (const QString& s : archivablePoints())
        pts << s;
    coder.encodeObject(pts, QStringLiteral("controlPoints"));
    coder.encodeBool(m_closesPath, QStringLiteral("closesPath"));
}

void VRL_PolyLine::initWithCoder(plat::KeyedUnarchiver& coder)
{
    // VRL_Shape::initWithCoder() calls the setBounds() override above, which would shift vertices
    // already present.
    m_points.clear();
    VRL_Shape::initWithCoder(coder);
    QStringList strings;
    for (const QVariant& v : coder.decodeObject(QStringLiteral("controlPoints")).toList())
        strings << v.toString();
    m_points = unarchivedPointsWithArray(strings);
    setClosesPath(coder.decodeBool(QStringLiteral("closesPath")));
    m_savedRotation = -1;
}
