/*
 * Does the arithmetic behind the canvas: mapping between page and view, snapping, clamping, and
 * placing panels and labels. Apart from the page mapping, which keeps a transform, its inverse and
 * a scale together, these are free functions that hold no state and depend on their arguments.
 * Lookups by display box share one numbering from 0 to 4 and give an empty optional outside it.
 */
#include "canvas/CanvasGeometry.h"

#include "platform/l10n/Strings.h"
#include "platform/pdfview/PDFView.h"

#include <cmath>

VRL_PageSpace::VRL_PageSpace(const QTransform& pageToView)
    : m_toView(pageToView)
{
    // Both directions fall back to identity together, so that mapping a point there and back still
    // returns the same point.
    bool invertible = false;
    m_toPage = pageToView.inverted(&invertible);
    if (!invertible) {
        m_toView = QTransform();
        m_toPage = QTransform();
    }
    // The length of a page unit vector in the view (rotation does not change it).
    const double s = std::hypot(m_toView.m11(), m_toView.m12());
    // pageLength() divides by this, so a zero, infinite or NaN length becomes 1. A quarter turn at
    // zoom 2 has m11 = 0 and m12 = 2, which still gives 2.
    m_scale = s > 0 && std::isfinite(s) ? s : 1.0;
}

VRL_PageSpace VRL_PageSpace::of(const plat::PDFView& view, const plat::PDFPage& page)
{
    return VRL_PageSpace(view.pageToViewTransform(page));
}

namespace {

// The offset is added after rounding and plays no part in choosing the multiple. With size 100, 8
// steps and offset 5, the step is 12.5: a value of 40 is 3.2 steps, rounds to 3, and gives 37.5 +
// 5 = 42.5.
double snap(double value, double size, qulonglong steps, double offset)
{
    if (steps == 0)
        return value;
    const double step = size / double(steps);
    if (!(step != 0) || !std::isfinite(step))
        return value;
    return offset + step * std::round(value / step);
}

} // namespace

QPointF VRL_alignPointToGridSteps(const QPointF& point, const VRL_SnapGrid& grid)
{
    return { snap(point.x(), grid.size.width(), grid.stepsHorizontal, grid.offset.x()),
        snap(point.y(), grid.size.height(), grid.stepsVertical, grid.offset.y()) };
}

QPointF VRL_constrainPointToBox(const QPointF& point, const QRectF& box, const QSizeF& inset)
{
    // An inset larger than half the side puts low above high, a case std::clamp leaves undefined.
    // Here the low test comes first and still gives a definite answer: low 6 and high 4 turn 5
    // into 6, and 7 into 4.
    const auto clamp = [](double v, double low, double high) {
        if (v < low)
            return low;
        if (v > high)
            return high;
        return v;
    };
    // A box with negative width or height is flipped first, so x() and y() are its smaller edges.
    const QRectF r = box.normalized();
    return { clamp(point.x(), r.x() + inset.width(), r.x() + r.width() - inset.width()),
        clamp(point.y(), r.y() + inset.height(), r.y() + r.height() - inset.height()) };
}

double VRL_clampScaleFactor(double proposed, double current)
{
    // NaN would slip through the comparisons below, so the current scale stands in for it, itself
    // clamped. The recursion goes one level deep, since it passes on a value already known not to
    // be NaN.
    if (std::isnan(proposed))
        return std::isnan(current) ? 1.0 : VRL_clampScaleFactor(current, 1.0);
    return std::min(std::max(proposed, VRL_MinScaleFactor), VRL_MaxScaleFactor);
}

std::optional<QString> VRL_displayNameForDisplayBox(int box)
{
    static const char* const names[] = { "Media Box", "Crop Box", "Bleed Box", "Trim Box", "Art Box" };
    if (box < 0 || box > 4)
        return std::nullopt;
    return plat::tr(plat::kDefaultStringsTable, names[box]);
}

