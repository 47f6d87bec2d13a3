// Operations on a whole page: copies, images, detaching, the deskew angle,
// annotation order, form values, link removal and text search.
#include "model/VRL_PDFPage.h"

#include "model/ClassSubstitution.h"
#include "model/DocumentDelegate.h"
#include "model/Leptonica.h"
#include "model/PageFormValues.h"
#include "model/PageObject.h"
#include "platform/base/Log.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/Engine.h"
#include "platform/pdf/PDFAnnotation.h"
#include "platform/pdf/PDFAnnotationLink.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/pdf/PDFFilter.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/pdf/PageCanvas.h"
#include "platform/store/GeometryStrings.h"
#include "platform/undo/UndoManager.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Pixel size of a bitmap of size (w, h) points at factor pixels per point:
// false when it is empty, not finite, or too large to allocate (4 bytes per
// pixel, within the layer's largest bitmap).
bool bitmapSize(double w, double h, double factor, QSize* out)
{
    const double pw = std::floor(w * factor);
    const double ph = std::floor(h * factor);
    if (!std::isfinite(pw) || !std::isfinite(ph) || pw < 1.0 || ph < 1.0)
        return false;
    constexpr double maxSide = double(std::numeric_limits<int>::max() / 4);
    if (pw > maxSide || ph > maxSide)
        return false;
    const qint64 iw = qint64(pw), ih = qint64(ph);
    qint64 pixels = 0;
    if (__builtin_mul_overflow(iw, ih, &pixels))
        return false;
    qint64 bytes = 0;
    if (__builtin_mul_overflow(pixels, qint64(4), &bytes))
        return false;
    const qint64 limit = plat::Engine::maxPixmapPixels();
    if (limit > 0 && pixels > limit)
        return false;
    *out = QSize(int(iw), int(ih));
    return true;
}

} // namespace

// ---- copy ---------------------------------------------------------------------

std::shared_ptr<VRL_PDFPage> VRL_PDFPage::copy() const
{
    VRL_installClassSubstitution();
    std::shared_ptr<VRL_PDFPage> page = cast(plat::PDFPage::copy().valueOr(nullptr));
    if (!page)
        return nullptr;
    page->setSourceName(sourceName());
    page->setForcedDisplayBox(forcedDisplayBox());
    {
        std::lock_guard lock(m_mutex);
        std::lock_guard other(page->m_mutex);
        for (int i = 0; i < 5; ++i)
            page->m_originalBoxes[i] = m_originalBoxes[i];
        page->m_scalesToCurrentMediaBox = m_scalesToCurrentMediaBox;
    }
    page->setPrivateLabel(privateLabel());

    PageObjectList objects;
    for (const auto& o : pageObjects()) {
        if (!o)
            continue;
        std::shared_ptr<VRL_PageObject> c = o->copy();
        if (!c)
            continue;
        c->setPage(page.get());
        objects.append(c);
    }
    page->setPageObjects(objects, true);

    // The layer's copy carries its own copies of the annotations; replace
    // them by the annotations' own copies, in the page's order.
    for (auto a = page->annotations(); !a.empty(); a = page->annotations())
        page->removeAnnotation(a.front());
    for (const auto& a : annotations())
        if (auto c = a->copy())
            page->addAnnotation(c);
    return page;
}

// ---- images -----------------------------------------------------------------------

QImage VRL_PDFPage::imageRepresentationForBox(plat::PDFDisplayBox box, double factor,
    const QColor& background, QImage reuse, const plat::PDFFilter* filter) const
{
    // None when the layer cannot read the page; a part that cannot be drawn
    // leaves the image without a result too (a partial page is no page image).
    return plat::guardPDFOr("imageRepresentationForBox", QImage(),
        [&] { return drawnImageForBox(box, factor, background, std::move(reuse), filter); });
}

