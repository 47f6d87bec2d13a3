// Where pages draw: a QPainter for vector drawing in the page's user space
// plus PDF pages and flattened annotations. On screen it composites MuPDF
// rasters; into a file (the writer) it becomes Form XObject layers behind or
// above the page content.
#pragma once

#include "platform/pdf/PDFResult.h"
#include "platform/pdf/PDFTypes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

namespace plat {

class PDFPage;
class PDFAnnotation;
class RenderCancel;

// The rectangle of page's user space that area names.
QRectF boundsOfArea(const PDFPage& page, const PDFContentArea& area);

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
    // True when drawing for a file or a printer rather than the screen.
    virtual bool renderTargetIsExternal() const = 0;
};

// Screen canvas: draws onto an image (or any painter) with a transform from
// the page's user space to device pixels. Drawing never throws: a part that
// cannot be drawn (damaged content, limits, cancelled) is left out and the
// first such failure is kept in failure().
class ScreenPageCanvas : public PageCanvas
{
public:
    // userToDevice maps the drawn page's user space to the painter's device.
    ScreenPageCanvas(QPainter& painter, const QTransform& userToDevice);
    QPainter& painter() override;
    void drawPdfPage(const PDFPage& page, PDFContentArea area, const QTransform& transform,
        const QPainterPath& clip) override;
    void drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform) override;
    void drawAnnotation(const PDFAnnotation& annotation) override;
    bool renderTargetIsExternal() const override { return false; }
    void setCancel(const RenderCancel* cancel) { m_cancel = cancel; }
    // The first part that could not be drawn, or nullopt.
    const std::optional<PDFFailure>& failure() const { return m_failure; }

    // Renders page->draw() onto a new image of the box at the scale (pixels
    // per point) on a white or transparent background.
    // The failure when the image cannot be made or a part of the page could
    // not be drawn.
    static PDFResult<QImage> renderPage(PDFPage& page, PDFDisplayBox box, double scale, bool transparent);

private:
    // Draws the content (or annotations) lying in source (page user space).
    void drawRaster(const PDFPage& page, const QRectF& source, bool content,
        const PDFAnnotation* onlyAnnotation, const QTransform& pageToUser, const QPainterPath& clip);
    // The image to rasterise into directly, or null when QPainter must composite.
    QImage* directTarget(QPaintDevice* dev, const QPainterPath& deviceClip) const;
    QPainter& m_painter;
    QTransform m_userToDevice;
    const RenderCancel* m_cancel = nullptr;
    std::optional<PDFFailure> m_failure;
    // Runs a drawing step through the layer's guard; keeps its failure.
    template <class F> void guarded(const char* what, F&& f);
};

} // namespace plat
