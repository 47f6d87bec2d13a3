#include "canvas/BlendedStrokes.h"

#include "canvas/PixelRects.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

namespace VRL_BlendedStrokes {

namespace {

// A tile of the lit pixels: its rows are also the most blended in one call
// (the painter blends up to 95 spans itself).
constexpr int kTileWidth = 256;
constexpr int kTileHeight = 64;
// Strokes of this many geometries are kept (pages of a few sizes, a zoom or
// two); a geometry keeps this many tiles at most.
constexpr size_t kGeometries = 8;
constexpr size_t kTilesPerGeometry = 8192;

// What decides the pixels the strokes light, apart from where they land in
// whole device pixels: the strokes, the clip, the transform's scale and the
// fraction of a pixel its translation adds.
struct Geometry
{
    std::vector<double> coordinates; // the paths' elements: type, x, y
    std::vector<size_t> elementCounts;
    std::vector<QPen> pens;
    double clip[4] = {};
    double transform[4] = {}; // m11, m22, and the translation's fractions

    bool operator==(const Geometry& other) const
    {
        return coordinates == other.coordinates && elementCounts == other.elementCounts && pens == other.pens
            && std::equal(std::begin(clip), std::end(clip), std::begin(other.clip))
            && std::equal(std::begin(transform), std::end(transform), std::begin(other.transform));
    }
};

// A rectangle of pixels a stroke lights in one colour, as the index of that
// colour's source image.
struct Piece
{
    QRect rect;
    int source = 0;
};

struct Tile
{
    std::vector<std::vector<Piece>> strokes; // per stroke, in order
};

// The lit pixels of one geometry, in its own pixel space: the device's
// pixels less the whole pixels of the transform's translation.
struct Lit
{
    Geometry geometry;
    QTransform toPixels; // user space to this pixel space
    QRect extent; // the pixels that can be lit
    std::unordered_map<qint64, Tile> tiles;
    std::vector<QImage> sources; // a tile of each lit colour
    QHash<QRgb, int> sourceOf;

    int sourceFor(QRgb value)
    {
        auto it = sourceOf.constFind(value);
        if (it != sourceOf.constEnd())
            return *it;
        QImage source(kTileWidth, kTileHeight, QImage::Format_ARGB32_Premultiplied);
        source.fill(value);
        sources.push_back(std::move(source));
        sourceOf.insert(value, int(sources.size() - 1));
        return int(sources.size() - 1);
    }

    // The pixels the strokes light in the tile at (column, row), stroked
    // normally into a transparent mask of the tile as they would be onto the
    // device, with runs of one colour merged into rectangles.
    Tile draw(int column, int row, const std::vector<Stroke>& strokes, const QRectF& clip)
    {
        const QPoint origin(column * kTileWidth, row * kTileHeight);
        Tile tile;
        QImage mask(kTileWidth, kTileHeight, QImage::Format_ARGB32_Premultiplied);
        for (const Stroke& stroke : strokes) {
            mask.fill(Qt::transparent);
            {
                QPainter p(&mask);
                p.setWorldTransform(toPixels * QTransform::fromTranslate(-origin.x(), -origin.y()));
                p.setClipRect(clip, Qt::IntersectClip);
                p.setPen(stroke.pen);
                p.setBrush(Qt::NoBrush);
                p.drawPath(stroke.path);
            }
            tile.strokes.push_back(pieces(mask, origin));
        }
        return tile;
    }

    std::vector<Piece> pieces(const QImage& mask, const QPoint& origin)
    {
        struct Run
        {
            int left, right; // inclusive
            QRgb value;
            int top;
        };
        std::vector<Piece> out;
        std::vector<Run> open, next;
        auto close = [&](const Run& run, int bottom) {
            out.push_back({ QRect(QPoint(run.left, run.top), QPoint(run.right, bottom)).translated(origin),
                sourceFor(run.value) });
        };
        for (int y = 0; y < mask.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            next.clear();
            size_t o = 0;
            for (int x = 0; x < mask.width();) {
                const QRgb value = line[x];
                if (value == 0) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < mask.width() && line[end] == value)
                    ++end;
                // A run that goes on from the row above grows its rectangle.
                Run run { x, end - 1, value, y };
                while (o < open.size() && open[o].left < x)
                    close(open[o++], y - 1);
                if (o < open.size() && open[o].left == x && open[o].right == end - 1
                    && open[o].value == value)
                    run.top = open[o++].top;
                next.push_back(run);
                x = end;
            }
            while (o < open.size())
                close(open[o++], y - 1);
            std::swap(open, next);
        }
        for (const Run& run : open)
            close(run, mask.height() - 1);
        return out;
    }
};

// The lit pixels of the geometries met last, most recent first (painting
// happens on the thread that owns the painter).
std::list<Lit>& litCache()
{
    thread_local std::list<Lit> cache;
    return cache;
}

Lit& litFor(Geometry geometry, const QTransform& toDevice, const QRectF& clip)
{
    std::list<Lit>& cache = litCache();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->geometry == geometry) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    if (cache.size() >= kGeometries)
        cache.pop_back();
    Lit lit;
    lit.geometry = std::move(geometry);
    lit.toPixels = QTransform(
        toDevice.m11(), 0, 0, toDevice.m22(), lit.geometry.transform[2], lit.geometry.transform[3]);
    lit.extent = lit.toPixels.mapRect(clip).toAlignedRect().adjusted(-1, -1, 1, 1);
    cache.push_front(std::move(lit));
    return cache.front();
}