QImage VRL_PDFPage::drawnImageForBox(plat::PDFDisplayBox box, double factor, const QColor& background,
    QImage reuse, const plat::PDFFilter* filter) const
{
    const QRectF b = boundsForBox(box);
    if (b.width() <= 0.001 || b.height() <= 0.001) {
        plat::Log::warning(
            QStringLiteral("Attempt to create image representation of a page with illegal dimensions. (%1)")
                .arg(plat::GeometryStrings::stringFromRect(b)));
        return QImage();
    }
    const QSizeF shown = displaySize(box);
    QSize pixels;
    if (!bitmapSize(shown.width(), shown.height(), factor, &pixels)) {
        plat::Log::warning(
            QStringLiteral("Image with zero size for representation of a page with dimensions (%1).")
                .arg(plat::GeometryStrings::stringFromRect(b)));
        return QImage();
    }
    QImage image;
    if (reuse.size() == pixels && reuse.depth() == 32 && reuse.isDetached()
        && reuse.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied))
        image = std::move(reuse);
    else
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        plat::Log::warning(
            QStringLiteral("Could not create image representation from page %1").arg(userIndexInDocument()));
        return QImage();
    }
    // An opaque colour fills the whole image, so that no pixel at its edges
    // keeps part of the transparency (the image is opaque throughout).
    const bool opaque = background.isValid() && background.alpha() == 255;
    image.fill(opaque ? background : QColor(Qt::transparent));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QTransform userToDevice = displayTransform(box) * QTransform::fromScale(factor, factor);
        painter.setWorldTransform(userToDevice);
        if (background.isValid() && !opaque)
            painter.fillRect(b, background);
        plat::ScreenPageCanvas canvas(painter, userToDevice);
        if (filter)
            canvas.setImageMaxSize(filter->imageMaxSize);
        const_cast<VRL_PDFPage*>(this)->drawWithBox(canvas, box);
        if (const auto& failed = canvas.failure()) {
            plat::Log::warning(
                QStringLiteral("Could not draw page %1: %2").arg(userIndexInDocument()).arg(failed->message));
            return QImage();
        }
    }
    return filter ? filter->filteredImage(image) : image;
}

std::optional<VRL_PDFPage::BitmapType> VRL_PDFPage::bitmapTypeFromCode(qint64 code)
{
    if (code < 0 || code > 5)
        return std::nullopt;
    return static_cast<BitmapType>(code);
}

