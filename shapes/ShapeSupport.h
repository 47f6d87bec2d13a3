// Small helpers shared by the drawing objects: geometry in page space (y up),
// the owning document's services reached through a page, redisplay notices
// and the application's last-used styles.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

namespace plat {
class PDFPage;
class UndoManager;
class KVObject;
} // namespace plat

#include "platform/pdf/PageCanvas.h"

struct VRL_LastUsedStyles;

namespace shapes {

// Names of the notices a changed object posts.
inline const QString kObjectNeedsRedisplaying = QStringLiteral("VRL_ObjectNeedsRedisplaying");
inline const QString kObjectAttributesChanged = QStringLiteral("VRL_ObjectAttributesChanged");

// Turns points by `degrees` (counter-clockwise in y-up page space) about c.
QTransform rotationAbout(const QPointF& c, double degrees);

inline QPointF rectCenter(const QRectF& r)
{
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}
inline bool isZeroRect(const QRectF& r)
{
    return r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0;
}
inline bool isZeroPoint(const QPointF& p)
{
    return p.x() == 0 && p.y() == 0;
}
inline bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
// The union of two rectangles, a rectangle of zero width or height counting as
// nothing.
QRectF unionIgnoringEmpty(const QRectF& a, const QRectF& b);
// The rectangle grown by d on every side.
inline QRectF grown(const QRectF& r, double d)
{
    return QRectF(r.x() - d, r.y() - d, r.width() + 2 * d, r.height() + 2 * d);
}
// The bounding box of a path (an empty path gives the zero rectangle).
QRectF pathBounds(const QPainterPath& path);
// A rectangle path in the order bottom-left, bottom-right, top-right,
// top-left, closed.
QPainterPath rectPath(const QRectF& r);

// The colour with its alpha multiplied by opacity (an invalid colour stays
// invalid: nothing of its own is drawn with it).
QColor withOpacity(const QColor& color, double opacity);
// A Core Graphics blend mode number as the canvas's blend mode.
plat::BlendMode canvasBlendMode(int blendMode);

// ---- services of the document that owns a page (absent: none, 1, media box)
plat::UndoManager* undoManagerFor(const plat::PDFPage* page);
double canvasScaleFactorFor(const plat::PDFPage* page);
// The bounds of the box the page draws with.
QRectF effectiveDisplayBoxBounds(const plat::PDFPage* page);
QRectF mediaBoxBounds(const plat::PDFPage* page);
void setCanvasNeedsDisplay(const plat::PDFPage* page);
// The document's paper colour, when it has one.
std::optional<QColor> paperColorFor(const plat::PDFPage* page);

// Posts "VRL_ObjectNeedsRedisplaying" (object, rect) and then
// "VRL_ObjectAttributesChanged" (object) for an object.
void postChange(plat::KVObject* object, const QRectF& rect);

// The application's last-used drawing styles, or none when there is no
// application delegate.
VRL_LastUsedStyles* lastUsedStyles();

// Hands drawing on to another canvas, moved by a transform (from this
// canvas's user space into the inner one's): painting, pages and annotations
// alike. The inner canvas may reset its painter when a new layer starts; the
// transform is placed again then.
class TransformedCanvas : public plat::PageCanvas
{
public:
    TransformedCanvas(plat::PageCanvas& inner, const QTransform& transform);
    ~TransformedCanvas() override;
    QPainter& painter() override;
    void drawPdfPage(const plat::PDFPage& page, plat::PDFContentArea area, const QTransform& transform,
        const QPainterPath& clip) override;
    void drawAnnotationFlat(const plat::PDFAnnotation& annotation, const QTransform& transform) override;
    void drawAnnotation(const plat::PDFAnnotation& annotation) override;
    bool renderTargetIsExternal() const override { return m_inner.renderTargetIsExternal(); }
    void setBlendMode(plat::BlendMode mode) override { m_inner.setBlendMode(mode); }
    plat::BlendMode blendMode() override { return m_inner.blendMode(); }
    QImage imageToDraw(const QImage& image) override { return m_inner.imageToDraw(image); }
    void drawGlyphs(const QPointF& position, const QGlyphRun& run, const QColor& color,
        const QList<QString>& texts) override
    {
        painter();
        m_inner.drawGlyphs(position, run, color, texts);
    }

private:
    plat::PageCanvas& m_inner;
    QTransform m_transform;
    QTransform m_placed;
    QTransform m_before;
    bool m_placedValid = false;
};

} // namespace shapes