// Whether the path is made of horizontal and vertical lines only: clipped
// to a tile, such a line lights the same pixels of the tile as it does
// drawn whole.
bool axisAligned(const QPainterPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            continue;
        if (!e.isLineTo() || i == 0)
            return false;
        const QPainterPath::Element from = path.elementAt(i - 1);
        if (e.x != from.x && e.y != from.y)
            return false;
    }
    return true;
}

Geometry geometryOf(const std::vector<Stroke>& strokes, const QRectF& clip, const QTransform& toDevice)
{
    Geometry g;
    for (const Stroke& stroke : strokes) {
        const QPainterPath& path = stroke.path;
        g.elementCounts.push_back(size_t(path.elementCount()));
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            g.coordinates.insert(g.coordinates.end(), { double(e.type), e.x, e.y });
        }
        g.pens.push_back(stroke.pen);
    }
    const double clipValues[] = { clip.x(), clip.y(), clip.width(), clip.height() };
    std::copy(std::begin(clipValues), std::end(clipValues), std::begin(g.clip));
    g.transform[0] = toDevice.m11();
    g.transform[1] = toDevice.m22();
    g.transform[2] = toDevice.dx() - std::floor(toDevice.dx());
    g.transform[3] = toDevice.dy() - std::floor(toDevice.dy());
    return g;
}

qint64 tileKey(int column, int row)
{
    return (qint64(row) << 32) | quint32(column);
}

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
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
    // Translations beyond this leave no fraction of a pixel to keep.
    constexpr double kLargest = 1 << 24;
    if (!(std::abs(toDevice.dx()) < kLargest) || !(std::abs(toDevice.dy()) < kLargest))
        return false;
    if (!std::all_of(strokes.begin(), strokes.end(), [](const Stroke& s) { return axisAligned(s.path); }))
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

    // The lit pixels depend on where the strokes land only up to whole
    // pixels: they are kept between paints, in the geometry's own pixel
    // space, tile by tile as tiles come into sight.
    Lit& lit = litFor(geometryOf(strokes, clip, toDevice), toDevice, clip);
    const QPoint shift(int(std::floor(toDevice.dx())), int(std::floor(toDevice.dy())));
    const QRect wanted = area.translated(-shift) & lit.extent;
    if (wanted.isEmpty())
        return true;
    const int firstColumn = floorDiv(wanted.left(), kTileWidth),
              lastColumn = floorDiv(wanted.right(), kTileWidth);
    const int firstRow = floorDiv(wanted.top(), kTileHeight),
              lastRow = floorDiv(wanted.bottom(), kTileHeight);
    if (lit.tiles.size() + size_t(lastColumn - firstColumn + 1) * size_t(lastRow - firstRow + 1)
        > kTilesPerGeometry)
        lit.tiles.clear();
    std::vector<const Tile*> tiles;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            auto it = lit.tiles.find(tileKey(column, row));
            if (it == lit.tiles.end())
                it = lit.tiles.emplace(tileKey(column, row), lit.draw(column, row, strokes, clip)).first;
            tiles.push_back(&it->second);
        }
    // Blended in order, stroke after stroke, under the painter's clip: each
    // lit pixel once per stroke, from a source of its colour.
    painter.save();
    painter.setWorldTransform(*fromPixels);
    for (size_t i = 0; i < strokes.size(); ++i)
        for (const Tile* tile : tiles)
            for (const Piece& piece : tile->strokes[i]) {
                const QRect part = piece.rect.translated(shift) & area;
                if (!part.isEmpty())
                    painter.drawImage(part.topLeft(), lit.sources[size_t(piece.source)],
                        QRect(0, 0, part.width(), part.height()));
            }
    painter.restore();
    return true;
}

} // namespace VRL_BlendedStrokes
