#include "canvas/PixelRects.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// Device coordinates beyond this are left to the painter (whole pixels as int).
constexpr double kLargest = 1 << 24;

bool usable(const QRectF& device)
{
    return std::abs(device.left()) < kLargest && std::abs(device.right()) < kLargest
        && std::abs(device.top()) < kLargest && std::abs(device.bottom()) < kLargest;
}

} // namespace

VRL_PixelRects::VRL_PixelRects(QPainter& painter)
    : m_painter(painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || painter.testRenderHint(QPainter::Antialiasing))
        return;
    m_toDevice = painter.deviceTransform();
    if (m_toDevice.type() > QTransform::TxScale)
        return;
    const auto fromPixels = pixelSpace(painter);
    if (!fromPixels)
        return;
    m_fromPixels = *fromPixels;
    const QPaintDevice* device = engine->paintDevice();
    m_device = QRect(0, 0, device->width(), device->height());
    m_active = !m_device.isEmpty();
}

std::optional<QTransform> VRL_PixelRects::pixelSpace(QPainter& painter)
{
    painter.save();
    painter.resetTransform();
    const QTransform fromPixels = painter.deviceTransform().inverted();
    painter.setWorldTransform(fromPixels);
    const QTransform check = painter.deviceTransform();
    painter.restore();
    if (check.m11() != 1 || check.m22() != 1 || check.m12() != 0 || check.m21() != 0 || check.dx() != 0
        || check.dy() != 0 || check.m13() != 0 || check.m23() != 0 || check.m33() != 1)
        return std::nullopt;
    return fromPixels;
}

VRL_PixelRects::~VRL_PixelRects()
{
    flush();
}

bool VRL_PixelRects::addFrame(const QRectF& rect, const QColor& color)
{
    if (!m_active || !(rect.width() > 0) || !(rect.height() > 0))
        return false;
    // Corners mapped as the stroke maps its points.
    const QRectF d = QRectF(m_toDevice.map(rect.topLeft()), m_toDevice.map(rect.bottomRight())).normalized();
    // The stroke clips its edges at the device's border; narrower frames
    // meet themselves.
    if (!usable(d) || d.width() < 2 || d.height() < 2 || d.left() < m_device.left() + 1
        || d.top() < m_device.top() + 1 || d.right() > m_device.right() - 1
        || d.bottom() > m_device.bottom() - 1)
        return false;
    const int left = int(std::floor(d.left())), right = int(std::floor(d.right()));
    const int top = int(std::floor(d.top())), bottom = int(std::floor(d.bottom()));
    // Rows across, columns between them: every pixel once.
    add(QRect(left, top, right - left + 1, 1), color);
    add(QRect(left, bottom, right - left + 1, 1), color);
    if (bottom - top > 1) {
        add(QRect(left, top + 1, 1, bottom - top - 1), color);
        add(QRect(right, top + 1, 1, bottom - top - 1), color);
    }
    return true;
}

bool VRL_PixelRects::addFill(const QRectF& rect, const QColor& color)
{
    if (!m_active || rect.width() < 0 || rect.height() < 0)
        return false;
    const QRectF d = m_toDevice.mapRect(rect);
    if (!usable(d))
        return false;
    const int left = qRound(d.left()), top = qRound(d.top());
    const QRect pixels(left, top, qRound(d.right()) - left, qRound(d.bottom()) - top);
    if (!pixels.isEmpty())
        add(pixels, color);
    return true;
}

void VRL_PixelRects::add(const QRect& pixels, const QColor& color)
{
    if (m_runs.empty() || m_runs.back().color != color)
        m_runs.push_back({ color, 0 });
    m_rects.push_back(pixels);
    m_runs.back().end = m_rects.size();
}

// The image the painter's engine draws on, when opaque fills may be written
// into its pixels: a 32-bit format, drawn over at full opacity, without a
// clip of the painter's own; clip is set to the parts of the image the
// painter draws on (the device, within the system clip).
QImage* VRL_PixelRects::directTarget(QRegion* clip) const
{
    QPaintEngine* engine = m_painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver || m_painter.opacity() != 1.0
        || m_painter.hasClipping())
        return nullptr;
    // A widget draws on its window's image within the system clip; without
    // one, where the widget lies is not known here.
    const QRegion system = engine->systemClip();
    if (system.isEmpty() && m_painter.device() != device)
        return nullptr;
    *clip = system.isEmpty() ? QRegion(m_device) : system.intersected(m_device);
    return image;
}

