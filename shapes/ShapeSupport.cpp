/*
 * Supplies the shapes with geometry, colour and blend conversions, with services looked up through
 * a page, and with a canvas that adds a transform. The lookups fall back to a neutral value when
 * the page has no host or source, so callers need few checks of their own. Redisplay requests and
 * change notices both stop while VRL_PageObject::changesAreSilent() holds. TransformedCanvas
 * places its transform on the inner painter when that painter is asked for, and remembers the
 * earlier one so that it can be put back.
 */
#include "shapes/ShapeSupport.h"

#include "model/DocumentDelegate.h"
#include "model/PageObject.h"
#include "model/VRL_PDFPage.h"
#include "platform/kv/KVObject.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/pdf/PDFPage.h"
#include "services/AppServices.h"

#include <cmath>

namespace shapes {

// For c = (10, 10) and 90 degrees the point (12, 10) becomes (2, 0), then (0, 2), then (10, 12).
QTransform rotationAbout(const QPointF& c, double degrees)
{
    // A later step acts first on points: move c to the origin, turn, move back.
    return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform().rotate(degrees)
        * QTransform::fromTranslate(c.x(), c.y());
}

// QRectF::united() skips a rectangle only when both its sides are zero, so one of zero width and
// height 50 would still stretch the result. Here it counts as empty, and the other rectangle is
// returned alone.
QRectF unionIgnoringEmpty(const QRectF& a, const QRectF& b)
{
    const bool aEmpty = a.width() == 0 || a.height() == 0;
    const bool bEmpty = b.width() == 0 || b.height() == 0;
    if (aEmpty && bEmpty)
        return QRectF();
    if (aEmpty)
        return b.normalized();
    if (bEmpty)
        return a.normalized();
    return a.normalized().united(b.normalized());
}

QRectF pathBounds(const QPainterPath& path)
{
    if (path.elementCount() == 0)
        return QRectF();
    // boundingRect() measures the curves themselves; controlPointRect() would also take in control
    // points lying outside them.
    return path.boundingRect();
}

QPainterPath rectPath(const QRectF& r)
{
    // Corners are computed from the sides as given: a negative width or height is not normalised
    // and reverses the order of the corners.
    QPainterPath p;
    p.moveTo(r.x(), r.y());
    p.lineTo(r.x() + r.width(), r.y());
    p.lineTo(r.x() + r.width(), r.y() + r.height());
    p.lineTo(r.x(), r.y() + r.height());
    p.closeSubpath();
    return p;
}

QColor withOpacity(const QColor& color, double opacity)
{
    if (!color.isValid())
        return color;
    QColor c = color;
    // Alpha 0.5 with opacity 0.5 gives 0.25. The clamp keeps an opacity outside 0 to 1 from
    // producing an alpha that QColor refuses.
    c.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

plat::BlendMode canvasBlendMode(int mode)
{
    using NonSeparable = plat::BlendMode::NonSeparable;
    // Modes 12 to 15 mix the colour channels together, which QPainter has no composition mode for,
    // so they use the canvas's own kind. Zero and unknown numbers draw normally.
    switch (mode) {
    case 1:
        return QPainter::CompositionMode_Multiply;
    case 2:
        return QPainter::CompositionMode_Screen;
    case 3:
        return QPainter::CompositionMode_Overlay;
    case 4:
        return QPainter::CompositionMode_Darken;
    case 5:
        return QPainter::CompositionMode_Lighten;
    case 6:
        return QPainter::CompositionMode_ColorDodge;
    case 7:
        return QPainter::CompositionMode_ColorBurn;
    case 8:
        return QPainter::CompositionMode_SoftLight;
    case 9:
        return QPainter::CompositionMode_HardLight;
    case 10:
        return QPainter::CompositionMode_Difference;
    case 11:
        return QPainter::CompositionMode_Exclusion;
    case 12:
        return NonSeparable::Hue;
    case 13:
        return NonSeparable::Saturation;
    case 14:
        return NonSeparable::Color;
    case 15:
        return NonSeparable::Luminosity;
    case 16:
        return QPainter::CompositionMode_Clear;
    case 17:
        return QPainter::CompositionMode_Source;
    case 18:
        return QPainter::CompositionMode_SourceIn;
    case 19:
        return QPainter::CompositionMode_SourceOut;
    case 20:
        return QPainter::CompositionMode_SourceAtop;
    case 21:
        return QPainter::CompositionMode_DestinationOver;
    case 22:
        return QPainter::CompositionMode_DestinationIn;
    case 23:
        return QPainter::CompositionMode_DestinationOut;
    case 24:
        return QPainter::CompositionMode_DestinationAtop;
    case 25:
        return QPainter::CompositionMode_Xor;
    // Core Graphics has plus-darker here. QPainter has no such mode, so Darken stands in, as for
    // 4.
    case 26:
        return QPainter::CompositionMode_Darken;
    case 27:
        return QPainter::CompositionMode_Plus;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

plat::UndoManager* undoManagerFor(const plat::PDFPage* page)
{
    return VRL_undoManager(page);
}

double canvasScaleFactorFor(const plat::PDFPage* page)
{
    const VRL_CanvasHost* c = VRL_canvasHost(page);
    const double s = (c && c->hasPreviewCanvas()) ? c->canvasScaleFactor() : 1.0;
    // A zero or negative scale becomes 1, so callers may divide by the result.
    return s > 0 ? s : 1.0;
}

QRectF mediaBoxBounds(const plat::PDFPage* page)
{
    return page ? page->boundsForBox(plat::PDFDisplayBox::Media) : QRectF();
}

QRectF effectiveDisplayBoxBounds(const plat::PDFPage* page)
{
    // The cast also gives null for a null page, and mediaBoxBounds() then returns the empty
    // rectangle.
    if (const auto* vp = dynamic_cast<const VRL_PDFPage*>(page))
        return vp->boundsForBox(vp->effectiveDisplayBox());
    return mediaBoxBounds(page);
}

void setCanvasNeedsDisplay(const plat::PDFPage* page)
{
    if (VRL_PageObject::changesAreSilent())
        return;
    if (VRL_CanvasHost* c = VRL_canvasHost(page))
        c->setCanvasNeedsDisplay();
}

std::optional<QColor> paperColorFor(const plat::PDFPage* page)
{
    const VRL_DrawingSettingsSource* source = VRL_drawingSettingsSource(page);
    return source ? source->drawingSettings().rendering.paperColor : std::nullopt;
}

void postChange(plat::KVObject* object, const QRectF& rect)
{
    if (VRL_PageObject::changesAreSilent())
        return;
    auto& nc = plat::NotificationCenter::defaultCenter();
    const QVariant obj = plat::KVObject::toVariant(object);
    nc.post(kObjectNeedsRedisplaying, object,
        { { QStringLiteral("object"), obj }, { QStringLiteral("rect"), rect } });
    nc.post(kObjectAttributesChanged, object, { { QStringLiteral("object"), obj } });
}

VRL_LastUsedStyles* lastUsedStyles()
{
    VRL_AppServices* d = VRL_AppServices::shared();
    // The styles belong to the application services; callers borrow the pointer and must not
    // delete it.
    return d ? &d->lastUsedStyles() : nullptr;
}

TransformedCanvas::TransformedCanvas(plat::PageCanvas& inner, const QTransform& transform)
    : m_inner(inner)
    , m_transform(transform)
{
}

TransformedCanvas::~TransformedCanvas()
{
    // Leave the inner painter as it was found.
    if (m_placedValid) {
        QPainter& p = m_inner.painter();
        // Restores only while the painter still has the transform placed here. If the inner canvas
        // has set another since, m_before is out of date and would overwrite it.
        if (p.worldTransform() == m_placed)
            p.setWorldTransform(m_before);
    }
}

QPainter& TransformedCanvas::painter()
{
    QPainter& p = m_inner.painter();
    // A world transform other than the one placed means the painter was reset, so the present one
    // becomes the new base. m_transform acts first: a move by (10, 0) over a base scale of 2 takes
    // (1, 1) to (11, 1) and then (22, 2).
    if (!m_placedValid || p.worldTransform() != m_placed) {
        m_before = p.worldTransform();
        m_placed = m_transform * m_before;
        p.setWorldTransform(m_placed);
        m_placedValid = true;
    }
    return p;
}

void TransformedCanvas::drawPdfPage(const plat::PDFPage& page, plat::PDFContentArea area,
    const QTransform& transform, const QPainterPath& clip)
{
    // The page gets m_transform as part of its argument below. Left on the painter as well, it
    // would act twice.
    if (m_placedValid) {
        QPainter& p = m_inner.painter();
        if (p.worldTransform() == m_placed)
            p.setWorldTransform(m_before);
        m_placedValid = false;
    }
    m_inner.drawPdfPage(page, area, transform * m_transform, clip.isEmpty() ? clip : m_transform.map(clip));
}

void TransformedCanvas::drawAnnotationFlat(const plat::PDFAnnotation& annotation, const QTransform& transform)
{
    m_placedValid = false;
    m_inner.drawAnnotationFlat(annotation, transform * m_transform);
}

void TransformedCanvas::drawAnnotation(const plat::PDFAnnotation& annotation)
{
    m_placedValid = false;
    // The inner drawAnnotation() takes no transform, so the flat variant carries it.
    m_inner.drawAnnotationFlat(annotation, m_transform);
}

} // namespace shapes
