/*
 * Measures and draws text against one shared device of 72 dots per inch, so that a layout unit
 * equals a point.
 */
#include "model/PageText.h"

#include "platform/pdf/CanvasText.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

QPaintDevice* VRL_pointsPaintDevice()
{
    static QImage* device = [] {
        auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 / 0.0254 is 2834.6, rounded to 2835 dots per metre, or about 72.009 dots per inch.
        const int dotsPerMeter = qRound(72 / 0.0254);
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

QFontMetricsF VRL_pointMetrics(const QFont& font)
{
    return QFontMetricsF(font, VRL_pointsPaintDevice());
}

void VRL_layOutInPoints(QTextDocument& document)
{
    document.documentLayout()->setPaintDevice(VRL_pointsPaintDevice());
}

void VRL_drawTextLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
    const QPointF& origin, plat::PageCanvas* canvas)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text, font, VRL_pointsPaintDevice());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // Far wider than a real line, so the text does not wrap; a second line would not be drawn.
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    painter.save();
    painter.translate(origin);
    // Page y grows upwards and layout y downwards, hence the flip. With origin y 700 and an ascent
    // of 9, the line's top lands at 709 and its baseline at 700.
    painter.scale(1, -1);
    plat::drawTextLayout(canvas, painter, layout, QPointF(0, -line.ascent()), color);
    painter.restore();
}
