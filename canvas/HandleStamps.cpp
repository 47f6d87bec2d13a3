#include "canvas/HandleStamps.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace VRL_HandleStamps {

namespace {

// Circles wider than this (device pixels) are drawn, not stamped.
constexpr double kLargestStamp = 128;

// A transform that keeps circles round and axis-aligned squares square:
// scaling (mirrored or not) and quarter turns, the same amount both ways.
bool keepsCirclesRound(const QTransform& t)
{
    if (t.type() > QTransform::TxRotate)
        return false;
    const double scale
        = std::max({ std::abs(t.m11()), std::abs(t.m12()), std::abs(t.m21()), std::abs(t.m22()) });
    const double tiny = 1e-9 * scale;
    auto same = [tiny](double a, double b) { return std::abs(std::abs(a) - std::abs(b)) <= tiny; };
    if (std::abs(t.m12()) <= tiny && std::abs(t.m21()) <= tiny)
        return same(t.m11(), t.m22());
    if (std::abs(t.m11()) <= tiny && std::abs(t.m22()) <= tiny)
        return same(t.m12(), t.m21());
    return false;
}

using Key = std::tuple<qint64, QRgb, int, QRgb, qint64>;

// The image of one circle of the diameter (device pixels), its side the
// diameter rounded up plus a pixel on each side for the antialiased edge.
const QImage& stampFor(double diameter, const QPen& pen, const QBrush& brush, double pixelRatio)
{
    // Per thread: painting happens on the thread that owns the painter.
    thread_local std::map<Key, QImage> cache;
    const Key key { std::llround(diameter * 64), pen.color().rgba(), int(brush.style()), brush.color().rgba(),
        std::llround(pixelRatio * 64) };
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    if (cache.size() >= 64)
        cache.clear();
    const int side = int(std::ceil(diameter)) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(pen);
        p.setBrush(brush);
        const double inset = (side - diameter) / 2;
        p.drawEllipse(
            QRectF(inset / pixelRatio, inset / pixelRatio, diameter / pixelRatio, diameter / pixelRatio));
    }
    return cache.emplace(key, std::move(image)).first->second;
}

} // namespace

bool stamps(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && keepsCirclesRound(painter.deviceTransform());
}

void drawCircles(QPainter& painter, const std::vector<QRectF>& squares, const QPen& pen, const QBrush& brush)
{
    painter.setPen(pen);
    painter.setBrush(brush);
    auto drawEach = [&painter](const std::vector<QRectF>& list) {
        for (const QRectF& square : list)
            painter.drawEllipse(square);
    };
    if (squares.empty() || !stamps(painter) || !pen.isCosmetic()) {
        drawEach(squares);
        return;
    }
    // Device pixels: the painter's device transform, times the device's
    // pixel ratio where that transform does not hold it.
    const QTransform toDevice = painter.deviceTransform();
    painter.save();
    painter.resetTransform();
    const QTransform base = painter.deviceTransform();
    painter.restore();
    const double pixelRatio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (base.type() > QTransform::TxScale || !(base.m11() > 0) || base.m22() != base.m11()) {
        drawEach(squares);
        return;
    }
    const double extra = base.m11() >= pixelRatio ? 1.0 : pixelRatio / base.m11();
    const QTransform toPixels = toDevice * QTransform::fromScale(extra, extra);
    const QTransform logicalToPixels = base * QTransform::fromScale(extra, extra);
    const double diameter = std::abs(toPixels.mapRect(squares.front()).width());
    if (!(diameter > 0) || diameter > kLargestStamp) {
        drawEach(squares);
        return;
    }
    const QImage& stamp = stampFor(diameter, pen, brush, logicalToPixels.m11());
    const QTransform fromPixels = logicalToPixels.inverted();
    const double half = stamp.width() / 2.0;
    std::vector<QRectF> others;
    painter.save();
    painter.resetTransform();
    for (const QRectF& square : squares) {
        const QRectF pixels = toPixels.mapRect(square);
        if (std::abs(pixels.width() - diameter) > 1e-6 || std::abs(pixels.height() - diameter) > 1e-6) {
            others.push_back(square);
            continue;
        }
        const QPointF at(std::round(pixels.center().x() - half), std::round(pixels.center().y() - half));
        painter.drawImage(fromPixels.map(at), stamp);
    }
    painter.restore();
    // Squares of another size than the first are drawn.
    drawEach(others);
}

} // namespace VRL_HandleStamps
