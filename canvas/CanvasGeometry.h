// Pure geometry of the canvas, testable without a window: the conversion
// between view points (viewport pixels, origin top left, y down) and page
// points (the page's user space for the displayed box, y up), grid snapping,
// clamping points into a page box, the zoom limits, and the names, keys and
// colours of the display boxes.
#pragma once

#include "model/DocumentSettings.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <optional>

namespace plat {
class PDFPage;
class PDFView;
} // namespace plat

// View <-> page conversion for one page as the view shows it now. Sizes the
// canvas gives in screen points (handles, strips, grab circles, panels) become
// page lengths through pageLength(), so they keep their screen size at every
// zoom.
class VRL_PageSpace
{
public:
    VRL_PageSpace() = default; // identity: one view point per page point, no flip
    explicit VRL_PageSpace(const QTransform& pageToView);
    // The page as the view lays it out; identity when the page is not laid out.
    static VRL_PageSpace of(const plat::PDFView& view, const plat::PDFPage& page);

    QPointF toPage(const QPointF& viewPoint) const { return m_toPage.map(viewPoint); }
    QPointF toView(const QPointF& pagePoint) const { return m_toView.map(pagePoint); }
    QRectF rectToPage(const QRectF& viewRect) const { return m_toPage.mapRect(viewRect); }
    QRectF rectToView(const QRectF& pageRect) const { return m_toView.mapRect(pageRect); }
    const QTransform& pageToView() const { return m_toView; }
    // View pixels per page point.
    double scale() const { return m_scale; }
    // A length given in screen points, as a page length.
    double pageLength(double screenPoints) const { return screenPoints / m_scale; }

private:
    QTransform m_toView;
    QTransform m_toPage;
    double m_scale = 1.0;
};

// The document's grid as snapping reads it.
struct VRL_SnapGrid
{
    QSizeF size;
    qulonglong stepsHorizontal = 0;
    qulonglong stepsVertical = 0;
    QPointF offset;

    static VRL_SnapGrid from(const VRL_GridSettings& settings)
    {
        return { settings.size, settings.stepsHorizontal, settings.stepsVertical, settings.offset };
    }
};

// Snaps a page point to the grid steps: per axis the multiple of the step
// (size / steps) nearest to the coordinate, halves away from zero, plus the
// offset. An axis whose step is zero or not finite (no steps, zero size) is
// left as it is.
QPointF VRL_alignPointToGridSteps(const QPointF& point, const VRL_SnapGrid& grid);

// Clamps a page point into box less inset on each side.
QPointF VRL_constrainPointToBox(const QPointF& point, const QRectF& box, const QSizeF& inset);

// The zoom limits of the canvas and the scale it uses for a proposed one.
inline constexpr double VRL_MinScaleFactor = 0.1;
inline constexpr double VRL_MaxScaleFactor = 20.0;
double VRL_clampScaleFactor(double proposed, double current);

// The localised name of a display box (0 media ... 4 art), none for others.
std::optional<QString> VRL_displayNameForDisplayBox(int box);
// The key under which a crop-and-shift drag keeps the box as it was at its
// start ("originalMediaBoxBounds" ...), none for others.
std::optional<QString> VRL_associatedKeyValueForOriginalDisplayBox(int box);
// The colour a display box is drawn in: media blue, crop orange, bleed red,
// trim green, art yellow; none for others.
std::optional<QColor> VRL_colorForDisplayBox(int box);

// ---- tool panels and information labels, laid out in view points (y down)
// around a centre; text sizes are measured by the caller.

// The crop-and-shift panel: labels right of centre-minus-4, values left of
// centre-plus-4, both ending at the centre line; the panel grown by 18 left
// and right and 32 above and below; the tools image 5 in from its top right.
struct VRL_CropShiftPanelLayout
{
    QRectF labels;
    QRectF values;
    QRectF panel;
    QRectF tools;
};
VRL_CropShiftPanelLayout VRL_layoutCropShiftPanel(
    const QPointF& centre, const QSizeF& labelsSize, const QSizeF& valuesSize, const QSizeF& imageSize);

// The free-rotation panel: the message ends at the centre line, the angle
// above it; the panel grown by 20 left and right and 10 above and below; the
// tools image 6 in from its top right.
struct VRL_FreeRotatePanelLayout
{
    QPointF message; // top left
    QPointF angle; // top left
    QRectF panel;
    QRectF tools;
};
VRL_FreeRotatePanelLayout VRL_layoutFreeRotatePanel(
    const QPointF& centre, const QSizeF& angleSize, const QSizeF& messageSize, const QSizeF& imageSize);

// Top left of an information label of textSize placed in rect at an edge: 1
// left, 2 top, 4 right, 8 bottom (8 in from that edge), 18 just below the
// centre, 24 just above it, anything else centred.
QPointF VRL_infoLabelOrigin(const QRectF& rect, const QSizeF& textSize, int edge);
// The dark rounded background of a label whose text lies at textRect.
inline QRectF VRL_infoLabelBackground(const QRectF& textRect)
{
    return textRect.adjusted(-8, -7, 8, 7);
}
