// VRL_Shape: the base of every drawing object placed on a page beside the
// annotations (rectangle, oval, line, rich-text box, poly-line, regular
// polygon, freehand sketch, image, embedded page, group).
//
// All geometry is in the page's own space (points, y up). `bounds` is the
// unrotated rectangle; the object is shown turned clockwise by `rotation`
// degrees about the centre of its bounds (the transforms turn by minus the
// rotation in y-up space). `drawnPath` keeps the outline as drawn and hit,
// rebuilt after every change of bounds, rotation or outline attribute.
//
// Objects are made through the kinds' create() factories (two steps, so that
// the kind's own setBounds() runs while the object is set up), copied with
// copyShape() and archived with encodeWithCoder()/initWithCoder() under the
// keys of the document package's records.
//
// Undoable setters register their inverse on the undo manager of the document
// that owns the object's page; plain setters register nothing. Changes are
// announced with "VRL_ObjectNeedsRedisplaying" and "VRL_ObjectAttributesChanged".
#pragma once

#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "platform/pdf/PDFTypes.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace plat {
class PDFPage;
class PageCanvas;
class KeyedArchiver;
class KeyedUnarchiver;
class UndoManager;
} // namespace plat

class VRL_ObjectGroup;
class VRL_PDFPage;

class VRL_Shape : public VRL_PageObject
{
public:
    using PagePtr = std::shared_ptr<VRL_PDFPage>;

    // A bare object: every field zero. Use create() or a kind's factory.
    VRL_Shape();
    ~VRL_Shape() override;
    VRL_Shape(const VRL_Shape&) = delete;
    VRL_Shape& operator=(const VRL_Shape&) = delete;

    // An object on the page (or none) with the bounds and the creation
    // defaults (stroke style 1, black stroke, white fill not drawn, opacity 1,
    // linked dashes). `init` of the platform is create(nullptr, (0, 0, 10, 10)).
    static std::shared_ptr<VRL_Shape> create(const PagePtr& page, const QRectF& bounds);
    static std::shared_ptr<VRL_Shape> create() { return create(nullptr, QRectF(0, 0, 10, 10)); }
    // The designated set-up; the kinds extend it.
    virtual void initWithPage(const PagePtr& page, const QRectF& bounds);

    // The archived class name and its chain up to the root ("VRL_Oval",
    // "VRL_Shape", "NSObject").
    virtual QStringList classChain() const;
    QString className() const { return classChain().value(0); }

    // ---- identity
    using VRL_PageObject::page;
    using VRL_PageObject::setPage;
    VRL_ObjectGroup* group() const { return m_group; }
    void setGroup(VRL_ObjectGroup* group) { m_group = group; }
    // The undo manager of the document that owns the object's page, or none.
    plat::UndoManager* undoManager() const;

    // ---- geometry
    QRectF bounds() const override { return m_internalBounds; }
    virtual void setBounds(const QRectF& bounds);
    virtual double rotation() const { return m_rotation; }
    virtual void setRotation(double degrees);
    QRectF rotatedBounds() const { return boundsForRotation(rotation()); }
    QRectF boundsForRotation(double degrees) const;
    virtual QPainterPath path() const;
    // The rectangle of the bounds with the corner radii.
    QPainterPath roundedRectPath() const;
    virtual QPainterPath pathForRotation(double degrees) const;
    QPainterPath rotatedPath() const { return pathForRotation(rotation()); }
    virtual QPainterPath drawnPath() const { return m_drawnPath; }
    virtual void setDrawnPath(const QPainterPath& path) { m_drawnPath = path; }
    // Rebuilds drawnPath from path and the current transform.
    void refresh();
    virtual QSizeF minSize() const { return QSizeF(1, 1); }
    virtual double width() const { return bounds().width(); }
    virtual double height() const { return bounds().height(); }
    virtual QPointF bottomLeft() const { return bounds().topLeft(); }
    virtual QPointF topRight() const;
    virtual double horizontalCenter() const;
    virtual double verticalCenter() const;
    virtual QPointF centerPoint() const { return m_centerPoint; }
    virtual void setCenterPoint(const QPointF& p) { m_centerPoint = p; }
    QSizeF originalSize() const { return m_originalSize; }
    void setOriginalSize(const QSizeF& s) { m_originalSize = s; }
    bool resize() const { return m_resize; }
    void setResize(bool on) { m_resize = on; }
    const QTransform& currentTransform() const { return m_currentTransform; }

    // ---- transforms (applied to t: translate to the centre, turn, back)
    QTransform rotateTransform(const QTransform& t) const;
    QTransform counterRotateTransform(const QTransform& t) const;
    // Rebuild currentTransform about centerPoint.
    void rotateTransform();
    void counterRotateTransform();

