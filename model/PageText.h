// Text on pages is measured and drawn in points, whatever the resolution of
// the device a page is drawn on (a screen image, a printer, a PDF writer), so
// that a page looks the same on screen and in a written file.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QString>

namespace plat {
class PageCanvas;
} // namespace plat
class QPaintDevice;
class QPainter;
class QTextDocument;

// A device of 72 dots per inch for text layout.
QPaintDevice* VRL_pointsPaintDevice();
// Metrics of the font in points.
QFontMetricsF VRL_pointMetrics(const QFont& font);
// Lays the document out in points (its layout's paint device).
void VRL_layOutInPoints(QTextDocument& document);
// Draws one line of text in a y-up page space with its baseline starting at
// origin, in the colour. With a canvas (whose painter painter is), a written
// file gives the text back as typed (plat::drawTextLayout).
void VRL_drawTextLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
    const QPointF& origin, plat::PageCanvas* canvas = nullptr);
