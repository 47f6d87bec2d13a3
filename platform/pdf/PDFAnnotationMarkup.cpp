/*
 * Keeps the marked areas of a text markup as groups of four page-space points in QuadPoints, and
 * its kind in Subtype. Callers see the points relative to the bounds; pagePoints() and
 * writePoints() do the reading and writing, and the latter also fits Rect around the points.
 * Setters read the old bounds first, write, then redraw. Dashed underlines and strike-outs are
 * painted here from the same points.
 */
#include "platform/pdf/PDFAnnotationMarkup.h"

#include "platform/pdf/ActionIO.h"
#include "platform/pdf/MuPDF.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace plat {

using namespace mu;

namespace {
// Indexed by PDFMarkupType, so the order must match the enum; markupType() returns the index found
// here.
const char* const kSubtypes[] = { "Highlight", "StrikeOut", "Underline", "Squiggly" };
// Eight numbers make one area, so this allows 100000 areas.
constexpr int kMaxQuadNumbers = 800000;

QColor defaultColor(int type)
{
    switch (type) {
    case PDFMarkupTypeStrikeOut:
        return QColor(255, 0, 0);
    case PDFMarkupTypeUnderline:
        return QColor(0, 160, 0);
    case PDFMarkupTypeSquiggly:
        return QColor(255, 0, 255);
    default:
        return QColor(255, 255, 0);
    }
}
} // namespace

PDFAnnotationMarkup::PDFAnnotationMarkup(const QRectF& bounds, int type)
    : PDFAnnotation(bounds, QString::fromLatin1(kSubtypes[std::clamp(type, 0, 3)]))
{
    setColor(defaultColor(type));
    // The bounds are the marked area until points are set.
    const QRectF b = bounds.normalized();
    // Page space runs y up, so QRectF's bottom() is the upper edge. Bounds at (10, 20) sized 100
    // by 12 give (10, 32), (110, 32), (10, 20), (110, 20): upper edge first, left before right.
    writePoints({ QPointF(b.left(), b.bottom()), QPointF(b.right(), b.bottom()), QPointF(b.left(), b.top()),
        QPointF(b.right(), b.top()) });
}

int PDFAnnotationMarkup::markupType() const
{
    const QString t = type();
    for (int i = 0; i < 4; ++i)
        if (t == QLatin1String(kSubtypes[i]))
            return i;
    // A subtype outside the table reads as a highlight.
    return PDFMarkupTypeHighlight;
}

void PDFAnnotationMarkup::setMarkupType(int type)
{
    if (!withDictionary([&](pdf_obj* d) {
            // Numbers outside 0 to 3 go to the nearest kind. The colour is not switched to the new
            // kind's default here.
            dputName(d, PDF_NAME(Subtype), QString::fromLatin1(kSubtypes[std::clamp(type, 0, 3)]));
        }))
        return;
    updateAppearance();
}

std::vector<QPointF> PDFAnnotationMarkup::pagePoints() const
{
    std::vector<QPointF> out;
    return withDictionary(
        [&](pdf_obj* d) -> std::vector<QPointF> {
            pdf_obj* q = dget(d, PDF_NAME(QuadPoints));
            // Rounds down to whole areas: 20 numbers are read as 16, which is 8 points or 2 areas.
            const int n = std::min(arrayLength(q), kMaxQuadNumbers) / 8 * 8;
            for (int i = 0; i + 1 < n; i += 2)
                out.emplace_back(realOf(arrayGet(q, i)), realOf(arrayGet(q, i + 1)));
            return out;
        },
        out);
}

void PDFAnnotationMarkup::writePoints(const std::vector<QPointF>& pts)
{
    withDictionary([&](pdf_obj* d) {
        // Points beyond the last full group of four are left out: 7 points write one area. Fewer
        // than 4 remove QuadPoints and leave Rect alone.
        const size_t n = pts.size() / 4 * 4;
        if (n == 0) {
            ddel(d, PDF_NAME(QuadPoints));
            return;
        }
        // The rectangle around every point (points have no size: QRectF's
        // union would skip them).
        double left = pts[0].x(), right = left, bottom = pts[0].y(), top = bottom;
        pdf_obj* arr = run(
            [&](fz_context* cc) { return pdf_dict_put_array(cc, d, PDF_NAME(QuadPoints), int(n * 2)); });
        for (size_t i = 0; i < n; ++i) {
            const QPointF p = pts[i];
            run([&](fz_context* cc) {
                pdf_array_push_real(cc, arr, p.x());
                pdf_array_push_real(cc, arr, p.y());
            });
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            bottom = std::min(bottom, p.y());
            top = std::max(top, p.y());
        }
        const fz_rect r = toFz(QRectF(QPointF(left, bottom), QPointF(right, top)));
        run([&](fz_context* cc) { pdf_dict_put_rect(cc, d, PDF_NAME(Rect), r); });
    });
}

