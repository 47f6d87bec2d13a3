#include "canvas/PixelRects.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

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

void VRL_PixelRects::flush()
{
    if (m_rects.empty())
        return;
    m_painter.save();
    m_painter.setWorldTransform(m_fromPixels);
    m_painter.setPen(Qt::NoPen);
    size_t begin = 0;
    for (const Run& run : m_runs) {
        m_painter.setBrush(run.color);
        m_painter.drawRects(m_rects.data() + begin, int(run.end - begin));
        begin = run.end;
    }
    m_painter.restore();
    m_rects.clear();
    m_runs.clear();
}
