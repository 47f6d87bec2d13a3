// The text a sheet side draws over its slots: the page-sequence number shown
// over each slot's page while a template is edited (turned and scaled with
// the page) and each slot's slug line (title, page and page count, in
// Helvetica below the page's corner). Worked out once in sheet-side
// coordinates (points, y up), then painted on screen or written as PDF text.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;
namespace plat {
class PageCanvas;
class UnicodeTextFonts;
} // namespace plat
class VRL_SheetSide;
class VRL_SheetSideSlot;

struct SheetSideTextRun
{
    QString text;
    double size = 0; // points
    QColor color;
    // Text space (y up, baseline start at the origin) to the sheet side's.
    QTransform matrix;
    QRectF clip; // none when empty
};

namespace SheetSideText {

// Font metrics of Helvetica per point of size: the same numbers place the
// text on screen and in a written file.
double width(const QString& text, double size);
constexpr double ascent = 0.77;
constexpr double descent = 0.23;

// The page-sequence numbers (when the imposed document draws them) and the
// slug lines (when the template asks for them), slot by slot.
std::vector<SheetSideTextRun> textsForSheetSide(const VRL_SheetSide& side);
// The same for one slot: its page-sequence number (drawn with its page) and
// its slug line (drawn after its marks), each appended when there is one.
void pageNumberForSlot(
    std::vector<SheetSideTextRun>& out, const VRL_SheetSide& side, const VRL_SheetSideSlot& slot);
void slugLineForSlot(
    std::vector<SheetSideTextRun>& out, const VRL_SheetSide& side, const VRL_SheetSideSlot& slot);

// painter is canvas's when there is one: a file written through it gives
// the texts back as typed (plat::drawTextLayout).
void paint(QPainter& painter, const std::vector<SheetSideTextRun>& runs, plat::PageCanvas* canvas = nullptr);
// PDF content showing the runs in the font resource /VHelv (Helvetica,
// WinAnsi); a translucent run fills through the graphics state /VTr (the
// writer gives it the page-number alpha, 0.66). Characters WinAnsi has
// (Latin-1 and the quotes, dashes, euro and the like it adds) are shown in
// /VHelv, others in the fonts of this machine that have them, encoded in
// fonts (which the writer then embeds); without fonts, or when the machine
// has no font to embed, they are shown as "?".
constexpr double pageNumberAlpha = 0.66;
QByteArray pdfContent(const std::vector<SheetSideTextRun>& runs, plat::UnicodeTextFonts* fonts = nullptr);
// The WinAnsi byte of a character, "?" when WinAnsi has none.
char winAnsiByte(char16_t u);

} // namespace SheetSideText