namespace {

// Leptonica writes a fourth component of a JPEG 2000 image without saying
// what it is, and readers then take the four for CMYK: a box that names it
// the colours' opacity goes into the header box. The data unchanged when it
// is not a JPEG 2000 file as expected.
QByteArray withOpacityDeclared(const QByteArray& jp2)
{
    const auto u32 = [&](qsizetype at) {
        return quint32(uchar(jp2[at])) << 24 | quint32(uchar(jp2[at + 1])) << 16
            | quint32(uchar(jp2[at + 2])) << 8 | quint32(uchar(jp2[at + 3]));
    };
    qsizetype at = 0;
    while (at + 8 <= jp2.size()) {
        const quint32 length = u32(at);
        if (length < 8 || at + qsizetype(length) > jp2.size())
            break;
        if (jp2.mid(at + 4, 4) == "jp2h") {
            // Channels 0-2: colours 1-3; channel 3: opacity of the whole image.
            const QByteArray cdef = QByteArray::fromHex("00000022"
                                                        "63646566"
                                                        "0004"
                                                        "000000000001"
                                                        "000100000002"
                                                        "000200000003"
                                                        "000300010000");
            QByteArray out = jp2;
            out.insert(at + qsizetype(length), cdef);
            const quint32 grown = length + quint32(cdef.size());
            for (int i = 0; i < 4; ++i)
                out[at + i] = char((grown >> (24 - 8 * i)) & 0xff);
            return out;
        }
        at += qsizetype(length);
    }
    return jp2;
}

// A GIF whose colour `index` is transparent: the graphic control block
// before the image says so (the block the file has, or a new one). The data
// unchanged when it is not a GIF as expected.
QByteArray withTransparentIndex(QByteArray gif, int index)
{
    if (gif.size() < 13 || !gif.startsWith("GIF8"))
        return gif;
    const uchar packed = uchar(gif[10]);
    qsizetype at = 13 + ((packed & 0x80) ? 3 * (qsizetype(1) << ((packed & 7) + 1)) : 0);
    while (at < gif.size()) {
        const uchar introducer = uchar(gif[at]);
        if (introducer == 0x2C) {
            // No control block came before the image: one goes in.
            QByteArray block = QByteArray::fromHex("21F904010000");
            block.append(char(index));
            block.append('\0');
            gif.insert(at, block);
            gif.replace(0, 6, "GIF89a");
            return gif;
        }
        if (introducer != 0x21 || at + 2 >= gif.size())
            return gif;
        if (uchar(gif[at + 1]) == 0xF9 && uchar(gif[at + 2]) == 4 && at + 7 < gif.size()) {
            gif[at + 3] = char((uchar(gif[at + 3]) & ~0x1C) | 0x01);
            gif[at + 6] = char(index);
            gif.replace(0, 6, "GIF89a");
            return gif;
        }
        // Another extension: its sub-blocks up to the empty one.
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += 1 + uchar(gif[at]);
        ++at;
    }
    return gif;
}

// GIF (an 8-bit colour map) and JPEG 2000 through Leptonica. GIF keeps no
// partial transparency: the page goes on white where it shows, and where it
// is (mostly) transparent it takes the colour map's transparent entry. JPEG
// 2000 keeps the opacity of images that have it. Empty when Leptonica is
// missing (the log says so) or cannot write the image.
QByteArray leptonicaEncoded(const QImage& image, int format)
{
    QString missing;
    const VRL_LeptonicaApi* lept = VRL_leptonica(&missing);
    if (!lept) {
        plat::Log::warning(missing);
        return {};
    }
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (format == IFF_GIF && image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGBA8888);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        rgba = flat;
    }
    const int w = rgba.width(), h = rgba.height();
    PIX* pix = lept->create(w, h, 32);
    if (!pix)
        return {};
    const bool opacity = format == IFF_JP2 && image.hasAlphaChannel();
    lept->setSpp(pix, opacity ? 4 : 3);
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgba.constScanLine(y);
        l_uint32* out = lept->getData(pix) + qsizetype(y) * lept->getWpl(pix);
        for (int x = 0; x < w; ++x) {
            const uchar* px = line + 4 * x;
            l_uint32 value = 0;
            lept->composeRGBA(px[0], px[1], px[2], px[3], &value);
            out[x] = value;
        }
    }
    PIX* toWrite = pix;
    PIX* mapped = nullptr;
    int transparentIndex = -1;
    if (format == IFF_GIF) {
        mapped = lept->octreeColorQuant(pix, 240, 0);
        toWrite = mapped ? mapped : pix;
        // The transparent pixels get an entry of their own: a new one after
        // the colours the page has, else one no shown pixel uses.
        PIXCMAP* map = mapped && image.hasAlphaChannel() && lept->getDepth(mapped) == 8
            ? lept->getColormap(mapped)
            : nullptr;
        if (map) {
            const QImage alpha = image.convertToFormat(QImage::Format_RGBA8888);
            // Leptonica keeps the bytes of a 32-bit word most significant first.
            const auto at = [](int x) { return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? (x ^ 3) : x; };
            const auto row = [&](int y) {
                return reinterpret_cast<uchar*>(lept->getData(mapped) + qsizetype(y) * lept->getWpl(mapped));
            };
            bool used[256] = {};
            bool any = false;
            for (int y = 0; y < h; ++y) {
                const uchar* line = alpha.constScanLine(y);
                const uchar* indexes = row(y);
                for (int x = 0; x < w; ++x) {
                    if (line[4 * x + 3] < 128)
                        any = true;
                    else
                        used[indexes[at(x)]] = true;
                }
            }
            if (any && lept->colormapCount(map) < 256 && lept->colormapAddColor(map, 255, 255, 255) == 0)
                transparentIndex = lept->colormapCount(map) - 1;
            for (int i = 0; any && transparentIndex < 0 && i < 256; ++i)
                if (!used[i])
                    transparentIndex = i;
            for (int y = 0; transparentIndex >= 0 && y < h; ++y) {
                const uchar* line = alpha.constScanLine(y);
                uchar* indexes = row(y);
                for (int x = 0; x < w; ++x)
                    if (line[4 * x + 3] < 128)
                        indexes[at(x)] = uchar(transparentIndex);
            }
        }
    }
    l_uint8* bytes = nullptr;
    size_t size = 0;
    const bool ok = lept->writeMem(&bytes, &size, toWrite, format) == 0 && bytes;
    QByteArray data = ok ? QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)) : QByteArray();
    if (bytes)
        lept->free(bytes);
    if (opacity && !data.isEmpty())
        data = withOpacityDeclared(data);
    if (transparentIndex >= 0 && !data.isEmpty())
        data = withTransparentIndex(data, transparentIndex);
    if (mapped)
        lept->destroy(&mapped);
    lept->destroy(&pix);
    return data;
}

} // namespace

