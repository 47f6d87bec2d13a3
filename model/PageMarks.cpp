/*
 * Paints printer's marks and tint bars around a page's boxes. Bleed and trim marks share one
 * routine and differ in the settings passed to it. Registration marks are first laid out as a list
 * of twelve centres, then drawn one by one according to a bit set. The two bar rectangles are
 * computed apart from the painting, and they leave room for the registration marks when those are
 * on. Nothing is kept between calls, and the routines that change the painter's state save and
 * restore it.
 */
#include "model/PageMarks.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace VRL_PageMarks {

namespace {

// Flat caps make a mark end exactly at its end points, so the gap to the page corner stays as set.
// A negative width becomes 0, which Qt draws as a line one pixel wide at any scale.
QPen markPen(const QColor& color, double lineWidth)
{
    QPen pen(color);
    pen.setWidthF(std::max(0.0, lineWidth));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Strokes with the pen the painter already holds, so the caller must set it first.
void segment(QPainter& p, double x1, double y1, double x2, double y2)
{
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    p.strokePath(path, p.pen());
}

} // namespace

// For a rectangle at (0, 0), 100 wide and 200 high, with a gap of 5 and lengths of 15, the top
// left corner gets a horizontal mark from x = -20 to -5 at y = 200 and a vertical one from y = 205
// to 220 at x = 0.
void drawFinishingMarksForBounds(QPainter& p, const QRectF& r, double g, double hl, double vl,
    const QColor& color, bool centerMarks, double lineWidth)
{
    p.save();
    p.setPen(markPen(color, lineWidth));
    p.setBrush(Qt::NoBrush);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    segment(p, x - g - hl, y + h, x - g, y + h);
    segment(p, x, y + h + g, x, y + h + g + vl);
    segment(p, x + w + g, y + h, x + w + g + hl, y + h);
    segment(p, x + w, y + h + g, x + w, y + h + g + vl);
    segment(p, x - g - hl, y, x - g, y);
    segment(p, x, y - g - vl, x, y - g);
    segment(p, x + w + g, y, x + w + g + hl, y);
    segment(p, x + w, y - g - vl, x + w, y - g);
    // Centre marks run parallel to their edge, a gap outside it, and reach two mark lengths to
    // either side of the middle: 60 in all for a length of 15.
    if (centerMarks) {
        const double cx = x + w / 2, cy = y + h / 2;
        segment(p, cx - 2 * hl, y + h + g, cx + 2 * hl, y + h + g);
        segment(p, cx - 2 * hl, y - g, cx + 2 * hl, y - g);
        segment(p, x - g, cy - 2 * vl, x - g, cy + 2 * vl);
        segment(p, x + w + g, cy - 2 * vl, x + w + g, cy + 2 * vl);
    }
    p.restore();
}

void drawBleedMarks(QPainter& p, const QRectF& bleedBox, const VRL_PrinterMarkSettings& s)
{
    drawFinishingMarksForBounds(p, bleedBox, s.bleedMarkHorizontalGap, s.bleedMarkHorizontalLength,
        s.bleedMarkVerticalLength, s.bleedMarkColor, s.drawsCenterBleedMarks, s.finishingMarksLineWidth);
}

void drawTrimMarks(QPainter& p, const QRectF& trimBox, const VRL_PrinterMarkSettings& s)
{
    drawFinishingMarksForBounds(p, trimBox, s.trimMarkHorizontalGap, s.trimMarkHorizontalLength,
        s.trimMarkVerticalLength, s.trimMarkColor, s.drawsCenterTrimMarks, s.finishingMarksLineWidth);
}

void drawRegistrationMarkCenteredOnPoint(QPainter& p, const QPointF& c, const VRL_PrinterMarkSettings& s)
{
    const double cl = s.registrationMarkCrosshairLength;
    const double di = s.registrationMarkInnerCircleDiameter;
    const double dout = s.registrationMarkOuterCircleDiameter;
    const QPen pen = markPen(s.registrationMarkColor, s.finishingMarksLineWidth);
    p.save();
    p.setPen(pen);
    // Smoothing is for the circles; it goes off again before the straight lines of the cross, and
    // restore() brings back the caller's setting.
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF inner(c.x() - di / 2, c.y() - di / 2, di, di);
    if (s.fillsRegistrationMarksInnerCircle) {
        QPainterPath disc;
        disc.addEllipse(inner);
        p.fillPath(disc, s.registrationMarkColor);
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(inner);
    }
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(c.x() - dout / 2, c.y() - dout / 2, dout, dout));
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath cross;
    cross.moveTo(c.x() - cl / 2, c.y());
    cross.lineTo(c.x() + cl / 2, c.y());
    cross.moveTo(c.x(), c.y() - cl / 2);
    cross.lineTo(c.x(), c.y() + cl / 2);
    p.strokePath(cross, pen);
    // The cross has the same colour as the filled disc and would vanish inside it, so its inner
    // part is stroked again in white. This must come after the coloured cross, which would
    // otherwise cover it.
    if (s.fillsRegistrationMarksInnerCircle) {
        QPainterPath white;
        white.moveTo(c.x() - di / 2, c.y());
        white.lineTo(c.x() + di / 2, c.y());
        white.moveTo(c.x(), c.y() - di / 2);
        white.lineTo(c.x(), c.y() + di / 2);
        QPen whitePen = pen;
        whitePen.setColor(Qt::white);
        p.strokePath(white, whitePen);
    }
    p.restore();
}

