#include "canvas/BlendedStrokes.h"

#include "canvas/PixelRects.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <deque>

namespace VRL_BlendedStrokes {

namespace {

// Rows blended in one call: the painter blends up to 95 spans itself.
constexpr int kBand = 64;

// The mask images, kept for the next paint (painting happens on the thread
// that owns the painter); a deque keeps the earlier ones in place as it grows.
QImage& maskImage(size_t index, QSize size)
{
    thread_local std::deque<QImage> masks;
    if (masks.size() <= index)
        masks.resize(index + 1);
    QImage& mask = masks[index];
    if (mask.size() != size)
        mask = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return mask;
}

// The runs of rows (or of columns) of the band that hold a pixel that is not
// transparent, each as the band's part it spans.
std::vector<QRect> runs(const QImage& mask, const QRect& band, bool ofRows)
{
    std::vector<bool> used(size_t(ofRows ? band.height() : band.width()), false);
    for (int y = band.top(); y <= band.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = band.left(); x <= band.right(); ++x)
            if (line[x] != 0)
                used[size_t(ofRows ? y - band.top() : x - band.left())] = true;
    }
    std::vector<QRect> out;
    for (size_t i = 0; i < used.size();) {
        if (!used[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < used.size() && used[end])
            ++end;
        if (ofRows)
            out.emplace_back(band.left(), band.top() + int(i), band.width(), int(end - i));
        else
            out.emplace_back(band.left() + int(i), band.top(), int(end - i), band.height());
        i = end;
    }
    return out;
}

} // namespace

bool stroke(QPainter& painter, const std::vector<Stroke>& strokes, const QRectF& clip)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || painter.compositionMode() == QPainter::CompositionMode_SourceOver
        || painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1)
        return false;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return false;
    const auto fromPixels = VRL_PixelRects::pixelSpace(painter);
    if (!fromPixels)
        return false;

    // The device pixels that can change, with a pixel to spare on each side.
    const QPaintDevice* device = engine->paintDevice();
    QRect area(0, 0, device->width(), device->height());
    if (!engine->systemClip().isEmpty())
        area &= engine->systemClip().boundingRect();
    if (painter.hasClipping())
        area &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    area &= toDevice.mapRect(clip).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty())
        return true;

    // Each path stroked normally into its mask, a copy of the device's
    // extent (the painter clips lines to it).
    const QSize deviceSize(device->width(), device->height());
    std::vector<const QImage*> masks;
    for (size_t i = 0; i < strokes.size(); ++i) {
        QImage& mask = maskImage(i, deviceSize);
        // Only what is blended needs clearing.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
            std::fill(line + area.left(), line + area.right() + 1, QRgb(0));
        }
        QPainter p(&mask);
        p.setWorldTransform(toDevice);
        p.setClipRect(clip, Qt::IntersectClip);
        p.setPen(strokes[i].pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(strokes[i].path);
        masks.push_back(&mask);
    }
    // Blended in order, band by band, under the painter's clip: where a mask
    // is transparent the device keeps its pixels, so only the rectangles
    // between the runs of rows and of columns that hold something are blended.
    painter.save();
    painter.setWorldTransform(*fromPixels);
    for (const QImage* mask : masks)
        for (int top = area.top(); top <= area.bottom(); top += kBand) {
            const QRect band(area.left(), top, area.width(), std::min(kBand, area.bottom() + 1 - top));
            for (const QRect& rows : runs(*mask, band, true))
                for (const QRect& columns : runs(*mask, band, false)) {
                    const QRect part = rows & columns;
                    painter.drawImage(part.topLeft(), *mask, part);
                }
        }
    painter.restore();
    return true;
}

} // namespace VRL_BlendedStrokes
