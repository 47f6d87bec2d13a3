/*
 * Turns picture bytes or a QImage into typed representations, and draws, copies and archives a
 * shape that holds them. The kind set when a representation is made decides what follows: bitmaps
 * are painted and encoded again on saving, PDF data is parsed at first drawing, and other data is
 * only carried along. Parsed documents match the representations by index, so replacing the
 * picture empties that cache under the same lock. The extent drawn comes from the picture's size,
 * which setBounds keeps in step.
 */
#include "shapes/ImageShape.h"

#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/CocoaTypes.h"
#include "platform/store/GeometryStrings.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/store/UserDefaults.h"
#include "shapes/ShapeSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

using namespace shapes;

// ---------------------------------------------------------------------------
// Pictures

namespace {

bool isEps(const QByteArray& d)
{
    return d.startsWith("%!PS") || d.startsWith(QByteArray::fromHex("C5D0D3C6"));
}

bool isTiff(const QByteArray& d)
{
    return d.startsWith("II*\0") || d.startsWith(QByteArray("MM\0*", 4));
}

// A negative quality or compression leaves the writer's default. A failed write gives an empty
// array, which encodeWithCoder takes as nothing to store.
QByteArray encodeImage(const QImage& image, const char* format, int quality, int compression)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(image))
        return {};
    return out;
}

} // namespace

// Tests for PDF and EPS come before the general decoder, so that such data is not turned into
// pixels by an installed image plugin. Only empty data gives none: bytes that nothing recognises,
// a damaged bitmap included, come back as PICT.
std::optional<VRL_ImageRep> VRL_ImageRep::fromData(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    VRL_ImageRep rep;
    rep.data = data;
    if (data.startsWith("%PDF")) {
        rep.kind = Kind::PDF;
        return rep;
    }
    if (isEps(data)) {
        rep.kind = Kind::EPS;
        return rep;
    }
    QImage img;
    if (img.loadFromData(data)) {
        rep.kind = Kind::Bitmap;
        rep.bitmap = img;
        return rep;
    }
    // Old pictures may hold PICT data, which nothing here reads: it is kept
    // as it is.
    rep.kind = Kind::PICT;
    return rep;
}

VRL_ImageRep VRL_ImageRep::fromImage(const QImage& image)
{
    VRL_ImageRep rep;
    rep.kind = Kind::Bitmap;
    rep.bitmap = image;
    return rep;
}

VRL_Image VRL_Image::fromImage(const QImage& image)
{
    VRL_Image out;
    if (image.isNull())
        return out;
    // Dots per metre times 0.0254 gives dots per inch; without a resolution a pixel counts as one
    // point. At 11811 dots per metre (300 per inch), 600 pixels become about 144 points.
    const double dpmx = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 72.0;
    const double dpmy = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 72.0;
    out.size = QSizeF(image.width() * 72.0 / dpmx, image.height() * 72.0 / dpmy);
    out.representations << VRL_ImageRep::fromImage(image);
    return out;
}

VRL_Image VRL_Image::fromData(const QByteArray& data)
{
    VRL_Image out;
    if (auto rep = VRL_ImageRep::fromData(data)) {
        out.representations << *rep;
        // EPS and PICT leave the size unset. A PDF is parsed here just for its size; the shape
        // parses it again to draw.
        if (rep->kind == VRL_ImageRep::Kind::Bitmap)
            out.size = fromImage(rep->bitmap).size;
        else if (rep->kind == VRL_ImageRep::Kind::PDF)
            if (auto doc = plat::PDFDocument::fromData(data); doc && doc->pageCount() > 0)
                out.size = doc->pageAtIndex(0)->boundsForBox(plat::PDFDisplayBox::Media).size();
    }
    return out;
}

// ---------------------------------------------------------------------------

std::shared_ptr<VRL_ImageShape> VRL_ImageShape::create(
    const PagePtr& page, const QRectF& bounds, const VRL_Image& image)
{
    auto s = std::make_shared<VRL_ImageShape>();
    s->initWithPage(page, bounds, image);
    return s;
}

void VRL_ImageShape::initWithPage(const PagePtr& page, const QRectF& bounds, const VRL_Image& image)
{
    VRL_Shape::initWithPage(page, bounds);
    m_strokeStyle = 0;
    setImage(image);
}

