/*
 * Moves pictures between Qt and Leptonica, prepares them for recognition and finds where their ink
 * lies. Pixels enter through pixFromImage or greyPixFromImage, pass through applyFilters and
 * return through imageFromPix. Leptonica's functions are reached through a table fetched on use;
 * without it the results are null or empty. Images returned here belong to the caller, who
 * releases them with destroy. The lock covers filter runs only, not the conversions or textExtent.
 */
#include "ocr/LeptonicaWrapper.h"

#include "ocr/OcrLibraries.h"

#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// One filter run at a time in the whole program: the run and the set-up
// sheet's preview take turns.
std::mutex& filterLock()
{
    static std::mutex lock;
    return lock;
}

const VRL_LeptonicaApi* api()
{
    return VRL_leptonica();
}

} // namespace

namespace VRL_LeptonicaWrapper {

Pix* applyGamma(float gamma, Pix* pix)
{
    // The null destination makes Leptonica allocate the result instead of writing into pix; 0 and
    // 255 keep black and white as the ends of the curve.
    const auto* l = api();
    return l && pix ? l->gammaTRC(nullptr, pix, gamma, 0, 255) : nullptr;
}

Pix* applyContrast(float factor, Pix* pix)
{
    const auto* l = api();
    return l && pix ? l->contrastTRC(nullptr, pix, factor) : nullptr;
}

Pix* applyConvertTo1WithThreshold(int threshold, Pix* pix)
{
    const auto* l = api();
    return l && pix ? l->convertTo1(pix, threshold) : nullptr;
}

Pix* applyFilters(const QVariantMap& filters, Pix* pix)
{
    const auto* l = api();
    if (!l || !pix)
        return nullptr;
    // The mutex is not recursive: nothing called from here on may call applyFilters again.
    std::lock_guard guard(filterLock());
    // A clone is a second reference to the same pixels, so replace() can release current without
    // taking the caller's image away. When no step applies, the result is still that shared image:
    // it must be destroyed like a new one, and writing to it would change pix too.
    Pix* current = l->clone(pix);
    const auto replace = [&](Pix* next) {
        // A filter Leptonica refuses leaves the image as it was.
        if (!next)
            return;
        l->destroy(&current);
        current = next;
    };
    // Gamma 1 and contrast 0 leave the image as it is: a page-sized copy
    // each is spared.
    if (filters.contains(QStringLiteral("gamma")) && filters.value(QStringLiteral("gamma")).toFloat() != 1.0f)
        replace(applyGamma(filters.value(QStringLiteral("gamma")).toFloat(), current));
    if (filters.contains(QStringLiteral("contrast"))
        && filters.value(QStringLiteral("contrast")).toFloat() != 0.0f)
        replace(applyContrast(filters.value(QStringLiteral("contrast")).toFloat(), current));
    // Taking the smallest channel keeps coloured ink dark: red 200, green 120, blue 40 becomes
    // grey 40. It comes before the threshold, which then cuts this grey.
    if (l->getDepth(current) == 32)
        replace(l->rgbToGrayMinMax(current, L_CHOOSE_MIN));
    if (filters.contains(QStringLiteral("bgThreshold")))
        replace(applyConvertTo1WithThreshold(filters.value(QStringLiteral("bgThreshold")).toInt(), current));
    return current;
}

Pix* applyFiltersForRecognition(const QVariantMap& filters, Pix* pix)
{
    const QString threshold = QStringLiteral("bgThreshold");
    // Only exactly 128 is held back; 127 or 129 still gives a black and white image. Without a
    // threshold entry applyFilters makes no cut anyway.
    if (!filters.contains(threshold) || filters.value(threshold).toInt() != kFactoryBackgroundThreshold)
        return applyFilters(filters, pix);
    QVariantMap grey = filters;
    grey.remove(threshold);
    return applyFilters(grey, pix);
}

namespace {

// A Leptonica image of the given depth with each pixel of the picture (32
// bits, RGB32 or premultiplied ARGB32) stored by store(line, x, pixel).
template <typename Store> Pix* pixOfPicture(const QImage& rgb, int depth, QString* error, Store store)
{
    const auto* l = VRL_leptonica(error);
    if (!l || rgb.isNull())
        return nullptr;
    Pix* pix = l->create(rgb.width(), rgb.height(), depth);
    if (!pix)
        return nullptr;
    const l_int32 wpl = l->getWpl(pix);
    l_uint32* data = l->getData(pix);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Rows are padded to whole 32-bit words: 10 pixels of 8 bits take 3 words, so row 2 starts
        // at word 6. The 64-bit product keeps large images from overflowing.
        l_uint32* line = data + qint64(y) * wpl;
        for (int x = 0; x < rgb.width(); ++x)
            store(line, x, src[x]);
    }
    return pix;
}

} // namespace