QByteArray VRL_PDFPage::encodedBitmap(const QImage& image, BitmapType type)
{
    if (image.isNull())
        return {};
    const char* format = nullptr;
    switch (type) {
    case BitmapType::TIFF:
        format = "tiff";
        break;
    case BitmapType::BMP:
        format = "bmp";
        break;
    case BitmapType::GIF:
        return leptonicaEncoded(image, IFF_GIF);
    case BitmapType::JPEG:
        format = "jpeg";
        break;
    case BitmapType::PNG:
        format = "png";
        break;
    case BitmapType::JPEG2000:
        return leptonicaEncoded(image, IFF_JP2);
    }
    if (!format)
        return {};
    QImage out = image;
    // Formats without transparency get the page on white.
    if ((type == BitmapType::BMP || type == BitmapType::JPEG) && image.hasAlphaChannel()) {
        out = QImage(image.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, image);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.canWrite() || !writer.write(out)) {
        plat::Log::warning(QStringLiteral("Could not encode the page image: %1").arg(writer.errorString()));
        return {};
    }
    return data;
}

QByteArray VRL_PDFPage::bitmapRepresentationForBox(
    plat::PDFDisplayBox box, double factor, BitmapType bitmapType, const plat::PDFFilter* filter) const
{
    return encodedBitmap(imageRepresentationForBox(box, factor, QColor(), QImage(), filter), bitmapType);
}

QImage VRL_PDFPage::contentImageForBox(plat::PDFDisplayBox box, double factor, bool white) const
{
    const QSizeF shown = displaySize(box);
    QSize pixels;
    if (!bitmapSize(std::floor(shown.width()), std::floor(shown.height()), factor, &pixels))
        return QImage();
    plat::PDFRenderOptions options;
    options.box = box;
    options.scale = factor;
    options.content = true;
    options.annotations = false;
    options.transparent = !white;
    std::lock_guard lock(m_drawLock);
    return render(options).valueOr(QImage());
}

// ---- detaching and deskew ------------------------------------------------------------

void VRL_PDFPage::detachFromBaseForBox(plat::PDFDisplayBox box)
{
    if (detachedContents())
        return;
    std::shared_ptr<VRL_PageObject> contents
        = plat::guardPDFOr("detachFromBaseForBox", std::shared_ptr<VRL_PageObject>(),
            [&] { return VRL_PageObject::makePageSnapshot(*this, boundsForBox(box), *this, box); });
    if (!contents)
        return;
    contents->setStrokeStyle(0);
    setDetachedContents(contents);
}

double VRL_PDFPage::autoDeskewAngleForBox(plat::PDFDisplayBox box) const
{
    const QImage rendered = contentImageForBox(box, 1.0, true);
    if (rendered.isNull())
        return 0.0;
    QString missing;
    const VRL_LeptonicaApi* lept = VRL_leptonica(&missing);
    if (!lept) {
        plat::Log::warning(missing);
        return 0.0;
    }
    const QImage gray = rendered.convertToFormat(QImage::Format_Grayscale8);
    PIX* pix = lept->create(gray.width(), gray.height(), 8);
    if (!pix)
        return 0.0;
    const l_int32 wpl = lept->getWpl(pix);
    l_uint32* data = lept->getData(pix);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* src = gray.constScanLine(y);
        l_uint32* line = data + qint64(y) * wpl;
        for (int x = 0; x < gray.width(); ++x)
            SET_DATA_BYTE(line, x, src[x]);
    }
    l_float32 angle = 0.0f;
    l_float32 confidence = 0.0f;
    PIX* deskewed = lept->findSkewAndDeskew(pix, 0, &angle, &confidence);
    lept->destroy(&deskewed);
    lept->destroy(&pix);
    // A page without lines to measure (blank, solid black, noise) answers
    // the angle the search merely ended on, with no confidence at all: the
    // page stays as it is.
    if (confidence <= 0.0f)
        return 0.0;
    return double(angle);
}

