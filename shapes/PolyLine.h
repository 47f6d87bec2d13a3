// VRL_PolyLine: straight segments through a list of vertices, open or closed.
// The vertices are kept in the object's own unrotated frame; the rotation
// turns the whole figure about the centre of its bounds. The bounds are the
// whole-number box around the vertices after every vertex change.
#pragma once

#include "shapes/Shape.h"

#include <QList>

class VRL_PolyLine : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_PolyLine> create(const PagePtr& page);
    static std::shared_ptr<VRL_PolyLine> create(const PagePtr& page, const QPointF& firstPoint);
    QStringList classChain() const override;

    // ---- vertices (plain, no undo)
    void addPoint(const QPointF& p);
    void insertPoint(const QPointF& p, qsizetype index);
    void removePointAtIndex(qsizetype index);
    void movePointAtIndex(qsizetype index, const QPointF& p);
    QPointF pointAtIndex(qsizetype index) const { return m_points.value(index); }
    QPointF currentPoint() const { return m_points.isEmpty() ? QPointF() : m_points.last(); }
    qsizetype numberOfPoints() const { return m_points.size(); }
    qsizetype indexOfLastPoint() const { return m_points.size() - 1; }
    const QList<QPointF>& points() const { return m_points; }
    void resetPointsWithBezierPath(const QPainterPath& path);
    void adjustPointsToTranslation(const QPointF& t, const QPointF& k);
    void adjustBounds();

    // Indexed access to "points" (plain list operations; bounds untouched).
    qsizetype countOfPoints() const { return m_points.size(); }
    QPointF objectInPointsAtIndex(qsizetype i) const { return m_points.value(i); }
    void insertObjectInPointsAtIndex(const QPointF& p, qsizetype i);
    void insertPointsAtIndexes(const QList<QPointF>& points, const QList<qsizetype>& indexes);
    void removeObjectFromPointsAtIndex(qsizetype i);
    void removePointsAtIndexes(QList<qsizetype> indexes);
    void replaceObjectInPointsAtIndex(qsizetype i, const QPointF& p);
    void replacePointsAtIndexes(const QList<qsizetype>& indexes, const QList<QPointF>& points);

    // ---- outline
    QPainterPath rawPath() const;
    QPainterPath path() const override;
    QPainterPath pathForRotation(double ignored) const override;
    bool closesPath() const { return m_closesPath; }
    void setClosesPath(bool on);
    void setBounds(const QRectF& bounds) override;
    double savedRotation() const { return m_savedRotation; }

    // ---- selection and drawing
    QList<QRectF> selectionThumbsForScaleFactor(double scale) const override;
    void drawStrokeAndFill(plat::PageCanvas& canvas, QPainter& painter) override;

    // ---- undoable operations (the canvas names them)
    void undoableAddPoint(const QPointF& p);
    void undoableInsertPoint(const QPointF& p, qsizetype index);
    void undoableRemovePoint(const QPointF& p, qsizetype index);
    void undoableMovePointAtIndex(qsizetype index, const QPointF& p);
    void undoableSetClosesPath(bool on);
    void undoableResetPointsWithBezierPath(const QPainterPath& path);
    void undoableSetRotation(double degrees) override;
    // Ends a vertex drag: puts back a rotation baked into the vertices.
    void finalizeResize();

    // ---- copying and archiving
    QStringList archivablePoints() const;
    static QList<QPointF> unarchivedPointsWithArray(const QStringList& strings);
    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    void redrawDisplayBox();

    bool m_closesPath = false;
    QList<QPointF> m_points;
    double m_savedRotation = -1;
    QPainterPath m_savedPath;
};
