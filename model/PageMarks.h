// Printer's marks of a page: bleed and trim marks, registration marks, colour
// and grey bars. Drawn in page coordinates (y upwards) with the painter's own
// state: line widths and antialiasing are set on the painter, never
// process-wide.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

// The document's printer's-mark and bar settings as one value: the document
// keeps one, and each drawing reads a copy.
struct VRL_PrinterMarkSettings
{
    bool drawsBleedMarks = false;
    bool drawsTrimMarks = false;
    bool drawsRegistrationMarks = false;
    bool drawsColorsBar = false;
    bool drawsGraysBar = false;
    double finishingMarksLineWidth = 0.5;

    // The drawing uses the horizontal gap on all four sides; the vertical
    // gap and the insets are kept for the settings sheet and scripting.
    double bleedMarkHorizontalGap = 0;
    double bleedMarkVerticalGap = 0;
    double bleedMarkHorizontalInset = 0;
    double bleedMarkVerticalInset = 0;
    double bleedMarkHorizontalLength = 15;
    double bleedMarkVerticalLength = 15;
    QColor bleedMarkColor = Qt::black;
    bool drawsCenterBleedMarks = false;

    double trimMarkHorizontalGap = 5;
    double trimMarkVerticalGap = 5;
    double trimMarkHorizontalLength = 15;
    double trimMarkVerticalLength = 15;
    QColor trimMarkColor = Qt::black;
    bool drawsCenterTrimMarks = false;
    double trimMarkHorizontalInset = 0;
    double trimMarkVerticalInset = 0;

    double registrationMarkCrosshairLength = 15;
    double registrationMarkInnerCircleDiameter = 5;
    double registrationMarkOuterCircleDiameter = 10;
    double registrationMarkTrimMarkGap = 5;
    double registrationMarkPageGap = 5;
    bool fillsRegistrationMarksInnerCircle = true;
    QColor registrationMarkColor = Qt::black;
    // Bit set of the twelve positions, in the order of
    // VRL_registrationMarkPositions (bit 0 top left ... bit 11 left top).
    unsigned drawnRegistrationMarks = 0xFFF;

    QList<QColor> colorBarColors;
    QList<QColor> grayBarColors;
    double tintBarSquareSize = 10;
    double tintBarMarkGap = 5;
    double tintBarPageGap = 7.5;

    bool operator==(const VRL_PrinterMarkSettings&) const = default;
};

namespace VRL_PageMarks {

// Eight corner marks continuing the rectangle's edges outwards, each starting
// gap away from the corner; four centre marks when centerMarks is on.
void drawFinishingMarksForBounds(QPainter& painter, const QRectF& bounds, double gap, double horizontalLength,
    double verticalLength, const QColor& color, bool centerMarks, double lineWidth);
void drawBleedMarks(QPainter& painter, const QRectF& bleedBox, const VRL_PrinterMarkSettings& settings);
void drawTrimMarks(QPainter& painter, const QRectF& trimBox, const VRL_PrinterMarkSettings& settings);
void drawRegistrationMarkCenteredOnPoint(
    QPainter& painter, const QPointF& point, const VRL_PrinterMarkSettings& settings);
// The twelve mark centres around the trim box, in drawing (and bit) order.
QList<QPointF> registrationMarkPositions(const QRectF& trimBox, const VRL_PrinterMarkSettings& settings);
// The marks whose bit is set in drawnRegistrationMarks.
void drawRegistrationMarks(QPainter& painter, const QRectF& trimBox, const VRL_PrinterMarkSettings& settings);
// Swatches side by side (at most twelve, clipped to the rectangle).
void drawColorBarInRect(QPainter& painter, const QRectF& rect, const QList<QColor>& colors);
// Swatches stacked upwards, the first at the bottom (at most eleven).
void drawGrayBarInRect(QPainter& painter, const QRectF& rect, const QList<QColor>& colors);
// Where the bars go around the trim box.
QRectF colorBarRect(const QRectF& trimBox, const VRL_PrinterMarkSettings& settings);
QRectF grayBarRect(const QRectF& trimBox, const VRL_PrinterMarkSettings& settings);

} // namespace VRL_PageMarks