// ---- annotation order --------------------------------------------------------------------

void VRL_PDFPage::swapAnnotation(
    const std::shared_ptr<plat::PDFAnnotation>& a, const std::shared_ptr<plat::PDFAnnotation>& b)
{
    if (!a || !b || a == b)
        return;
    std::vector<std::shared_ptr<plat::PDFAnnotation>> list = annotations();
    const auto ia = std::find(list.begin(), list.end(), a);
    const auto ib = std::find(list.begin(), list.end(), b);
    if (ia == list.end() || ib == list.end())
        return;
    // Only a real exchange leaves a step on the undo stack; it is its own inverse.
    if (plat::UndoManager* um = undoManager()) {
        registerUndo(um, [a, b](VRL_PDFPage& p) { p.swapAnnotation(a, b); });
        um->setActionName(plat::tr("Localizable", "Swap Annotation Sequence"));
    }
    // In place: the later one moves to the earlier place, and the earlier
    // one (pushed up by one) to the later place.
    const qint64 i = qint64(std::min(ia, ib) - list.begin());
    const qint64 j = qint64(std::max(ia, ib) - list.begin());
    moveAnnotation(j, i);
    moveAnnotation(i + 1, j);
    if (VRL_CanvasHost* c = canvasHost())
        c->setCanvasNeedsDisplay();
}

void VRL_PDFPage::reverseAnnotationLayering()
{
    if (plat::UndoManager* um = undoManager()) {
        registerUndo(um, [](VRL_PDFPage& p) { p.reverseAnnotationLayering(); });
        um->setActionName(plat::tr("Localizable", "Reverse Annotation Sequence"));
    }
    // In place: each annotation keeps its dictionary.
    const qint64 n = qint64(annotations().size());
    for (qint64 i = 0; i < n; ++i)
        moveAnnotation(n - 1, i);
    if (VRL_CanvasHost* c = canvasHost())
        c->setCanvasNeedsDisplay();
}

void VRL_PDFPage::moveAnnotationFromIndex(qint64 from, qint64 to)
{
    moveAnnotation(from, to);
}

// ---- form values and links ------------------------------------------------------------------

QStringList VRL_PDFPage::annotationWidgetFieldNamesAndUserValuesForExport() const
{
    QStringList lines;
    for (const auto& a : annotations()) {
        QString value;
        QString name;
        if (auto* button = dynamic_cast<plat::PDFAnnotationButtonWidget*>(a.get())) {
            const QString on = button->onStateValue();
            if (!on.isEmpty())
                value = VRL_FormValues::quoteField(on) + QLatin1Char(',') + QString::number(button->state());
            name = button->fieldName();
        } else if (auto* text = dynamic_cast<plat::PDFAnnotationTextWidget*>(a.get())) {
            value = VRL_FormValues::quoteField(text->stringValue());
            name = text->fieldName();
        } else if (auto* choice = dynamic_cast<plat::PDFAnnotationChoiceWidget*>(a.get())) {
            value = VRL_FormValues::quoteField(choice->stringValue());
            name = choice->fieldName();
        } else {
            continue;
        }
        lines << VRL_FormValues::quoteField(name) + QLatin1Char(',') + value;
    }
    return lines;
}

void VRL_PDFPage::removeLinkAnnotations()
{
    for (const auto& a : annotations())
        if (dynamic_cast<plat::PDFAnnotationLink*>(a.get()))
            removeAnnotation(a);
}

// ---- text search ------------------------------------------------------------------------------

