/*
 * Paints page content and annotation appearances through a QPainter by turning MuPDF display lists
 * into pixels. The drawing calls meet in drawRaster(), which either rasterises straight into the
 * painter's image or makes a temporary image and lets the painter place it. Non-separable blend
 * modes work with a layer: the target is copied and cleared, painting gathers on it, and the next
 * mode change or the destructor blends it onto the copy. Errors while drawing do not leave the
 * canvas; the first is kept, and renderPage() turns it into its result.
 */
#include "platform/pdf/PageCanvas.h"

#include "platform/pdf/CanvasEffects.h"
#include "platform/pdf/MuPDF.h"
#include "platform/pdf/ObjectIdentity.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/RenderInternal.h"

#include <cmath>

namespace plat {

using namespace mu;

namespace {

// A display list of one annotation's appearance (MuPDF page space);
// *nonSeparable tells whether it blends in hue, saturation, colour or
// luminosity.
SharedList annotationList(const PDFAnnotation& annotation, QTransform* userToMu, bool* nonSeparable)
{
    // An annotation without a page yields a null list and leaves both outputs untouched.
    auto page = annotation.page();
    if (!page)
        return nullptr;
    const Core c = page->core();
    Lock lock(c->mutex);
    pdf_obj* dict = annotation.dictionary();
    *userToMu = page->userToMuPDF();
    // An unknown page index is passed on as -1, since PDFNotFound is a huge positive number.
    const qint64 hint = page->index();
    LoadedPage lp(c, page->pageObject(), hint == PDFNotFound ? -1 : hint);
    pdf_page* pp = lp.get();
    int blends = 0;
    SharedList made = share(run([&](fz_context* cc) {
        pdf_annot* found = nullptr;
        fz_var(found);
        // The freshly loaded page has annotation structures of its own, so the match is made on
        // the underlying PDF object. MuPDF keeps form widgets in a separate list, hence the second
        // loop.
        for (pdf_annot* a = pdf_first_annot(cc, pp); a && !found; a = pdf_next_annot(cc, a))
            if (sameObject(cc, pdf_annot_obj(cc, a), dict))
                found = a;
        for (pdf_annot* a = pdf_first_widget(cc, pp); a && !found; a = pdf_next_widget(cc, a))
            if (sameObject(cc, pdf_annot_obj(cc, a), dict))
                found = a;
        if (!found)
            return static_cast<fz_display_list*>(nullptr);
        fz_display_list* list = fz_new_display_list(cc, pdf_bound_page(cc, pp));
        fz_device* recorder = nullptr;
        fz_device* dev = nullptr;
        // fz_try is built on setjmp, so locals assigned inside it must be marked to hold their
        // values in the always and catch blocks.
        fz_var(recorder);
        fz_var(dev);
        fz_try(cc)
        {
            recorder = fz_new_list_device(cc, list);
            dev = newPassOnDevice(cc, recorder, 0, &blends);
            // The identity matrix leaves the recording in MuPDF page space; the caller places it
            // with *userToMu.
            pdf_run_annot(cc, found, dev, fz_identity, nullptr);
            fz_close_device(cc, dev);
        }
        fz_always(cc)
        {
            // The wrapping device goes first, as it passes its calls on to the recorder.
            fz_drop_device(cc, dev);
            fz_drop_device(cc, recorder);
        }
        fz_catch(cc)
        {
            // On success the list belongs to the caller; only a failed recording drops it here.
            fz_drop_display_list(cc, list);
            fz_rethrow(cc);
        }
        return list;
    }));
    *nonSeparable = blends != 0;
    return made;
}

// A path made only of axis-parallel edges joining corners of its bounding
// rectangle: a rectangle.
bool isRectangle(const QPainterPath& path)
{
    const int n = path.elementCount();
    // A closed rectangle has five elements, a move and four lines with the last back at the start;
    // without that last line there are four.
    if (n < 4 || n > 5)
        return false;
    const QRectF b = path.boundingRect();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i == 0 ? !e.isMoveTo() : !e.isLineTo())
            return false;
        // The comparison is exact. A rectangle missed through rounding only sends directTarget()'s
        // caller the slower way through the painter.
        if ((e.x != b.left() && e.x != b.right()) || (e.y != b.top() && e.y != b.bottom()))
            return false;
        // The first element is compared with the last, which checks the closing edge as well.
        const QPainterPath::Element prev = path.elementAt(i == 0 ? n - 1 : i - 1);
        if (e.x != prev.x && e.y != prev.y)
            return false;
    }
    return true;
}

