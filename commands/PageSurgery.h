// The geometry of splitting, tiling and merging pages, and the rule by which
// annotations that may lead to a page of the document leave the new pages.
// Plain functions of rectangles and annotations: no document, no thread.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cfloat>
#include <optional>
#include <vector>

namespace plat {
class PDFAnnotation;
class PDFPage;
} // namespace plat

namespace VRL_PageSurgery {

// The coordinate of a split point that cuts nothing along its axis.
inline constexpr double kNoCut = FLT_MAX;
bool isNoCut(double value);

// The media boxes of the two halves of a page whose (upright) media box is
// media, cut at point (measured from the media box's origin): a vertical
// cut at x gives the left part, then the right one; a horizontal cut at y
// the upper part, then the lower one. None when the point cuts nothing (both
// coordinates the no-cut value, or both cuts), or when the cut does not lie
// strictly inside the box.
struct SplitBoxes
{
    QRectF first;
    QRectF second;
};
std::optional<SplitBoxes> splitBoxes(const QRectF& media, const QPointF& point);

// The bounds of the tile counts: 1-100 across and down, at most 32,767
// tiles per page (tile numbers are signed 16-bit).
inline constexpr quint64 kMaxTilesAcross = 100;
inline constexpr quint64 kMaxTilesPerPage = 32767;
// Why a grid cannot be used, in the user's words; empty when it can.
QString tileGridProblem(quint64 across, quint64 down, const QSizeF& overlap);

// One tile: its media and crop box (outer) and its trim box (inner, the
// outer box without the overlap bands it shares with its neighbours).
struct TileBoxes
{
    QRectF outer;
    QRectF inner;
};
// The tiles of a page whose media box is media, in the order they take in
// the document: top row first, left to right. overlap.width() is added
// across every horizontal seam (between rows), overlap.height() across
// every vertical seam (between columns). Empty for a grid that
// tileGridProblem() refuses.
std::vector<TileBoxes> tileBoxes(const QRectF& media, const QSizeF& overlap, quint64 across, quint64 down);

// Where each of the pages (their box sizes, in order) lies on the merged
// page, and the merged page's size: stacked from top to bottom, centred
// across (vertical), or side by side from left to right, centred up and
// down.
struct MergeLayout
{
    QSizeF size;
    QList<QRectF> rects;
};
MergeLayout mergeLayout(const QList<QSizeF>& boxSizes, bool vertical);

// Whether an annotation may lead to a page of the document: a link that
// goes nowhere outside the document (web and file links do not count), an
// annotation whose mouse-up action is a go-to, or a push button without an
// action. Check boxes and radio buttons are form fields and never count.
bool annotationPotentiallyHasInternalLink(const plat::PDFAnnotation& annotation);
// Removes those annotations from the page (no undo: the page is new).
void removeInternalLinksFromPage(plat::PDFPage& page);

} // namespace VRL_PageSurgery