    // ---- hit testing
    virtual bool hasPointInRect(const QRectF& rect) const;

    // ---- callout (a point of exactly (0, 0) is not set)
    bool hasCallout() const { return m_hasCallout; }
    void setHasCallout(bool on) { m_hasCallout = on; }
    bool hasCalloutKnee() const { return m_hasCalloutKnee; }
    void setHasCalloutKnee(bool on) { m_hasCalloutKnee = on; }
    QPointF calloutStart() const { return m_calloutStart; }
    void setCalloutStart(const QPointF& p) { m_calloutStart = p; }
    QPointF calloutEnd() const { return m_calloutEnd; }
    void setCalloutEnd(const QPointF& p) { m_calloutEnd = p; }
    QPointF calloutKnee() const { return m_calloutKnee; }
    void setCalloutKnee(const QPointF& p) { m_calloutKnee = p; }
    void setupCallout();
    void adjustCalloutStartToPoint(const QPointF& p);

    // ---- selection handles: squares 7 screen points wide, in page space
    virtual QList<QRectF> selectionThumbsForScaleFactor(double scale) const;

    // ---- style (plain accessors)
    bool constrainsProportions() const { return m_constrainsProportions; }
    void setConstrainsProportions(bool on) { m_constrainsProportions = on; }
    bool drawsFill() const { return m_drawsFill; }
    void setDrawsFill(bool on) { m_drawsFill = on; }
    bool usesEvenOddRule() const { return m_usesEvenOddRule; }
    void setUsesEvenOddRule(bool on) { m_usesEvenOddRule = on; }
    bool linkStrokePatternToLineWidth() const { return m_linkStrokePatternToLineWidth; }
    void setLinkStrokePatternToLineWidth(bool on) { m_linkStrokePatternToLineWidth = on; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    qint32 fillBlendMode() const { return m_fillBlendMode; }
    void setFillBlendMode(qint32 mode) { m_fillBlendMode = mode; }
    quint64 strokeStyle() const { return m_strokeStyle; }
    // Plain setter (the page uses it on the objects it makes).
    void setStrokeStyle(unsigned style) override { m_strokeStyle = style; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& c) { m_strokeColor = c; }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& c) { m_fillColor = c; }
    QList<qint64> dashPattern() const { return m_dashPattern; }
    void setDashPattern(const QList<qint64>& p) { m_dashPattern = p; }
    double strokePatternPhase() const { return m_strokePatternPhase; }
    void setStrokePatternPhase(double v) { m_strokePatternPhase = v; }
    double opacity() const { return m_opacity; }
    void setOpacity(double v) { m_opacity = v; }
    double horizontalCornerRadius() const { return m_horizontalCornerRadius; }
    void setHorizontalCornerRadius(double v) { m_horizontalCornerRadius = v; }
    double verticalCornerRadius() const { return m_verticalCornerRadius; }
    void setVerticalCornerRadius(double v) { m_verticalCornerRadius = v; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double v) { m_lineWidth = v; }
    quint64 lineCapStyle() const { return m_lineCapStyle; }
    void setLineCapStyle(quint64 v) { m_lineCapStyle = v; }
    quint64 lineJoinStyle() const { return m_lineJoinStyle; }
    void setLineJoinStyle(quint64 v) { m_lineJoinStyle = v; }