namespace {

// A text with runs matching a pattern replaced by one blank, and for each of
// its characters the position of the character it came from.
struct Collapsed
{
    QString text;
    std::vector<qsizetype> origin;
};

Collapsed collapse(const QString& source, const QRegularExpression& runs)
{
    Collapsed c;
    c.text.reserve(source.size());
    c.origin.reserve(size_t(source.size()));
    qsizetype last = 0;
    auto it = runs.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (qsizetype i = last; i < m.capturedStart(); ++i) {
            c.text += source.at(i);
            c.origin.push_back(i);
        }
        c.text += QLatin1Char(' ');
        c.origin.push_back(m.capturedStart());
        last = m.capturedEnd();
    }
    for (qsizetype i = last; i < source.size(); ++i) {
        c.text += source.at(i);
        c.origin.push_back(i);
    }
    return c;
}

// Finds needle in text between [from, to), ignoring case.
qsizetype findWithin(
    const QString& text, const QString& needle, qsizetype from, qsizetype to, qsizetype* length)
{
    if (needle.isEmpty() || from < 0 || to > text.size() || from >= to)
        return -1;
    const qsizetype at = QStringView(text).mid(from, to - from).indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0)
        return -1;
    *length = needle.size();
    return from + at;
}

} // namespace

VRL_TextRange VRL_PDFPage::rangeOfString(
    const QString& needle, VRL_TextRange range, bool caseSensitive, bool permissive) const
{
    const QString text = string();
    qsizetype from = 0, to = text.size();
    if (range.found()) {
        from = qsizetype(std::clamp<qint64>(range.location, 0, text.size()));
        to = qsizetype(
            std::clamp<qint64>(range.location + std::max<qint64>(range.length, 0), from, text.size()));
    }
    VRL_TextRange result;
    if (!needle.isEmpty()) {
        const qsizetype at = text.indexOf(needle, 0, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        if (at >= 0)
            result = VRL_TextRange { at, needle.size() };
    }
    if (result.found() || !permissive)
        return result;

    // 1: the needle without blanks, in the page text.
    QString squeezed = needle;
    squeezed.remove(QLatin1Char(' '));
    qsizetype length = 0;
    qsizetype at = findWithin(text, squeezed, from, to, &length);
    if (at >= 0)
        return VRL_TextRange { at, length };

    // 2 and 3: the needle in the text with white space runs, then runs of
    // blanks, collapsed; the range found is mapped back to the page text.
    static const QRegularExpression whiteRuns(QStringLiteral("\\s+"));
    static const QRegularExpression blankRuns(QStringLiteral(" {2,}"));
    for (const QRegularExpression* runs : { &whiteRuns, &blankRuns }) {
        const Collapsed c = collapse(text, *runs);
        // The search range in the collapsed text.
        const auto lower = std::lower_bound(c.origin.begin(), c.origin.end(), from);
        const auto upper = std::lower_bound(c.origin.begin(), c.origin.end(), to);
        at = findWithin(c.text, needle, qsizetype(lower - c.origin.begin()),
            qsizetype(upper - c.origin.begin()), &length);
        if (at >= 0) {
            const qsizetype start = c.origin[size_t(at)];
            const qsizetype lastChar = at + length - 1;
            qsizetype end = c.origin[size_t(lastChar)] + 1;
            // A collapsed run at the end of the match covers the whole run.
            if (lastChar + 1 < qsizetype(c.origin.size()) && c.text.at(lastChar) == QLatin1Char(' '))
                end = c.origin[size_t(lastChar + 1)];
            return VRL_TextRange { start, end - start };
        }
    }
    return VRL_TextRange {};
}

QPointF VRL_PDFPage::basePointForRange(VRL_TextRange range, double slop) const
{
    if (!range.found())
        return QPointF(plat::PDFUnspecified, boundsForBox(plat::PDFDisplayBox::Media).height());
    const plat::PDFSelection selection = selectionForRange(range.location, range.length);
    const QRectF b = selection.boundsForPage(this);
    return QPointF(b.x() - slop, b.y() + b.height() + slop);
}