std::optional<QString> VRL_associatedKeyValueForOriginalDisplayBox(int box)
{
    // Indexed by box number, so the order must match the names above. Unlike those, the keys are
    // not translated.
    static const char* const keys[] = { "originalMediaBoxBounds", "originalCropBoxBounds",
        "originalBleedBoxBounds", "originalTrimBoxBounds", "originalArtBoxBounds" };
    if (box < 0 || box > 4)
        return std::nullopt;
    return QString::fromLatin1(keys[box]);
}

std::optional<QColor> VRL_colorForDisplayBox(int box)
{
    switch (box) {
    case 0:
        return QColor::fromRgbF(0, 0, 1);
    case 1:
        return QColor::fromRgbF(1, 0.5, 0);
    case 2:
        return QColor::fromRgbF(1, 0, 0);
    case 3:
        return QColor::fromRgbF(0, 1, 0);
    case 4:
        return QColor::fromRgbF(1, 1, 0);
    default:
        return std::nullopt;
    }
}

VRL_CropShiftPanelLayout VRL_layoutCropShiftPanel(
    const QPointF& centre, const QSizeF& labelsSize, const QSizeF& valuesSize, const QSizeF& imageSize)
{
    const double cx = centre.x();
    const double cy = centre.y();
    // Shifts both columns so that the pair is centred although their widths differ. Labels 80 wide
    // and values 40 wide give q = 20: labels run from cx - 64 to cx + 16, values from cx + 24 to
    // cx + 64.
    const double q = (labelsSize.width() - valuesSize.width()) / 2;
    VRL_CropShiftPanelLayout out;
    out.labels = QRectF(
        cx - 4 - labelsSize.width() + q, cy - labelsSize.height(), labelsSize.width(), labelsSize.height());
    out.values = QRectF(cx + 4 + q, cy - valuesSize.height(), valuesSize.width(), valuesSize.height());
    out.panel = out.labels.united(out.values).adjusted(-18, -32, 18, 32);
    out.tools = QRectF(out.panel.right() - imageSize.width() - 5, out.panel.top() + 5, imageSize.width(),
        imageSize.height());
    return out;
}

VRL_FreeRotatePanelLayout VRL_layoutFreeRotatePanel(
    const QPointF& centre, const QSizeF& angleSize, const QSizeF& messageSize, const QSizeF& imageSize)
{
    const double cx = centre.x();
    const double cy = centre.y();
    const double mw = messageSize.width();
    const double mh = messageSize.height();
    const double ah = angleSize.height();
    VRL_FreeRotatePanelLayout out;
    // The height covers both lines and the gap of 4, but the width is the message's alone, so a
    // wider angle text does not widen the panel. With mh = 20 and ah = 30 the block starts at cy -
    // 54, exactly where the angle is placed.
    const QRectF text(cx - mw / 2, cy - (mh + ah + 4), mw, mh + ah + 4);
    out.message = QPointF(cx - mw / 2, cy - mh);
    out.angle = QPointF(cx - angleSize.width() / 2, cy - mh - 4 - ah);
    out.panel = text.adjusted(-20, -10, 20, 10);
    out.tools = QRectF(out.panel.right() - imageSize.width() - 6, out.panel.top() + 6, imageSize.width(),
        imageSize.height());
    return out;
}

QPointF VRL_infoLabelOrigin(const QRectF& rect, const QSizeF& textSize, int edge)
{
    const QRectF r = rect.normalized();
    // The centre is rounded to single precision before the label is placed.
    const double cx = float(r.center().x());
    const double cy = float(r.center().y());
    const double w = textSize.width();
    const double h = textSize.height();
    switch (edge) {
    case 1:
        return { r.left() + 8, cy - h / 2 };
    case 2:
        return { cx - w / 2, r.top() + 8 };
    case 4:
        return { r.right() - w - 8, cy - h / 2 };
    case 8:
        return { cx - w / 2, r.bottom() - h - 8 };
    case 18:
        return { cx - w / 2, cy + 6 };
    // Cases 18 and 24 can show together: their texts are one text height apart. With h = 20 the
    // lower starts at cy + 6 and the upper spans cy - 34 to cy - 14.
    case 24:
        return { cx - w / 2, cy - 2 * h + 6 };
    default:
        return { cx - w / 2, cy - h / 2 };
    }
}