    // ---- stroke, fill and drawing
    // The six dash presets, in index order.
    static QList<QList<qint64>> dashPatterns();
    // The dash lengths the outline is stroked with (scaled by the line width
    // when linked), empty for a solid line.
    QList<double> dashLengths() const;
    // A pen with the object's width, dash, cap and join in the colour.
    QPen strokePen(const QColor& color) const;
    // Strokes and fills the outline with the painter of canvas (the fill's
    // blend mode goes through the canvas, so that written files keep it).
    virtual void drawStrokeAndFill(plat::PageCanvas& canvas, QPainter& painter);
    void drawCalloutWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box);
    // The entry point the page calls, with the box it draws.
    void drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox box) override;
    // Asks for a redraw of the rectangle (the zero rectangle: the object's
    // own area) and announces the change.
    virtual void propagateChangesWithRect(const QRectF& rect);

    // ---- undoable changes (the callers name the action)
    virtual void undoableSetBounds(const QRectF& bounds);
    void undoableSetConstrainsProportions(bool on);
    void undoableSetStrokeStyle(quint64 style);
    void undoableSetStrokeColor(const QColor& color);
    virtual void undoableSetFillColor(const QColor& color);
    void undoableSetLineWidth(double width);
    virtual void undoableSetRotation(double degrees);
    void undoableSetHorizontalCornerRadius(double r);
    void undoableSetVerticalCornerRadius(double r);
    void undoableSetDashPattern(const QList<qint64>& pattern);
    void undoableSetDrawsFill(bool on);
    void undoableSetOpacity(double opacity);
    void undoableSetLineJoinStyle(quint64 style);
    void undoableSetLineCapStyle(quint64 style);
    void undoableSetUsesEvenOddRule(bool on);
    void undoableSetLockedState(bool on);
    void undoableLinkStrokePatternToLineWidth(bool on);
    void undoableSetStrokePatternPhase(double phase);
    void undoableSetFillBlendMode(qint32 mode);
    void undoableSetHasCallout(bool on);
    void undoableSetHasCalloutKnee(bool on);
    void undoableSetCalloutStart(const QPointF& p);
    void undoableSetCalloutEnd(const QPointF& p);
    void undoableSetCalloutKnee(const QPointF& p);
    // Centres the object on its page's media box (origin included).
    void undoableCenterOnPageHorizontally();
    void undoableCenterOnPage();

    // ---- copying and archiving
    // A new object of the same kind, same page, attributes and kind's fields;
    // in no group and not in the page's list.
    virtual std::shared_ptr<VRL_Shape> copyShape() const;
    std::shared_ptr<VRL_PageObject> copy() const override { return copyShape(); }
    QStringList archivedClassChain() const override { return classChain(); }
    void encodeWithCoder(plat::KeyedArchiver& coder) const override;
    // Reads a record into a bare object (made with the kind's default
    // constructor); missing keys read as zero.
    virtual void initWithCoder(plat::KeyedUnarchiver& coder);

protected:
    // Sets the rotation, wrapped into 0...360, as an undoable change (none
    // when unchanged); returns the former rotation. The caller redraws.
    double changeRotationUndoably(double degrees);
    // A bare object of the same kind, for copying.
    virtual std::shared_ptr<VRL_Shape> newInstance() const;
    // Copies the base attributes onto a copy made with initWithPage().
    void copyBaseAttributesTo(VRL_Shape& copy) const;
    // Registers an undo call on the owning document's undo manager; none
    // without one. Returns the manager.
    plat::UndoManager* registerUndo(std::function<void()> call);
    // Remembers a manager that holds steps of this object (they are dropped
    // when the object goes).
    void trackUndoManager(plat::UndoManager* um);
    // Takes the object from its page's list; undo puts it back where it was.
    void removeFromPageUndoably();
    // Records a last-used style unless the undo manager is undoing.
    void recordLastUsed(const std::function<void()>& record) const;
    // The base outline settings stroked and filled on a path.
    void fillAndStrokePath(plat::PageCanvas& canvas, QPainter& painter, const QPainterPath& path);
    void rebuildDrawnPath();

    // Stored fields, as the records and copies carry them.
    bool m_constrainsProportions = false;
    bool m_drawsFill = false;
    bool m_usesEvenOddRule = false;
    bool m_linkStrokePatternToLineWidth = false;
    bool m_locked = false;
    bool m_resize = false;
    bool m_hasCallout = false;
    bool m_hasCalloutKnee = false;
    qint32 m_fillBlendMode = 0;
    quint64 m_strokeStyle = 0;
    QPainterPath m_drawnPath;
    QColor m_strokeColor;
    QColor m_fillColor;
    QList<qint64> m_dashPattern;
    VRL_ObjectGroup* m_group = nullptr;
    QTransform m_currentTransform;
    double m_strokePatternPhase = 0;
    double m_opacity = 0;
    double m_horizontalCornerRadius = 0;
    double m_verticalCornerRadius = 0;
    double m_lineWidth = 0;
    quint64 m_lineCapStyle = 0;
    quint64 m_lineJoinStyle = 0;
    double m_rotation = 0;
    QSizeF m_originalSize;
    QPointF m_calloutEnd;
    QPointF m_calloutKnee;
    QPointF m_calloutStart;
    QPointF m_centerPoint;
    QRectF m_internalBounds;

    std::vector<QPointer<plat::UndoManager>> m_undoManagers;
};

// The plain rectangle: the base behaviour exactly.
class VRL_Rectangle : public VRL_Shape
{
public:
    static std::shared_ptr<VRL_Rectangle> create(const PagePtr& page, const QRectF& bounds);
    QStringList classChain() const override;

protected:
    std::shared_ptr<VRL_Shape> newInstance() const override;
};

// Makes a bare object of the kind T and sets it up on the page.
template <class T> std::shared_ptr<T> VRL_makeShape(const VRL_Shape::PagePtr& page, const QRectF& bounds)
{
    auto s = std::make_shared<T>();
    s->initWithPage(page, bounds);
    return s;
}