std::vector<QPointF> PDFAnnotationMarkup::quadrilateralPoints() const
{
    const QPointF origin = bounds().topLeft();
    auto pts = pagePoints();
    for (auto& p : pts)
        p -= origin;
    return pts;
}

void PDFAnnotationMarkup::setQuadrilateralPoints(const std::vector<QPointF>& points)
{
    // Read before writePoints() moves Rect, since the given points are relative to the old origin:
    // with bounds at (100, 200), point (5, 12) becomes (105, 212).
    const QRectF before = bounds();
    const QPointF origin = before.topLeft();
    std::vector<QPointF> pts = points;
    for (auto& p : pts)
        p += origin;
    writePoints(pts);
    if (pts.size() < 4) {
        // No areas: the bounds stay as they were.
        PDFAnnotation::setBounds(before);
    }
    updateAppearance();
}

void PDFAnnotationMarkup::setBounds(const QRectF& b)
{
    // The areas are shifted by the move of the corner and keep their size, even when the new
    // bounds have another size.
    const QPointF delta = b.normalized().topLeft() - bounds().topLeft();
    auto pts = pagePoints();
    for (auto& p : pts)
        p += delta;
    writePoints(pts);
    // Comes after writePoints(), which has just fitted Rect to the points; the given bounds are to
    // win.
    PDFAnnotation::setBounds(b);
    updateAppearance();
}

namespace {
// The dash pattern of a border drawn dashed; empty for a solid one.
QList<double> dashesOf(const std::optional<PDFBorder>& border)
{
    if (!border || border->style() != PDFBorder::Dashed)
        return {};
    QList<double> dashes;
    for (double d : border->dashPattern())
        if (d > 0)
            dashes << d;
    // A dashed border without a positive length falls back to 3, because callers take an empty
    // list to mean solid.
    return dashes.isEmpty() ? QList<double> { 3.0 } : dashes;
}
} // namespace

bool PDFAnnotationMarkup::drawsOwnAppearance() const
{
    const int type = markupType();
    return (type == PDFMarkupTypeUnderline || type == PDFMarkupTypeStrikeOut)
        && !dashesOf(border()).isEmpty();
}

void PDFAnnotationMarkup::drawOwnAppearance(QPainter& p, const QSizeF& size)
{
    const QRectF b = bounds();
    const std::vector<QPointF> pts = pagePoints();
    const bool strike = markupType() == PDFMarkupTypeStrikeOut;
    QList<double> dashes = dashesOf(border());
    QColor ink = color();
    // A markup without a valid colour is drawn in its kind's default.
    if (!ink.isValid())
        ink = defaultColor(markupType());
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i + 3 < pts.size(); i += 4) {
        // The area's lower and upper edges (page space, y up), whatever the
        // order of its points.
        double left = pts[i].x(), right = left, low = pts[i].y(), high = low;
        for (size_t k = i; k < i + 4; ++k) {
            left = std::min(left, pts[k].x());
            right = std::max(right, pts[k].x());
            low = std::min(low, pts[k].y());
            high = std::max(high, pts[k].y());
        }
        const double h = high - low;
        // Line width and height follow the area's height. For an area from y 100 to 114 the width
        // is 1, a strike-out lies at 105.25 and an underline at 102; the width does not go below
        // 0.5.
        const double width = std::max(0.5, h / 14);
        const double y = strike ? low + h * 0.375 : low + h / 7;
        // The painter runs y down from the top of the bounds.
        const double py = b.y() + b.height() - y;
        QPen pen(ink, width, Qt::SolidLine, Qt::FlatCap);
        // Qt wants an even number of entries, while a PDF pattern may be odd and simply repeats.
        // Doubling keeps its meaning: 3 becomes 3, 3. After the first area the list is even and
        // stays so.
        if (dashes.size() % 2)
            dashes += dashes;
        QList<qreal> pattern;
        for (double d : dashes)
            pattern << d / width;
        pen.setDashPattern(pattern);
        p.setPen(pen);
        p.drawLine(QPointF(left - b.x(), py), QPointF(right - b.x(), py));
    }
    (void)size;
}

} // namespace plat
