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

void VRL_PixelRects::flush()
{
    if (m_rects.empty())
        return;
    QRegion clip;
    QImage* image = directTarget(&clip);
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