QStringList VRL_ImageShape::classChain() const
{
    return { QStringLiteral("VRL_ImageShape"), QStringLiteral("VRL_Shape"), QStringLiteral("NSObject") };
}

std::shared_ptr<VRL_Shape> VRL_ImageShape::newInstance() const
{
    return std::make_shared<VRL_ImageShape>();
}

// The cached documents came from the old representations, so they must go too, or pdfFor would
// return pages of the former picture.
void VRL_ImageShape::setImage(const VRL_Image& image)
{
    std::lock_guard<std::mutex> lock(m_pdfLock);
    m_image = image;
    m_pdfs.clear();
}

void VRL_ImageShape::setBounds(const QRectF& n)
{
    VRL_Shape::setBounds(n);
    m_image.size = n.size();
}

// Parses at first use. The list grows with nulls up to the index, so asking for 2 first leaves 0
// and 1 empty. The index must exist in the current picture. A parse that yields nothing is tried
// again at the next call.
std::shared_ptr<plat::PDFDocument> VRL_ImageShape::pdfFor(int index)
{
    std::lock_guard<std::mutex> lock(m_pdfLock);
    while (m_pdfs.size() <= index)
        m_pdfs << nullptr;
    if (!m_pdfs[index])
        m_pdfs[index] = plat::PDFDocument::fromData(m_image.representations[index].data);
    return m_pdfs[index];
}

void VRL_ImageShape::drawWithBox(plat::PageCanvas& canvas, plat::PDFDisplayBox)
{
    const QRectF b = bounds();
    const QSizeF size = m_image.size;
    const QTransform turn = rotateTransform(QTransform());
    // The first representation that can be drawn ends the loop; EPS, PICT, null bitmaps and PDFs
    // without a page pass on to the next.
    for (int i = 0; i < m_image.representations.size(); ++i) {
        const VRL_ImageRep& rep = m_image.representations[i];
        if (rep.kind == VRL_ImageRep::Kind::Bitmap && !rep.bitmap.isNull() && size.width() > 0
            && size.height() > 0) {
            QPainter& p = canvas.painter();
            p.save();
            p.setWorldTransform(turn, true);
            // Images run top-down; the page runs y up.
            p.translate(b.x(), b.y() + size.height());
            // With the bounds at y 100 and a height of 40, the picture's top edge lands at 140 and
            // its bottom edge at 100, before the turn.
            p.scale(1, -1);
            p.setOpacity(p.opacity() * std::clamp(m_opacity, 0.0, 1.0));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // A picture that came lossless (a pasted or dropped bitmap, a
            // PNG) is written lossless; a JPEG may be written as one.
            p.setRenderHint(QPainter::LosslessImageRendering, !rep.data.startsWith("\xFF\xD8"));
            p.drawImage(QRectF(0, 0, size.width(), size.height()), canvas.imageToDraw(rep.bitmap));
            p.restore();
            break;
        }
        if (rep.kind == VRL_ImageRep::Kind::PDF) {
            auto doc = pdfFor(i);
            auto page = doc && doc->pageCount() > 0 ? doc->pageAtIndex(0) : nullptr;
            if (!page)
                continue;
            const QRectF box = page->boundsForBox(plat::PDFDisplayBox::Crop);
            if (box.width() <= 0 || box.height() <= 0)
                break;
            // Applied left to right: box origin to zero, scale, move to the bounds, turn. For a
            // 100 by 50 box at (10, 20), drawn 200 by 100 at (5, 5), the corner (110, 70) goes to
            // (100, 50), (200, 100), then (205, 105).
            const QTransform place = QTransform::fromTranslate(-box.x(), -box.y())
                * QTransform::fromScale(size.width() / box.width(), size.height() / box.height())
                * QTransform::fromTranslate(b.x(), b.y()) * turn;
            // The page call is given no opacity, so a PDF stays vector only when fully opaque. If
            // the rendering below fails, the null image draws nothing.
            if (m_opacity >= 1.0) {
                canvas.drawPdfPage(*page, plat::PDFDisplayBox::Crop, place, QPainterPath());
            } else {
                // A faded vector picture is drawn as a bitmap at twice the size.
                const QImage img
                    = plat::ScreenPageCanvas::renderPage(*page, plat::PDFDisplayBox::Crop, 2.0, true)
                          .valueOr(QImage());
                QPainter& p = canvas.painter();
                p.save();
                p.setWorldTransform(turn, true);
                p.translate(b.x(), b.y() + size.height());
                p.scale(1, -1);
                p.setOpacity(p.opacity() * std::max(0.0, m_opacity));
                p.drawImage(QRectF(0, 0, size.width(), size.height()), img);
                p.restore();
            }
            break;
        }
    }
    // Drawn last to lie over the picture, and even when no representation could be drawn.
    QPainter& p = canvas.painter();
    p.save();
    VRL_Shape::drawStrokeAndFill(canvas, p);
    p.restore();
}