Pix* pixFromImage(const QImage& image, QString* error)
{
    return pixOfPicture(
        image.convertToFormat(QImage::Format_RGB32), 32, error, [](l_uint32* line, int x, QRgb p) {
            // Leptonica keeps red in the top byte, so 0x12, 0x34, 0x56 is stored as 0x123456ff.
            line[x]
                = (l_uint32(qRed(p)) << 24) | (l_uint32(qGreen(p)) << 16) | (l_uint32(qBlue(p)) << 8) | 0xffu;
        });
}

Pix* greyPixFromImage(const QImage& image, QString* error)
{
    // Rendered pages come premultiplied and opaque; other pictures are
    // converted as pixFromImage does.
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage rgb = premultiplied || image.format() == QImage::Format_RGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    return pixOfPicture(rgb, 8, error, [premultiplied](l_uint32* line, int x, QRgb p) {
        // Premultiplied channels are scaled down by alpha and would read too dark: 100 at alpha
        // 128 stands for about 199. Opaque pixels need no division.
        if (premultiplied && qAlpha(p) != 255)
            p = qUnpremultiply(p);
        // The macro finds the right byte within the word on either byte order; a plain byte write
        // would swap pixels on little-endian machines.
        SET_DATA_BYTE(line, x, std::min({ qRed(p), qGreen(p), qBlue(p) }));
    });
}

QImage imageFromPix(Pix* pix)
{
    const auto* l = api();
    if (!l || !pix)
        return {};
    const int depth = l->getDepth(pix);
    const int w = l->getWidth(pix);
    const int h = l->getHeight(pix);
    const l_int32 wpl = l->getWpl(pix);
    const l_uint32* data = l->getData(pix);
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = data + qint64(y) * wpl;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (depth == 1) {
                // In a one-bit Leptonica image a set bit is black.
                dst[x] = GET_DATA_BIT(line, x) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            } else if (depth == 8) {
                const int g = GET_DATA_BYTE(line, x);
                dst[x] = qRgb(g, g, g);
            } else {
                // Anything not 1 or 8 bits deep is read as one word per pixel, so only 32-bit
                // images may reach this branch.
                const l_uint32 p = line[x];
                dst[x] = qRgb(int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff));
            }
        }
    }
    return out;
}

void destroy(Pix*& pix)
{
    if (!pix)
        return;
    if (const auto* l = api())
        l->destroy(&pix);
    // Clears the pointer even when the library's table is not there to do it.
    pix = nullptr;
}

QImage preparedImageForPix(Pix* pix, const QVariantMap& filters)
{
    // A null result needs no check: imageFromPix turns it into an empty image and destroy ignores
    // it.
    Pix* prepared = applyFilters(filters, pix);
    const QImage image = imageFromPix(prepared);
    destroy(prepared);
    return image;
}

QRect textExtent(Pix* pix, int margin)
{
    const auto* l = api();
    if (!l || !pix)
        return {};
    const int height = l->getHeight(pix);
    // The morphology works on one bit per pixel.
    Pix* binary = l->getDepth(pix) == 1 ? l->clone(pix) : l->convertTo1(pix, 128);
    if (!binary)
        return {};
    // Two halvings that keep any ink shrink the page to a quarter, closing by 10 x 40 joins
    // letters and lines into blocks, opening by 5 x 5 removes specks under about 20 original
    // pixels, and the last step restores the scale.
    Pix* blocks = l->morphSequence(binary, "r11 + c10.40 + o5.5 + x4", 0);
    l->destroy(&binary);
    if (!blocks)
        return {};
    Boxa* boxa = l->connComp(blocks, nullptr, 8);
    l->destroy(&blocks);
    int x = 0, y = 0, w = 0, h = 0;
    if (!boxa || l->boxCount(boxa) == 0) {
        std::fputs("Warning: no components on page\n", stderr);
    } else {
        Box* box = nullptr;
        l_int32 ew = 0, eh = 0;
        if (l->extent(boxa, &ew, &eh, &box) == 0 && box) {
            x = box->x;
            y = box->y;
            w = box->w;
            h = box->h;
        }
        l->destroyBox(&box);
    }
    if (boxa)
        l->destroyBoxa(&boxa);
    if (w == 0 || h == 0)
        return {};
    const int left = std::max(x - margin, 0);
    const int top = std::max(y - margin, 0);
    // Leptonica counts y from the top, the result from the bottom. With height 1000, y 100, h 200
    // and margin 10, top is 90 and the result starts at 1000 - 200 - 20 - 90 = 690.
    return QRect(left, height - h - 2 * margin - top, w + 2 * margin, h + 2 * margin);
}

} // namespace VRL_LeptonicaWrapper
