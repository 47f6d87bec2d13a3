// Where pages draw: a QPainter for vector drawing in the page's user space
// plus PDF pages and flattened annotations. On screen it composites MuPDF
// rasters; into a file (the writer) it becomes Form XObject layers behind or
// above the page content.
#pragma once

#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PDFTypes.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace plat {

class PDFPage;
class PDFPageDrawingState;
class PDFAnnotation;
class RenderCancel;

// The rectangle of page's user space that area names.
QRectF boundsOfArea(const PDFPage& page, const PDFContentArea& area);

// How painting combines with what lies below: one of the painter's
// composition modes, or one of PDF's non-separable blend modes (hue,
// saturation, colour, luminosity), which the painter has not.
class BlendMode
{
public:
    enum class NonSeparable : quint8 { None, Hue, Saturation, Color, Luminosity };
    BlendMode(QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
        : m_composition(mode)
    {
    }
    BlendMode(NonSeparable mode)
        : m_nonSeparable(mode)
    {
    }
    // SourceOver for the non-separable modes (their painting is normal
    // painting, blended afterwards).
    QPainter::CompositionMode composition() const { return m_composition; }
    NonSeparable nonSeparable() const { return m_nonSeparable; }
    bool isNonSeparable() const { return m_nonSeparable != NonSeparable::None; }
    bool operator==(const BlendMode&) const = default;

private:
    QPainter::CompositionMode m_composition = QPainter::CompositionMode_SourceOver;
    NonSeparable m_nonSeparable = NonSeparable::None;
};

class PageCanvas
{
public:
    virtual ~PageCanvas() = default;
    // Painter whose world transform maps the page's user space to the target.
    virtual QPainter& painter() = 0;
    // Draws page's content (the area, mapped by transform from that page's
    // user space into this canvas's user space, clipped by clip in this
    // canvas's user space when not empty).
    virtual void drawPdfPage(
        const PDFPage& page, PDFContentArea area, const QTransform& transform, const QPainterPath& clip)
        = 0;
    // Draws an annotation's appearance as part of the page (flattened).
    virtual void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) = 0;
    // Draws an annotation as an annotation: on screen its appearance; into a
    // file nothing (it stays an annotation of the written page).
    virtual void drawAnnotation(const PDFAnnotation& annotation) = 0;
    // Draws an annotation as an annotation whose page's content is moved by
    // transform (a page scaled into a new box): into a file it stays an
    // annotation, moved with the content; elsewhere its appearance is drawn
    // there, as a flattened one is.
    virtual void drawAnnotationMoved(const PDFAnnotation& annotation, const QTransform& transform)
    {
        if (transform.isIdentity())
            drawAnnotation(annotation);
        else
            drawAnnotationFlat(annotation, transform);
    }
    // True when drawing for a file or a printer rather than the screen.
    virtual bool renderTargetIsExternal() const = 0;
    // How what painter() paints from now on combines with what lies below
    // (SourceOver: normal). On screen it is the painter's composition mode,
    // and the non-separable modes are blended as PDF blends them; a written
    // file keeps the modes PDF has as its blend modes (Multiply, Screen,
    // Overlay, Darken, Lighten, ColorDodge, ColorBurn, SoftLight, HardLight,
    // Difference, Exclusion, Hue, Saturation, Color, Luminosity) and paints
    // the others normally. Canvases that hand drawing on to another one
    // forward both.
    virtual void setBlendMode(BlendMode mode) { painter().setCompositionMode(mode.composition()); }
    virtual BlendMode blendMode() { return painter().compositionMode(); }
    // A raster image as this canvas draws it: a page image made with a
    // filter that downsamples images gets it downsampled.
    virtual QImage imageToDraw(const QImage& image) { return image; }
    // Glyphs Qt laid out, drawn at position in painter()'s present state
    // and the colour; texts[i] is the text glyph i shows (its cluster's
    // characters in logical order on the first glyph drawn of a cluster,
    // empty on the others). A file the program writes shows them in fonts of
    // its own whose codes give that text back; elsewhere the painter draws
    // them. Canvases that hand drawing on to another one forward it, their
    // painter placed.
    virtual void drawGlyphs(
        const QPointF& position, const QGlyphRun& run, const QColor& color, const QList<QString>& texts)
    {
        Q_UNUSED(texts);
        QPainter& p = painter();
        const QPen pen = p.pen();
        p.setPen(color);
        p.drawGlyphRun(position, run);
        p.setPen(pen);
    }
};