namespace {

// x * a / 255 on each of the four bytes, rounded as the painter's raster
// engine rounds.
inline uint byteMul(uint x, uint a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return uint(t) | uint(t >> 24);
}

// The colour premultiplied as the raster engine fills with it: the pixel a
// fill of it leaves on a transparent one (kept for the last few colours).
uint premultipliedAsFilled(const QColor& color)
{
    thread_local std::vector<std::pair<QRgb, uint>> known;
    const QRgb rgba = color.rgba();
    for (const auto& [key, value] : known)
        if (key == rgba)
            return value;
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(0);
    {
        QPainter painter(&one);
        painter.fillRect(QRect(0, 0, 1, 1), color);
    }
    const uint value = reinterpret_cast<const uint*>(one.constBits())[0];
    if (known.size() >= 8)
        known.erase(known.begin());
    known.emplace_back(rgba, value);
    return value;
}

} // namespace

bool VRL_PixelRects::flushInBands(QImage& image, const QRegion& clip)
{
    // Colours that are not opaque are blended here only on the formats the
    // engine blends them on with source-over of premultiplied pixels.
    const QImage::Format format = image.format();
    const bool blends = format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
    struct Paint
    {
        uint pixel;
        uint inverseAlpha; // 0: covered
    };
    std::vector<Paint> paints;
    paints.reserve(m_runs.size());
    for (const Run& run : m_runs) {
        if (run.color.alpha() == 255) {
            paints.push_back({ 0xff000000u | (run.color.rgba() & 0x00ffffffu), 0 });
            continue;
        }
        if (!blends)
            return false;
        const uint pixel = premultipliedAsFilled(run.color);
        paints.push_back({ pixel, uint(255 - qAlpha(pixel)) });
    }
    std::vector<QRect> parts(clip.begin(), clip.end());
    QRect reach;
    for (const QRect& part : parts)
        reach |= part;
    reach &= QRect(0, 0, image.width(), image.height());
    if (reach.isEmpty())
        return true;

    // Rows in bands that fit the processor's caches, each band drawn with
    // every rectangle that reaches into it in the order they were added:
    // each pixel is still painted over in that order, and the image is
    // walked through once instead of once for every column of a frame.
    // A few rectangles (the pending ones before something drawn otherwise)
    // make one band.
    const int kBand = m_rects.size() < 64 ? reach.height() : 32;
    const int bandCount = (reach.bottom() - reach.top()) / kBand + 1;
    auto bandOf = [&reach, kBand](int y) { return int(unsigned(y - reach.top()) / unsigned(kBand)); };
    // The bands a rectangle reaches into: first and last, none when first > last.
    auto bandsOf = [&reach, &bandOf](const QRect& r) {
        if (r.right() < reach.left() || r.left() > reach.right() || r.bottom() < reach.top()
            || r.top() > reach.bottom() || r.isEmpty())
            return std::pair(1, 0);
        return std::pair(
            bandOf(std::max(r.top(), reach.top())), bandOf(std::min(r.bottom(), reach.bottom())));
    };
    std::vector<int> starts(size_t(bandCount) + 1, 0);
    for (const QRect& rect : m_rects) {
        const auto [first, last] = bandsOf(rect);
        for (int b = first; b <= last; ++b)
            ++starts[size_t(b) + 1];
    }
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    std::vector<int> entries(size_t(starts.back()));
    {
        std::vector<int> next(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < m_rects.size(); ++i) {
            const auto [first, last] = bandsOf(m_rects[i]);
            for (int b = first; b <= last; ++b)
                entries[size_t(next[size_t(b)]++)] = int(i);
        }
    }
    std::vector<int> paintOf(m_rects.size());
    for (size_t i = 0, paint = 0; i < m_rects.size(); ++i) {
        while (i >= m_runs[paint].end)
            ++paint;
        paintOf[i] = int(paint);
    }

    // Edges as whole pixels, both inclusive.
    struct Edges
    {
        int left, top, right, bottom;
    };
    std::vector<Edges> clipEdges;
    for (const QRect& part : parts)
        clipEdges.push_back({ part.left(), part.top(), part.right(), part.bottom() });
    auto* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    for (int b = 0; b < bandCount; ++b) {
        const int bandTop = reach.top() + b * kBand;
        const int bandBottom = std::min(bandTop + kBand - 1, reach.bottom());
        for (int e = starts[size_t(b)]; e < starts[size_t(b) + 1]; ++e) {
            const int i = entries[size_t(e)];
            const QRect& rect = m_rects[size_t(i)];
            const Paint& paint = paints[size_t(paintOf[size_t(i)])];
            for (const Edges& part : clipEdges) {
                const int left = std::max(rect.left(), part.left), right = std::min(rect.right(), part.right);
                const int top = std::max({ rect.top(), part.top, bandTop });
                const int bottom = std::min({ rect.bottom(), part.bottom, bandBottom });
                if (left > right || top > bottom)
                    continue;
                uchar* row = bits + stride * top + qsizetype(left) * 4;
                const int width = right - left + 1;
                if (paint.inverseAlpha != 0) {
                    for (int y = top; y <= bottom; ++y, row += stride) {
                        auto* pixels = reinterpret_cast<uint*>(row);
                        for (int x = 0; x < width; ++x)
                            pixels[x] = paint.pixel + byteMul(pixels[x], paint.inverseAlpha);
                    }
                } else if (width == 1) {
                    // A frame's side, four rows a step.
                    int y = top;
                    for (; y + 3 <= bottom; y += 4, row += 4 * stride) {
                        *reinterpret_cast<uint*>(row) = paint.pixel;
                        *reinterpret_cast<uint*>(row + stride) = paint.pixel;
                        *reinterpret_cast<uint*>(row + 2 * stride) = paint.pixel;
                        *reinterpret_cast<uint*>(row + 3 * stride) = paint.pixel;
                    }
                    for (; y <= bottom; ++y, row += stride)
                        *reinterpret_cast<uint*>(row) = paint.pixel;
                } else {
                    for (int y = top; y <= bottom; ++y, row += stride)
                        std::fill_n(reinterpret_cast<uint*>(row), width, paint.pixel);
                }
            }
        }
    }
    return true;
}