// The JPEG choices, 3 and 4, drop transparency, which the format cannot hold. The default hands
// back data that is already TIFF and otherwise writes uncompressed TIFF.
QByteArray VRL_ImageShape::bitmapData(const VRL_ImageRep& rep, qint64 type)
{
    switch (type) {
    case 1:
        return encodeImage(rep.bitmap, "tiff", -1, 1); // LZW
    case 2:
        return encodeImage(rep.bitmap, "png", -1, -1);
    case 3:
        return encodeImage(rep.bitmap, "jpeg", 100, -1);
    case 4:
        return encodeImage(rep.bitmap, "jpeg", 0, -1);
    default:
        if (isTiff(rep.data))
            return rep.data;
        return encodeImage(rep.bitmap, "tiff", -1, 0);
    }
}

std::shared_ptr<VRL_Shape> VRL_ImageShape::copyShape() const
{
    // The cast is unchecked, so newInstance must return this class. The copy starts with an empty
    // PDF cache of its own.
    auto copy = std::static_pointer_cast<VRL_ImageShape>(VRL_Shape::copyShape());
    copy->setImage(m_image);
    return copy;
}

void VRL_ImageShape::encodeWithCoder(plat::KeyedArchiver& coder) const
{
    VRL_Shape::encodeWithCoder(coder);
    const qint64 type
        = plat::UserDefaults::standard().integerFor(QStringLiteral("DefaultImageCompressionType"));
    qint64 n = 0;
    // The counter moves only when data is written, so keys have no gaps: of three representations
    // with the second empty, the others become imageData_0 and imageData_1, with a count of 2.
    for (const VRL_ImageRep& rep : m_image.representations) {
        const QByteArray data = rep.kind == VRL_ImageRep::Kind::Bitmap ? bitmapData(rep, type) : rep.data;
        if (data.isEmpty())
            continue;
        coder.encodeObject(data, QStringLiteral("imageData_%1").arg(n));
        ++n;
    }
    coder.encodeObject(n, QStringLiteral("imageDataCount"));
    coder.encodeObject(plat::GeometryStrings::stringFromSize(m_image.size), QStringLiteral("imageSize"));
}

void VRL_ImageShape::initWithCoder(plat::KeyedUnarchiver& coder)
{
    VRL_Shape::initWithCoder(coder);
    VRL_Image image;
    if (coder.containsValueForKey(QStringLiteral("imageDataCount"))) {
        const qint64 n = coder.decodeObject(QStringLiteral("imageDataCount")).toLongLong();
        // The cap bounds the loop when the stored count is huge; entries missing or empty are
        // skipped.
        for (qint64 i = 0; i < n && i < 10000; ++i) {
            const QByteArray data = coder.decodeObject(QStringLiteral("imageData_%1").arg(i)).toByteArray();
            if (auto rep = VRL_ImageRep::fromData(data))
                image.representations << *rep;
        }
    } else {
        // Older records hold the archived picture itself.
        const QVariant v = coder.decodeObject(QStringLiteral("image"));
        if (v.metaType() == QMetaType::fromType<plat::ArchivedImage>())
            for (const plat::ImageRepData& r : v.value<plat::ArchivedImage>().representations)
                if (auto rep = VRL_ImageRep::fromData(r.data))
                    image.representations << *rep;
    }
    // Read for both record forms, since the representations alone do not give the stretched size.
    image.size
        = plat::GeometryStrings::sizeFromString(coder.decodeObject(QStringLiteral("imageSize")).toString());
    setImage(image);
}
