// The kinds whose outline comes from their bounds or a stored stroke: ovals,
// regular polygons and freehand sketches.
#pragma once

#include "shapes/Shape.h"

#include <mutex>

// The ellipse inscribed in the bounds (corner radii are kept but unused).
class VRL_Oval : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_Oval> create(const PagePtr& page, const QRectF& bounds);
    QStringList classChain() const override;
    QPainterPath path() const override;
    QPainterPath pathForRotation(double degrees) const override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;
};

// A regular polygon of numberOfSides vertices stretched to the bounds, first
// vertex at the middle of the right edge, counter-clockwise.
class VRL_Polygon : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_Polygon> create(const PagePtr& page, const QRectF& bounds, quint64 sides);
    void initWithPage(const PagePtr& page, const QRectF& bounds, quint64 sides);
    using VRL_Shape::initWithPage;
    QStringList classChain() const override;

    QPainterPath path() const override;
    void setBounds(const QRectF& bounds) override;
    // Bounds of the side count: a decoded record above the maximum is
    // refused; users (scripting, the inspector) set from 3 to the maximum;
    // the setters keep any count above the maximum at it.
    static constexpr quint64 kMaximumNumberOfSides = 1000;
    static constexpr quint64 kMinimumSettableNumberOfSides = 3;
    // Why a user cannot set the count to sides; empty when it can.
    static QString numberOfSidesProblem(quint64 sides);

    quint64 numberOfSides() const { return m_numberOfSides; }
    void setNumberOfSides(quint64 sides);
    void undoableSetNumberOfPolygonSides(quint64 sides);
    quint64 scriptingNumberOfPolygonSides() const { return m_numberOfSides; }
    // The undoable setter for a count a user may set; false (and nothing
    // changes) for any other (numberOfSidesProblem() says why).
    bool setScriptingNumberOfPolygonSides(quint64 sides);
    QPainterPath resizePath() const { return m_resizePath; }

    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    // Sets the count (at most the maximum) without announcing a change.
    void assignNumberOfSides(quint64 sides);
    quint64 m_numberOfSides = 0;
    QPainterPath m_resizePath;
    std::mutex m_sidesLock;
};

// A stroke kept relative to the bounds origin it was made with and stretched
// to the bounds whenever it is drawn.
class VRL_FreehandSketch : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_FreehandSketch> create(
        const PagePtr& page, const QRectF& bounds, const QPainterPath& stroke);
    void initWithPage(const PagePtr& page, const QRectF& bounds, const QPainterPath& stroke);
    using VRL_Shape::initWithPage;
    QStringList classChain() const override;

    QPainterPath path() const override { return m_path; }
    void setPath(const QPainterPath& p) { m_path = p; }
    bool closesPath() const { return m_closesPath; }
    void setClosesPath(bool on) { m_closesPath = on; }
    void undoableSetClosesPath(bool on);
    void setBounds(const QRectF& bounds) override;
    // The stroke fitted to the bounds and turned: what is drawn and hit.
    QPainterPath fittedPath() const;
    QPainterPath drawnPath() const override { return fittedPath(); }
    void drawStrokeAndFill(plat::PageCanvas& canvas, QPainter& painter) override;

    std::shared_ptr<VRL_Shape> copyShape() const override;
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    void initWithCoder(plat::KeyedUnarchiver& coder) override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;

private:
    QPainterPath m_path;
    bool m_closesPath = false;
};
