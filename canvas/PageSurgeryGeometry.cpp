/*
 * Stateless arithmetic on rectangles and points, so each result depends on the arguments alone.
 * Page boxes have y upwards: a QRectF's y is the bottom edge here and y + height the top one. A
 * split cut comes from reducing the rotation to quarter turns, moving the point into the upright
 * page and keeping the one coordinate the divider fixes. The resize factor is passed in to the box
 * drag, which works from the box as it was at the start, not from the last step's result.
 */
#include "canvas/PageSurgeryGeometry.h"

#include "canvas/CanvasTypes.h"

#include <algorithm>
#include <cmath>

namespace {

int quarterTurns(int rotation)
{
    // The second remainder brings negative angles into range: -90 becomes 270 and gives 3, 450
    // becomes 90 and gives 1.
    return ((rotation % 360 + 360) % 360) / 90;
}

} // namespace

QPointF VRL_uprightPointInBox(const QPointF& p, const QRectF& box, int rotation)
{
    const double x = p.x() - box.x();
    const double y = p.y() - box.y();
    const double w = box.width();
    const double h = box.height();
    // Turned clockwise for display: a quarter turn puts the box's left edge
    // at the top, half a turn puts it upside down.
    switch (quarterTurns(rotation)) {
    // In a box 200 wide and 100 high, the bottom-left corner (0, 0) goes to (0, 200), the top left
    // of the upright 100 by 200 page.
    case 1:
        return QPointF(y, w - x);
    case 2:
        return QPointF(w - x, h - y);
    case 3:
        return QPointF(h - y, x);
    default:
        return QPointF(x, y);
    }
}

QSizeF VRL_uprightSizeOfBox(const QRectF& box, int rotation)
{
    return quarterTurns(rotation) % 2 ? box.size().transposed() : box.size();
}

std::optional<QPointF> VRL_splitCutForPoint(
    int splitType, const QPointF& splitPoint, const QRectF& mediaBox, int rotation)
{
    const QPointF upright = VRL_uprightPointInBox(splitPoint, mediaBox, rotation);
    switch (splitType) {
    case VRLPageSplitHorizontal:
        return QPointF(VRL_NoCut, upright.y());
    case VRLPageSplitVertical:
        return QPointF(upright.x(), VRL_NoCut);
    default:
        return std::nullopt;
    }
}

VRL_TileSettings VRL_boundedTileSettings(
    qint64 across, qint64 down, double horizontalOverlap, double verticalOverlap)
{
    // Clamped while still signed: a negative count becomes 1 instead of a huge unsigned number.
    const auto count = [](qint64 n) { return quint64(std::clamp<qint64>(n, 1, qint64(VRL_MaxTilesAcross))); };
    const auto overlap = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    VRL_TileSettings tiles;
    tiles.across = count(across);
    tiles.down = count(down);
    while (tiles.across * tiles.down > VRL_MaxTilesPerPage && tiles.down > 1)
        --tiles.down;
    tiles.overlap = QSizeF(overlap(horizontalOverlap), overlap(verticalOverlap));
    return tiles;
}

QList<QRectF> VRL_tileBands(const QRectF& r, double scale, const VRL_TileSettings& tiles)
{
    QList<QRectF> bands;
    const double across = double(std::max<quint64>(tiles.across, 1));
    const double down = double(std::max<quint64>(tiles.down, 1));
    const double vertical = tiles.overlap.height(); // between columns
    const double horizontal = tiles.overlap.width(); // between rows
    // Each band is centred on its seam. With a width of 600, 3 across, scale 2 and an overlap of
    // 9, the first seam is at 200 and its band runs from 191 to 209.
    for (quint64 i = 1; i < tiles.across; ++i)
        bands << QRectF(r.x() + double(i) * r.width() / across - std::max(0.5, scale * vertical / 2), r.y(),
            std::max(1.0, scale * vertical), r.height());
    for (quint64 i = 1; i < tiles.down; ++i)
        bands << QRectF(r.x(), r.y() + double(i) * r.height() / down - std::max(0.5, scale * horizontal / 2),
            r.width(), std::max(1.0, scale * horizontal));
    return bands;
}

double VRL_factorForPageResize(int displayMode, int area)
{
    switch (displayMode) {
    case 0:
    case 2:
        return 2;
    case 1:
    case 3:
        // Compared as whole values, not as bits, so a corner, which combines two edges, gets 1.
        return area == VRLResizeAreaLeft || area == VRLResizeAreaRight ? 2 : 1;
    default:
        return 1;
    }
}

QRectF VRL_resizedBox(const QRectF& start, int area, const QPointF& delta, double f,
    const std::function<QPointF(const QPointF&)>& snap)
{
    double x = start.x(), y = start.y(), w = start.width(), h = start.height();
    const double dx = delta.x() * f;
    const double dy = delta.y() * f;
    if (area & VRLResizeAreaLeft) {
        // The opposite edge is noted before x moves, so the width absorbs both the drag and the
        // snap: from x 10 and width 100, a left edge snapped to 20 leaves width 90.
        const double right = x + w;
        x += dx;
        if (snap)
            x = snap(QPointF(x, y)).x();
        w = right - x;
    }
    if (area & VRLResizeAreaRight) {
        w += dx;
        if (snap)
            w = snap(QPointF(x + w, y)).x() - x;
    }
    if (area & VRLResizeAreaTop) {
        h += dy;
        if (snap)
            h = snap(QPointF(x, y + h)).y() - y;
    }
    if (area & VRLResizeAreaBottom) {
        const double top = y + h;
        y += dy;
        if (snap)
            y = snap(QPointF(x, y)).y();
        h = top - y;
    }
    return QRectF(x, y, std::max(w, 1.0), std::max(h, 1.0));
}

VRL_BoxInsets VRL_insetsOfBox(const QRectF& s, const QRectF& m)
{
    // An inset is negative where the box reaches beyond the media box.
    return { s.x() - m.x(), s.y() - m.y(), (m.x() + m.width()) - (s.x() + s.width()),
        (m.y() + m.height()) - (s.y() + s.height()) };
}

QRectF VRL_boxFromInsets(const VRL_BoxInsets& i, const QRectF& m)
{
    return QRectF(
        m.x() + i.left, m.y() + i.bottom, m.width() - i.left - i.right, m.height() - i.bottom - i.top);
}

double VRL_angleAroundCentre(const QPointF& c, const QPointF& p)
{
    // Centre minus point in y makes the angle clockwise: a point straight below the centre gives
    // 90.
    return double(float(std::atan2(c.y() - p.y(), p.x() - c.x()) * 180.0 / M_PI));
}
