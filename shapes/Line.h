// VRL_Line: a straight segment with an optional decoration at each end (arrow
// heads, bars, circles, squares). The base's stored rectangle holds the start
// point in its origin and the end point in its size: bounds = (x1, y1, x2, y2),
// so the "size" may be negative. Every operation that reads the bounds as a
// rectangle is replaced here.
//
// Decoration codes: 0 none, 1 arrow head, 2 double arrow head, 3 bar and
// arrow head, 4 curved arrow head, 5 bar and curved arrow head, 6 bar, 7 open
// arrow head, 8 double open arrow head, 9 bar and open arrow head, 10 circle,
// 11 square; other codes draw nothing.
#pragma once

#include "model/AnnotationLineGeometry.h"
#include "shapes/Shape.h"

class VRL_Line : public VRL_Shape
{
public:
    // A line from (x1, y1) to (x2, y2) given as the rectangle (x1, y1, x2, y2).
    static std::shared_ptr<VRL_Line> create(const PagePtr& page, const QRectF& startAndEnd);
    static std::shared_ptr<VRL_Line> create(const PagePtr& page, const QPointF& start, const QPointF& end);
    void initWithPage(const PagePtr& page, const QRectF& bounds) override;
    QStringList classChain() const override;

    // ---- geometry
    QPointF startPoint() const { return bounds().topLeft(); }
    void setStartPoint(const QPointF& p);
    QPointF endPoint() const { return QPointF(bounds().width(), bounds().height()); }
    void setEndPoint(const QPointF& p);
    double width() const override;
    double height() const override;
    QPointF bottomLeft() const override;
    QPointF topRight() const override;
    double horizontalCenter() const override;
    double verticalCenter() const override;
    double deltaX() const { return width(); }
    double deltaY() const { return height(); }
    double length() const;
    // Direction from start to end in degrees, counter-clockwise from +x, in
    // (0, 360]; a line without length answers 360.
    double angle() const;
    double rotation() const override { return 360 - angle(); }
    // Turns the line about its start point, keeping its length.
    void setRotation(double degrees) override;
    static void rotatePath(QPainterPath& path, const QPointF& point, double degrees);

    // ---- decorations
    quint64 startShapeType() const { return m_startShapeType; }
    void setStartShapeType(quint64 t) { m_startShapeType = t; }
    quint64 endShapeType() const { return m_endShapeType; }
    void setEndShapeType(quint64 t) { m_endShapeType = t; }
    double startShapeScale() const { return m_startShapeScale; }
    void setStartShapeScale(double s) { m_startShapeScale = s; }
    double endShapeScale() const { return m_endShapeScale; }
    void setEndShapeScale(double s) { m_endShapeScale = s; }
    QColor startShapeFillColor() const { return m_startShapeFillColor; }
    void setStartShapeFillColor(const QColor& c) { m_startShapeFillColor = c; }
    QColor endShapeFillColor() const { return m_endShapeFillColor; }
    void setEndShapeFillColor(const QColor& c) { m_endShapeFillColor = c; }
    QPainterPath pathForStartShape() const;
    QPainterPath pathForEndShape() const;
    QPointF pointForStartShapeJoin() const;
    QPointF pointForEndShapeJoin() const;

    // ---- hit testing and handles
    QList<QRectF> selectionThumbsForScaleFactor(double scale) const override;
    VRL_LineHitCode hitTestPoint(const QPointF& point, double scaleFactor) const;
    bool hitTestPoint(
        const QPointF& p, const QPointF& a, const QPointF& b, double padding, double scaleFactor) const;
    bool intersectsRect(const QRectF& rect) const;
    bool intersectsStraightLine(const QPointF& a, const QPointF& b) const;
    // 1 same side, -1 opposite sides, 0 touching; the segment runs from the
    // rectangle's origin to its "size".
    static int pointOnSameSideOfLine(const QPointF& a, const QRectF& segment, const QPointF& b);
    bool hasPointInRect(const QRectF& rect) const override { return intersectsRect(rect); }

    // ---- drawing and changes
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    void propagateChangesWithRect(const QRectF& rect) override;
    void undoableSetBounds(const QRectF& bounds) override;
    void undoableSetRotation(double degrees) override;
    void undoableSetStartShapeType(quint64 t);
    void undoableSetEndShapeType(quint64 t);
    void undoableSetStartShapeScale(double s);
    void undoableSetEndShapeScale(double s);
    void undoableSetStartShapeFillColor(const QColor& c);
    void undoableSetEndShapeFillColor(const QColor& c);

    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    // The decoration at the tip, built along the line (u into the line).
    QPainterPath decorationPath(quint64 type, double scale, bool atEnd) const;
    QPointF joinPoint(quint64 type, double scale, bool atEnd) const;
    QTransform decorationTransform(bool atEnd) const;
    void fillAndStrokeDecoration(QPainter& painter, const QPainterPath& path, const QColor& fill);

    quint64 m_startShapeType = 0;
    quint64 m_endShapeType = 0;
    double m_startShapeScale = 0;
    double m_endShapeScale = 0;
    QColor m_startShapeFillColor;
    QColor m_endShapeFillColor;
};
