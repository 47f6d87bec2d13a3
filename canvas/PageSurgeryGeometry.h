// Pure geometry of the page-changing tools, testable without a window: where
// a split divider cuts an upright copy of a rotated page, the bands the tile
// grid draws, the bounds of the tile settings, the box a crop-and-shift drag
// gives a page, and the box-to-insets arithmetic of the display-box popover.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

// A page point as it lies on the page shown upright (the page's rotation,
// clockwise 0, 90, 180 or 270, undone), measured from the bottom-left corner
// of box as shown: y upwards.
QPointF VRL_uprightPointInBox(const QPointF& pagePoint, const QRectF& box, int rotation);
// The size of box as shown upright (width and height exchanged on a quarter turn).
QSizeF VRL_uprightSizeOfBox(const QRectF& box, int rotation);

// A split divider looks vertical on screen for a vertical split, horizontal
// for the other kinds, whatever the page's rotation.
inline constexpr double VRL_NoCut = 3.40282346638528859811704183484516925e+38; // FLT_MAX
// The cut a divider through splitPoint makes on an upright copy of the page,
// measured from the media box's bottom-left corner as shown: (x, VRL_NoCut)
// for a vertical split, (VRL_NoCut, y) for a horizontal one; none for other
// split kinds.
std::optional<QPointF> VRL_splitCutForPoint(
    int splitType, const QPointF& splitPoint, const QRectF& mediaBox, int rotation);

// The tile counts and overlaps the tools accept: 1-100 tiles across and
// down, at most VRL_MaxTilesPerPage tiles per page, overlaps not negative.
inline constexpr quint64 VRL_MaxTilesAcross = 100;
inline constexpr quint64 VRL_MaxTilesPerPage = 32767;
struct VRL_TileSettings
{
    quint64 across = 2;
    quint64 down = 2;
    QSizeF overlap { 0, 0 }; // width: across the seams between rows; height: between columns
    bool operator==(const VRL_TileSettings&) const = default;
};
// The settings brought into those bounds (counts clamped, then the count
// down lowered while the grid has too many tiles; negative or not finite
// overlaps become 0).
VRL_TileSettings VRL_boundedTileSettings(
    qint64 across, qint64 down, double horizontalOverlap, double verticalOverlap);

// The bands the tile grid fills over pageRect (view coordinates, scale view
// pixels per point): one band per inner seam, at least one pixel wide, as
// wide as the overlap on screen otherwise; vertical bands first.
QList<QRectF> VRL_tileBands(const QRectF& pageRect, double scale, const VRL_TileSettings& tiles);

// The factor a crop-and-shift edge drag applies to the pointer's movement:
// 2 when the page is shown centred on its own (single-page and two-up
// display modes) or a left or right strip alone is dragged in a continuous
// mode (the box grows on both sides on screen), else 1.
double VRL_factorForPageResize(int displayMode, int areaBeingDragged);
// The box after dragging the edges in `area` by delta (page points) times
// factor from `start`: left, right, top, bottom in that order; `snap` (may
// be empty) aligns a page point to the grid and is applied to the dragged
// edge only. Sides never shrink below 1 point.
QRectF VRL_resizedBox(const QRectF& start, int area, const QPointF& delta, double factor,
    const std::function<QPointF(const QPointF&)>& snap);

// The angle of point around centre (page space, y up) in degrees clockwise
// from the positive x axis, -180 to 180, in single precision.
double VRL_angleAroundCentre(const QPointF& centre, const QPointF& point);

// The display-box popover's insets: the box as distances from the media
// box's edges, and back.
struct VRL_BoxInsets
{
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    bool operator==(const VRL_BoxInsets&) const = default;
};
VRL_BoxInsets VRL_insetsOfBox(const QRectF& box, const QRectF& mediaBox);
QRectF VRL_boxFromInsets(const VRL_BoxInsets& insets, const QRectF& mediaBox);