// The pixels whose centres lie inside r.
QRect roundedPixels(const QRectF& r)
{
    // Pixel 10 has its centre at 10.5: a left edge of 10.5 gives ceil(10.0) = 10 and includes it,
    // one of 10.6 gives 11. A right edge of 20.5 gives 20, so the last pixel is 19 and rectangles
    // sharing an edge share no pixel.
    const int left = int(std::ceil(r.left() - 0.5)), top = int(std::ceil(r.top() - 0.5));
    const int right = int(std::ceil(r.right() - 0.5)), bottom = int(std::ceil(r.bottom() - 0.5));
    // This QRect constructor takes the bottom right corner as inclusive.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

// Returns the painter's image when pixels can be written to it without QPainter, else null.
// Whatever the painter would have applied has to be neutral, because direct writing bypasses it.
// An empty deviceClip stands for no clip.
QImage* ScreenPageCanvas::directTarget(QPaintDevice* dev, const QPainterPath& deviceClip) const
{
    if (!dev || dev->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(dev);
    // An image that shares its data with another QImage is refused, since writing to the pixels
    // directly would change both.
    if (!canRasteriseInto(*image) || !image->isDetached() || image->devicePixelRatio() != 1.0)
        return nullptr;
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver || m_painter.opacity() != 1.0)
        return nullptr;
    if (m_painter.hasClipping())
        return nullptr;
    // A rectangular clip can be expressed as a range of pixels; other shapes need the painter.
    if (!deviceClip.isEmpty() && !isRectangle(deviceClip))
        return nullptr;
    return image;
}

// The painter is held by reference and must outlive the canvas. From here on it paints in user
// space coordinates.
ScreenPageCanvas::ScreenPageCanvas(QPainter& painter, const QTransform& userToDevice)
    : m_painter(painter)
    , m_userToDevice(userToDevice)
    , m_blend(painter.compositionMode())
{
    m_painter.setWorldTransform(m_userToDevice);
}

ScreenPageCanvas::~ScreenPageCanvas()
{
    endBlendLayer();
}

void ScreenPageCanvas::setBlendMode(BlendMode mode)
{
    // The open layer has to be blended before m_blend changes, as endBlendLayer() reads the mode
    // from it.
    endBlendLayer();
    m_blend = mode;
    m_painter.setCompositionMode(mode.composition());
    if (mode.isNonSeparable())
        beginBlendLayer();
}

BlendMode ScreenPageCanvas::blendMode()
{
    // For the other modes the painter is asked, so a mode set on it directly is reported too.
    return m_blend.isNonSeparable() ? m_blend : BlendMode(m_painter.compositionMode());
}

QImage ScreenPageCanvas::imageToDraw(const QImage& image)
{
    // A maximum of zero or less means no limit. With 1000, an image of 4000 by 1000 becomes 1000
    // by 250.
    if (m_imageMaxSize <= 0 || std::max(image.width(), image.height()) <= m_imageMaxSize)
        return image;
    return image.scaled(m_imageMaxSize, m_imageMaxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ScreenPageCanvas::beginBlendLayer()
{
    QPaintDevice* dev = m_painter.device();
    if (!m_painter.isActive() || !dev || dev->devType() != QInternal::Image)
        return; // no pixels to blend with: normal painting
    auto* image = static_cast<QImage*>(dev);
    // A non-null m_backdrop is also the mark of an open layer, so when the copy fails painting
    // goes on without one.
    m_backdrop = image->copy();
    if (m_backdrop.isNull())
        return;
    m_painter.save();
    m_painter.setClipping(false);
    m_painter.resetTransform();
    // Source mode replaces pixels; filling with transparent in SourceOver would change nothing.
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The painter counts in device independent units: at a pixel ratio of 2, an image 200 pixels
    // wide is covered by a width of 100.
    m_painter.fillRect(QRectF(QPointF(0, 0), image->deviceIndependentSize()), Qt::transparent);
    m_painter.restore();
}

void ScreenPageCanvas::endBlendLayer()
{
    if (m_backdrop.isNull())
        return;
    // Taken out of the member first, so the layer counts as closed on every way out.
    QImage backdrop = std::move(m_backdrop);
    m_backdrop = QImage();
    if (!m_painter.isActive() || m_painter.device()->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(m_painter.device());
    // A copy is needed because the image itself is overwritten below. Both inputs of blendedOnto()
    // are brought to the same format.
    const QImage layer = image->copy().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result;
    guarded("blendLayer", [&] {
        result = blendedOnto(
            backdrop.convertToFormat(QImage::Format_ARGB32_Premultiplied), layer, m_blend.nonSeparable());
    });
    m_painter.save();
    m_painter.setClipping(false);
    m_painter.resetTransform();
    m_painter.setOpacity(1.0);
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF all(QPointF(0, 0), image->deviceIndependentSize());
    if (result.isNull()) {
        // Blending failed (the failure is kept): the painting lies over the
        // backdrop normally.
        backdrop.setDevicePixelRatio(image->devicePixelRatio());
        m_painter.drawImage(all, backdrop);
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter.drawImage(all, layer);
    } else {
        result.setDevicePixelRatio(image->devicePixelRatio());
        m_painter.drawImage(all, result);
    }
    m_painter.restore();
}

QPainter& ScreenPageCanvas::painter()
{
    return m_painter;
}

// The source rectangle is in page space, while clip is already in the canvas's user space. With an
// annotation given, only its appearance is drawn; otherwise content chooses between the page's
// content and its annotations.
void ScreenPageCanvas::drawRaster(const PDFPage& page, const QRectF& source, bool content,
    const PDFAnnotation* only, const QTransform& pageToUser, const QPainterPath& clip)
{
    // Qt applies the left factor first: page to user space, then user space to device.
    const QTransform toDevice = pageToUser * m_userToDevice;
    QTransform userToMu;
    SharedList list;
    std::shared_ptr<PageLists> lists;
    RasterOptions raster;
    raster.imageMaxSize = m_imageMaxSize;
    if (only) {
        list = annotationList(*only, &userToMu, &raster.nonSeparable);
        if (!list)
            return;
    } else {
        // Only the list that is about to be drawn is asked for.
        lists = page.displayLists(content, !content, false, m_cancel);
        list = content ? lists->content : lists->annotations;
        raster.nonSeparable = content ? lists->contentNonSeparable : lists->annotationsNonSeparable;
        userToMu = lists->userToMuPDF;
    }
    QRectF area = toDevice.mapRect(source);
    QPaintDevice* dev = m_painter.device();
    // Cutting to the device keeps a zoomed-in page from being rasterised far beyond what is
    // visible.
    if (dev)
        area = area.intersected(QRectF(0, 0, dev->width(), dev->height()));
    const QPainterPath deviceClip = clip.isEmpty() ? QPainterPath() : m_userToDevice.map(clip);
    if (!clip.isEmpty())
        area = area.intersected(deviceClip.boundingRect());
    // Rounds outwards so that partly covered pixels are included: 10.3 to 20.2 gives pixels 10 to
    // 20.
    QRect pixels = area.toAlignedRect();
    if (pixels.isEmpty())
        return;
    fz_cookie local {};
    fz_cookie* cookie = m_cancel ? &m_cancel->box()->cookie : &local;

    // Straight into the target image when nothing of the painter's state
    // needs QPainter: saves a page-sized image and its compositing.
    if (QImage* target = directTarget(dev, deviceClip)) {
        // Without the painter there is no partial coverage at the clip's edge; a pixel belongs to
        // it when its centre does.
        if (!deviceClip.isEmpty())
            pixels &= roundedPixels(deviceClip.boundingRect());
        if (!pixels.isEmpty()) {
            // Goes from MuPDF space back to user space, on to the device, then shifts so that the
            // top left of pixels becomes the origin. It has to follow the clipping above, which
            // may move that corner.
            const QTransform muToDevice
                = userToMu.inverted() * toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
            rasteriseInto({ list.get() }, toFz(muToDevice), *target, pixels, cookie, raster);
            if (content && lists)
                lists->contentWasDrawn();
        }
        return;
    }

    const QTransform muToDevice
        = userToMu.inverted() * toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    const QImage img
        = rasterise({ list.get() }, toFz(muToDevice), pixels.width(), pixels.height(), true, cookie, raster);
    m_painter.save();
    // The image is already in device pixels, so the user transform must not apply again; the clip
    // is mapped to device space for the same reason.
    m_painter.resetTransform();
    if (!clip.isEmpty())
        m_painter.setClipPath(m_userToDevice.map(clip), Qt::IntersectClip);
    m_painter.drawImage(pixels.topLeft(), img);
    m_painter.restore();
    if (content && lists)
        lists->contentWasDrawn();
}

QByteArray pdfBlendModeName(BlendMode mode)
{
    // Non-separable modes are checked first, because the composition mode cannot express them. A
    // mode with no match in either switch, such as plain SourceOver, gives an empty name.
    switch (mode.nonSeparable()) {
    case BlendMode::NonSeparable::Hue:
        return "Hue";
    case BlendMode::NonSeparable::Saturation:
        return "Saturation";
    case BlendMode::NonSeparable::Color:
        return "Color";
    case BlendMode::NonSeparable::Luminosity:
        return "Luminosity";
    case BlendMode::NonSeparable::None:
        break;
    }
    switch (mode.composition()) {
    case QPainter::CompositionMode_Multiply:
        return "Multiply";
    case QPainter::CompositionMode_Screen:
        return "Screen";
    case QPainter::CompositionMode_Overlay:
        return "Overlay";
    case QPainter::CompositionMode_Darken:
        return "Darken";
    case QPainter::CompositionMode_Lighten:
        return "Lighten";
    case QPainter::CompositionMode_ColorDodge:
        return "ColorDodge";
    case QPainter::CompositionMode_ColorBurn:
        return "ColorBurn";
    case QPainter::CompositionMode_SoftLight:
        return "SoftLight";
    case QPainter::CompositionMode_HardLight:
        return "HardLight";
    case QPainter::CompositionMode_Difference:
        return "Difference";
    case QPainter::CompositionMode_Exclusion:
        return "Exclusion";
    default:
        return {};
    }
}

// Runs a drawing step and keeps its failure instead of throwing. Later steps still run, but only
// the first failure is remembered.
template <class F> void ScreenPageCanvas::guarded(const char* what, F&& f)
{
    const PDFResult<void> done = guardPDF(what, std::forward<F>(f));
    if (!done && !m_failure)
        m_failure = done.failure();
}

QRectF boundsOfArea(const PDFPage& page, const PDFContentArea& area)
{
    // A default rectangle has no width or height and is not valid, so the box applies.
    return area.rect.isValid() ? area.rect : page.boundsForBox(area.box);
}

void ScreenPageCanvas::drawPdfPage(
    const PDFPage& page, PDFContentArea area, const QTransform& transform, const QPainterPath& clip)
{
    const QRectF source = boundsOfArea(page, area);
    QPainterPath boxClip;
    boxClip.addRect(source);
    // The box is mapped as a path, so a rotated page is clipped along its true edges and not along
    // its bounding rectangle.
    QPainterPath c = transform.map(boxClip);
    if (!clip.isEmpty())
        c = c.intersected(clip);
    guarded("drawPdfPage", [&] { drawRaster(page, source, true, nullptr, transform, c); });
}

void ScreenPageCanvas::drawAnnotationFlat(const PDFAnnotation& annotation, const QTransform& transform)
{
    guarded("drawAnnotation", [&] {
        // An annotation without a page draws nothing. The media box bounds the area, and the empty
        // path means no further clip.
        if (auto page = annotation.page())
            drawRaster(*page, page->boundsForBox(PDFDisplayBox::Media), false, &annotation, transform,
                QPainterPath());
    });
}

void ScreenPageCanvas::drawAnnotation(const PDFAnnotation& annotation)
{
    drawAnnotationFlat(annotation, QTransform());
}

PDFResult<QImage> ScreenPageCanvas::renderPage(
    PDFPage& page, PDFDisplayBox box, double scale, bool transparent, const PDFPageDrawingState* state)
{
    // Lives outside the lambda because drawing failures are kept by the canvas and never reach
    // guardPDF() as exceptions.
    std::optional<PDFFailure> failed;
    PDFResult<QImage> made = guardPDF("renderPage", [&] {
        const QSizeF size = page.displaySize(box) * scale;
        // Written as a negated "less than" so that NaN, for which every comparison is false, is
        // rejected too.
        if (!(size.width() < 1e6 && size.height() < 1e6))
            throw PDFError(PDFError::Limit,
                QStringLiteral("The page is too large to render (%1 by %2 points).")
                    .arg(page.displaySize(box).width(), 0, 'g', 6)
                    .arg(page.displaySize(box).height(), 0, 'g', 6));
        // The small allowance absorbs rounding noise: 612.005 becomes 612 and not 613, while 612.5
        // still becomes 613.
        const double wf = std::ceil(size.width() - 0.01), hf = std::ceil(size.height() - 0.01);
        const qint64 most = Engine::maxPixmapPixels();
        // The pixel count is computed in double, as the product of two sides below a million can
        // exceed an int. A maximum of zero or less means no limit.
        if (!(wf >= 1 && hf >= 1 && wf < 1e6 && hf < 1e6) || (most > 0 && wf * hf > double(most)))
            throw PDFError(PDFError::Limit, QStringLiteral("The page image is too large."));
        const int w = int(wf), h = int(hf);
        QImage img
            = transparent ? newTransparentImage(w, h) : QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation by being null.
        if (img.isNull())
            throw PDFError(PDFError::Limit, QStringLiteral("The page image is too large."));
        if (!transparent)
            img.fill(Qt::white);
        QPainter p(&img);
        // The page is first laid out at its display size, then scaled, which matches how the image
        // size was computed.
        ScreenPageCanvas canvas(p, page.displayTransform(box) * QTransform::fromScale(scale, scale));
        if (state)
            page.draw(canvas, box, state);
        else
            page.draw(canvas, box);
        p.end();
        failed = canvas.failure();
        return img;
    });
    // A kept drawing failure replaces the image, so the caller does not take a partly drawn page
    // for a success.
    if (made && failed)
        return *failed;
    return made;
}

} // namespace plat
