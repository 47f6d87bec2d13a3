/*
 * Works out where a page's label goes and paints it over a backdrop. drawPageLabel takes the
 * rectangle from boundsForPageLabel, which measures the text with textSize. Measuring and painting
 * both get their font from the same function, so the backdrop fits the text.
 */
#include "model/PageLabelDrawing.h"

#include "model/PageText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace VRL_PageLabel {

QFont font(const VRL_PageLabelSettings& s)
{
    // A negative size falls back to 12 too, since a point size must be above zero.
    const double size = s.fontSize > 0 ? s.fontSize : 12.0;
    QFont f;
    if (!s.fontName.isEmpty() && QFontDatabase::families().contains(s.fontName, Qt::CaseInsensitive))
        f = QFont(s.fontName);
    else
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(size);
    return f;
}

QSizeF textSize(const QString& label, const VRL_PageLabelSettings& s)
{
    if (label.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics = VRL_pointMetrics(font(s));
    return QSizeF(metrics.horizontalAdvance(label), metrics.height());
}

QRectF boundsForPageLabel(const QString& label, const VRL_PageLabelSettings& s, qint64 listIndex,
    const QRectF& mediaBox, const QRectF& displayBox)
{
    const QSizeF size = textSize(label, s);
    if (size.isNull() || size.isEmpty())
        return QRectF();
    // Indexes count from 0, so index 0 is the first page and takes the odd justification, index 1
    // the even one.
    const bool secondOfPair = listIndex < 0 || listIndex % 2 == 1;
    const unsigned justification = secondOfPair ? s.evenPagesJustification : s.oddPagesJustification;
    const QRectF d = displayBox;
    const QRectF i = mediaBox.intersected(d);
    double x = 0, y = 0;
    // With both boxes starting at 0 and 600 wide, a label 40 wide and a margin of 10 give x = 10
    // on the left, 550 on the right and 280 centred, where the margin plays no part.
    switch (justification) {
    case 0:
        x = i.x() + s.horizontalMargin;
        break;
    case 1:
        x = i.x() + d.width() - size.width() - s.horizontalMargin;
        break;
    case 2:
        x = i.x() + (d.width() - size.width()) / 2;
        break;
    default:
        x = 0;
        break;
    }
    // y grows upwards: at the top of a box 800 high, a margin of 20 and a text height of 14 give
    // 800 - 20 - 14 = 766.
    switch (s.mode) {
    case 2:
        y = i.y() + s.verticalMargin;
        break;
    case 1:
        y = d.y() + d.height() - s.verticalMargin - size.height();
        break;
    default:
        y = 0;
        break;
    }
    return QRectF(x, y, size.width(), size.height());
}

void drawPageLabel(QPainter& p, const QString& label, const VRL_PageLabelSettings& s, qint64 listIndex,
    const QRectF& mediaBox, const QRectF& displayBox, plat::PageCanvas* canvas)
{
    if (s.mode == 0 || label.isEmpty())
        return;
    const QRectF r = boundsForPageLabel(label, s, listIndex, mediaBox, displayBox);
    if (r.isEmpty())
        return;
    p.save();
    QColor backdrop(Qt::white);
    backdrop.setAlphaF(float(std::clamp(s.opacity, 0.0, 1.0)));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (backdrop.alpha() > 0)
        p.fillRect(r.adjusted(-1, -1, 1, 1), backdrop);
    const QFont f = font(s);
    // r.y() is the lower edge, so the baseline is raised by the descent to keep letter tails
    // inside the rectangle.
    VRL_drawTextLine(p, label, f, Qt::black, QPointF(r.x(), r.y() + VRL_pointMetrics(f).descent()), canvas);
    p.restore();
}

} // namespace VRL_PageLabel