// The order runs clockwise from the top left and must stay in step with the bits of
// drawnRegistrationMarks.
QList<QPointF> registrationMarkPositions(const QRectF& t, const VRL_PrinterMarkSettings& s)
{
    const double x = t.x(), y = t.y(), w = t.width(), h = t.height();
    const double hi = std::max(0.0, s.trimMarkHorizontalInset);
    const double vi = std::max(0.0, s.trimMarkVerticalInset);
    // Distance from the trim edge to a mark's centre: half the crosshair plus the gap, so the
    // crosshair's near end stays one gap away from the edge. A length of 15 and a gap of 5 give
    // 12.5, which puts the top left mark of a 600 by 800 box at (12.5, 812.5) when the insets are
    // 0.
    const double d = s.registrationMarkCrosshairLength / 2 + s.registrationMarkTrimMarkGap;
    return {
        { x + d + hi, y + h + d + vi }, // top, left
        { x + w / 2, y + h + d + vi }, // top, centre
        { x + w - d - hi, y + h + d + vi }, // top, right
        { x + w + d + hi, y + h - d - vi }, // right, top
        { x + w + d + hi, y + h / 2 }, // right, centre
        { x + w + d + hi, y + d + vi }, // right, bottom
        { x + w - d - hi, y - d - vi }, // bottom, right
        { x + w / 2, y - d - vi }, // bottom, centre
        { x + d + hi, y - d - vi }, // bottom, left
        { x - d - hi, y + d + vi }, // left, bottom
        { x - d - hi, y + h / 2 }, // left, centre
        { x - d - hi, y + h - d - vi }, // left, top
    };
}

void drawRegistrationMarks(QPainter& p, const QRectF& trimBox, const VRL_PrinterMarkSettings& s)
{
    const QList<QPointF> points = registrationMarkPositions(trimBox, s);
    // Bit i selects point i: a value of 5 draws the top left and top right marks. Bits above the
    // twelfth are not looked at.
    for (int i = 0; i < points.size(); ++i)
        if (s.drawnRegistrationMarks & (1u << i))
            drawRegistrationMarkCenteredOnPoint(p, points[i], s);
}

void drawColorBarInRect(QPainter& p, const QRectF& r, const QList<QColor>& colors)
{
    // A swatch is a twelfth of the width however many colours there are, so a short list leaves
    // the rest of the bar unpainted.
    const double w = r.width() / 12;
    const int n = std::min<int>(int(colors.size()), 12);
    for (int k = 0; k < n; ++k)
        p.fillRect(QRectF(r.x() + k * w, r.y(), w, r.height()), colors[k]);
}

void drawGrayBarInRect(QPainter& p, const QRectF& r, const QList<QColor>& colors)
{
    const double h = r.height() / 11;
    const int n = std::min<int>(int(colors.size()), 11);
    for (int k = 0; k < n; ++k)
        p.fillRect(QRectF(r.x(), r.y() + k * h, r.width(), h), colors[k]);
}

// The bar sits above the trim box. With registration marks on, a crosshair of 15 and gaps of 5, it
// starts 5 + 15 + 5 = 25 from the left edge, past the first mark, which ends at 20 when the insets
// are 0.
QRectF colorBarRect(const QRectF& t, const VRL_PrinterMarkSettings& s)
{
    double gap = s.tintBarMarkGap;
    if (s.drawsTrimMarks)
        gap += s.trimMarkHorizontalInset;
    if (s.drawsRegistrationMarks)
        gap += s.registrationMarkCrosshairLength + s.registrationMarkTrimMarkGap;
    const double sq = s.tintBarSquareSize;
    return QRectF(t.left() + gap, t.y() + t.height() + s.tintBarPageGap, 12 * sq, sq);
}

// The bar stands left of the trim box and hangs down from its top edge. With the same gap of 25,
// squares of 10 and a box 800 high, it runs from y = 665 up to 775, below the top mark on that
// side.
QRectF grayBarRect(const QRectF& t, const VRL_PrinterMarkSettings& s)
{
    double gap = s.tintBarMarkGap;
    if (s.drawsTrimMarks)
        gap += s.trimMarkVerticalInset;
    if (s.drawsRegistrationMarks)
        gap += s.registrationMarkCrosshairLength + s.registrationMarkTrimMarkGap;
    const double sq = s.tintBarSquareSize;
    return QRectF(t.left() - sq - s.tintBarPageGap, t.y() + t.height() - gap - 11 * sq, sq, 11 * sq);
}

} // namespace VRL_PageMarks