void VRL_PixelRects::flush()
{
    if (m_rects.empty())
        return;
    QRegion clip;
    QImage* image = directTarget(&clip);
    if (image && flushInBands(*image, clip)) {
        m_rects.clear();
        m_runs.clear();
        return;
    }
    bool painting = false;
    size_t begin = 0;
    for (const Run& run : m_runs) {
        const QRect* rects = m_rects.data() + begin;
        const int count = int(run.end - begin);
        begin = run.end;
        if (image && run.color.alpha() == 255) {
            // An opaque colour covers the pixels with itself, as the painter does.
            if (painting) {
                m_painter.restore();
                painting = false;
            }
            const uint pixel = 0xff000000u | (run.color.rgba() & 0x00ffffffu);
            // The painter's engine writes into the same pixels (the image
            // was detached when painting began).
            auto* bits = const_cast<uchar*>(image->constBits());
            const qsizetype stride = image->bytesPerLine();
            for (int i = 0; i < count; ++i)
                for (const QRect& part : clip) {
                    const QRect r = rects[i] & part;
                    if (r.isEmpty())
                        continue;
                    uchar* row = bits + stride * r.top() + qsizetype(r.left()) * 4;
                    for (int y = r.top(); y <= r.bottom(); ++y, row += stride)
                        std::fill_n(reinterpret_cast<uint*>(row), r.width(), pixel);
                }
            continue;
        }
        if (!painting) {
            m_painter.save();
            m_painter.setWorldTransform(m_fromPixels);
            m_painter.setPen(Qt::NoPen);
            painting = true;
        }
        m_painter.setBrush(run.color);
        m_painter.drawRects(rects, count);
    }
    if (painting)
        m_painter.restore();
    m_rects.clear();
    m_runs.clear();
}