// Sets a canvas's blend mode for its lifetime and puts the previous one back.
class BlendModeScope
{
public:
    BlendModeScope(PageCanvas& canvas, BlendMode mode)
        : m_canvas(canvas)
        , m_previous(canvas.blendMode())
    {
        m_canvas.setBlendMode(mode);
    }
    ~BlendModeScope() { m_canvas.setBlendMode(m_previous); }
    BlendModeScope(const BlendModeScope&) = delete;
    BlendModeScope& operator=(const BlendModeScope&) = delete;

private:
    PageCanvas& m_canvas;
    BlendMode m_previous;
};

// The PDF name of a blend mode ("Multiply"), empty for modes PDF has not.
QByteArray pdfBlendModeName(BlendMode mode);

// Screen canvas: draws onto an image (or any painter) with a transform from
// the page's user space to device pixels. Drawing never throws: a part that
// cannot be drawn (damaged content, limits, cancelled) is left out and the
// first such failure is kept in failure().
class ScreenPageCanvas : public PageCanvas
{
public:
    // userToDevice maps the drawn page's user space to the painter's device.
    ScreenPageCanvas(QPainter& painter, const QTransform& userToDevice);
    ~ScreenPageCanvas() override;
    ScreenPageCanvas(const ScreenPageCanvas&) = delete;
    ScreenPageCanvas& operator=(const ScreenPageCanvas&) = delete;
    QPainter& painter() override;
    void drawPdfPage(const PDFPage& page, PDFContentArea area, const QTransform& transform,
        const QPainterPath& clip) override;
    void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) override;
    void drawAnnotation(const PDFAnnotation& annotation) override;
    bool renderTargetIsExternal() const override { return false; }
    // The non-separable modes need an image to paint on (the painter's
    // device); elsewhere they paint normally.
    void setBlendMode(BlendMode mode) override;
    BlendMode blendMode() override;
    QImage imageToDraw(const QImage& image) override;
    void setCancel(const RenderCancel* cancel) { m_cancel = cancel; }
    // Images of the PDF content and raster images whose longer side is
    // larger than this many pixels are drawn scaled down to it (0: as they
    // are): a page image made with a filter that downsamples images.
    void setImageMaxSize(int pixels) { m_imageMaxSize = std::max(0, pixels); }
    // The first part that could not be drawn, or nullopt.
    const std::optional<PDFFailure>& failure() const { return m_failure; }

    // Renders page->draw() onto a new image of the box at the scale (pixels
    // per point) on a white or transparent background.
    // The failure when the image cannot be made or a part of the page could
    // not be drawn.
    // With a captured drawing state, the page is drawn from it.
    static PDFResult<QImage> renderPage(PDFPage& page, PDFDisplayBox box, double scale, bool transparent,
        const PDFPageDrawingState* state = nullptr);

private:
    // Draws the content (or annotations) lying in source (page user space).
    void drawRaster(const PDFPage& page, const QRectF& source, bool content,
        const PDFAnnotation* onlyAnnotation, const QTransform& pageToUser, const QPainterPath& clip);
    // The image to rasterise into directly, or null when QPainter must composite.
    QImage* directTarget(QPaintDevice* dev, const QPainterPath& deviceClip) const;
    // Non-separable blending: the painting lands alone on the cleared image
    // and is blended onto what the image held (the backdrop) when the mode
    // ends.
    void beginBlendLayer();
    void endBlendLayer();
    QPainter& m_painter;
    QTransform m_userToDevice;
    const RenderCancel* m_cancel = nullptr;
    std::optional<PDFFailure> m_failure;
    int m_imageMaxSize = 0;
    BlendMode m_blend;
    QImage m_backdrop; // while a non-separable mode paints

    // Runs a drawing step through the layer's guard; keeps its failure.
    template <class F> void guarded(const char* what, F&& f);
};

} // namespace plat
