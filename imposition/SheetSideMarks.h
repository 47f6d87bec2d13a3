// What a sheet side draws besides its pages: slot frames, the bleed and trim
// marks of the sheet side and of each slot, registration marks and the colour
// and grey bars. The marks are worked out once as strokes and fills in
// sheet-side coordinates (points, y up), then painted on screen or written as
// PDF content.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QRectF>

#include <vector>

class QPainter;
class VRL_SheetSide;
class VRL_SheetSideSlot;

struct MarkShape
{
    enum Kind { Line, Oval, Rect };
    Kind kind = Line;
    QLineF line; // Line
    QRectF rect; // Oval and Rect
    QColor color;
    double width = 0; // stroke width; 0 the thinnest line
    bool fill = false; // Oval and Rect: filled instead of stroked
    bool dashed = false; // 2 on, 2 off
    QRectF clip; // none when empty
};

namespace SheetSideMarks {

// Corner marks around a rectangle (eight strokes, twelve with centre marks).
void finishingMarks(std::vector<MarkShape>& out, const QRectF& bounds, double gap, double horizontalLength,
    double verticalLength, const QColor& color, double width, bool centerMarks);
// One slot's bleed (trim = false) or trim marks.
void slotMarks(std::vector<MarkShape>& out, const VRL_SheetSideSlot& slot, bool trim);
// The registration marks the template chooses.
void registrationMarks(std::vector<MarkShape>& out, const VRL_SheetSide& side);
void registrationMark(std::vector<MarkShape>& out, const VRL_SheetSide& side, QPointF centre);
void bars(std::vector<MarkShape>& out, const VRL_SheetSide& side);
// One slot's frame, bleed and trim marks, in drawing order.
std::vector<MarkShape> marksForSlot(const VRL_SheetSide& side, const VRL_SheetSideSlot& slot);
// The sheet side's own: registration marks, bars, its bleed and trim marks.
std::vector<MarkShape> marksOfSheetSideItself(const VRL_SheetSide& side);
// Everything in drawing order: slot frames and slot marks, then
// registration marks, bars and the sheet side's own bleed and trim marks.
std::vector<MarkShape> marksForSheetSide(const VRL_SheetSide& side);

void paint(QPainter& painter, const std::vector<MarkShape>& marks);
QByteArray pdfContent(const std::vector<MarkShape>& marks);

} // namespace SheetSideMarks
