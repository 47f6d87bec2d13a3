/*
 * Builds the page number and slug line of a slot as text runs, then shows the runs with a painter
 * or as PDF content. A run holds its text, size, colour, clip and a matrix that puts the start of
 * the baseline in sheet-side coordinates with y up. Runs are added through addRun(), which drops
 * unusable ones, so both outputs work from the same filtered list. Placement relies on the
 * built-in width table, not on fonts of the machine.
 */
#include "imposition/SheetSideText.h"

#include "imposition/ImposedDocument.h"
#include "imposition/ImposedWriter.h"
#include "imposition/ImpositionTemplate.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/CanvasText.h"
#include "platform/pdf/UnicodeTextFonts.h"

#include <QFont>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace SheetSideText {

namespace {

constexpr double pageNumberSize = 256;
constexpr double slugLineSize = 18;

bool finiteTransform(const QTransform& t)
{
    for (double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() }) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Widths of Helvetica's printable Latin-1 characters (1/1000 of the size);
// others measure as the average letter.
double glyphWidth(char16_t c)
{
    static const short ascii[95]
        = { 278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
              556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
              611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
              667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
              222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584 };
    if (c >= 32 && c < 127)
        return ascii[c - 32];
    return 556;
}

// Drops runs that would show nothing or spoil the output: empty text, a size of zero or less, or
// numbers that aren't finite. Callers can thus pass on a scale of zero without testing it.
void addRun(std::vector<SheetSideTextRun>& out, SheetSideTextRun run)
{
    if (run.text.isEmpty() || !finiteTransform(run.matrix) || !std::isfinite(run.size) || run.size <= 0)
        return;
    out.push_back(std::move(run));
}

} // namespace

// Returns '?' for characters WinAnsi lacks as well as for a real question mark, so a caller that
// needs the difference must also look at the character itself.
char winAnsiByte(char16_t u)
{
    // The characters WinAnsi keeps at 0x80 to 0x9F, where Latin-1 has none.
    static const char16_t high[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    // The place in the table gives the byte: the euro sign is entry 0 and becomes 0x80. Zero
    // entries are unused codes and must not match.
    for (int i = 0; i < 32; ++i)
        if (high[i] && high[i] == u)
            return char(0x80 + i);
    return '?';
}

// Adds up UTF-16 units without kerning: "12" at size 256 is (556 + 556) * 256 / 1000, about 284.7.
// A character stored as a surrogate pair counts twice.
double width(const QString& text, double size)
{
    double w = 0;
    for (QChar c : text)
        w += glyphWidth(c.unicode());
    return w * size / 1000;
}

void pageNumberForSlot(
    std::vector<SheetSideTextRun>& out, const VRL_SheetSide& side, const VRL_SheetSideSlot& slot)
{
    const VRL_ImposedPDFDocument* document = side.document();
    if (!document || !document->impositionTemplate() || !document->drawsPageIndex())
        return;
    const ImpositionSourcePage* page = slot.pageBoxes();
    if (!page)
        return;
    const VRL_ImpositionTemplate& t = *document->impositionTemplate();
    const QPointF scale = slot.contentScaleForBox(t.requestedSourceDisplayBox());
    // Centred on the page's display box, turned and scaled with the page.
    const QList<qint64>& sequence = side.isBackSide() ? t.pageSequenceBackSide() : t.pageSequenceFrontSide();
    const qint64 at = side.indexOfSlot(&slot);
    // A slot beyond the end of the sequence shows 0: with four entries, the slot at position 4
    // gets "0".
    const qint64 n = at >= 0 && at < sequence.size() ? sequence[at] : 0;
    SheetSideTextRun run;
    run.text = QString::number(n);
    run.size = pageNumberSize;
    run.color = QColor::fromRgbF(0, 0, 1, float(pageNumberAlpha));
    const QTransform place = ImposedWriter::pageTransformForSlot(slot);
    const QPointF centre = place.map(page->boundsForBox(document->displayBox()).center());
    // Negating both axes is a half turn, so the number of a flipped slot stands upside down like
    // its page.
    const double sx = slot.flipped ? -scale.x() : scale.x(), sy = slot.flipped ? -scale.y() : scale.y();
    const double h = (ascent + descent) * run.size;
    // First centres the text box on the origin, with the baseline one descent above its lower
    // edge, then scales, turns and moves it to the page's centre. Swapping the factors would scale
    // that centre too.
    run.matrix = QTransform::fromTranslate(-width(run.text, run.size) / 2, -h / 2 + descent * run.size)
        * QTransform(sx, 0, 0, sy, centre.x(), centre.y());
    run.clip = slot.bounds;
    addRun(out, std::move(run));
}

void slugLineForSlot(
    std::vector<SheetSideTextRun>& out, const VRL_SheetSide& side, const VRL_SheetSideSlot& slot)
{
    const VRL_ImposedPDFDocument* document = side.document();
    if (!document || !document->impositionTemplate() || !document->impositionTemplate()->drawSlugLine())
        return;
    const VRL_ImpositionTemplate& t = *document->impositionTemplate();
    const auto source = document->sourceDocument();
    const ImpositionSourcePage* page = slot.pageBoxes();
    const qint64 box = t.requestedSourceDisplayBox();
    const QPointF scale = slot.contentScaleForBox(box);
    const QPointF offset = slot.drawingOffsetForBox(box);
    const QRectF b = slot.bounds;
    // Slots without a source page still get a slug line, with the fallback title and "Page 0 of
    // 0". Source pages count from 1, so index 2 of 8 reads "Page 3 of 8".
    const bool fromSource = slot.page.kind == SlotPage::Source && source;
    const QString title
        = fromSource && !source->title.isEmpty() ? source->title : plat::tr("Imposition", "Template");
    SheetSideTextRun run;
    run.text = plat::tr("Imposition", "%1 - Page %2 of %3")
                   .arg(title)
                   .arg(fromSource ? slot.page.index + 1 : 0)
                   .arg(fromSource ? source->pageCount() : 0);
    // The text shrinks with the page: at a vertical scale of 0.5 it is 9 points. A scale of zero
    // or less makes addRun() drop the line.
    run.size = slugLineSize * scale.y();
    run.color = Qt::black;
    QPointF corner;
    if (t.basesMarksOnSlotBounds()) {
        corner = b.topLeft(); // y up: the lower-left corner
    } else {
        corner = QPointF(b.x() + offset.x(), b.y() + offset.y());
        // Moves the corner from the shown box to the bleed box, which derived marks go by, with
        // the difference scaled like the page.
        if (t.derivesMarksFromSourcePages() && page) {
            const QRectF bleed = page->boundsForBox(2), shown = page->boundsForBox(document->displayBox());
            corner += QPointF((bleed.x() - shown.x()) * scale.x(), (bleed.y() - shown.y()) * scale.y());
        }
        corner += QPointF(t.slugLineHorizontalOffset(), t.slugLineVerticalOffset());
    }
    // Sits 8 points in from the corner both ways; the descent is added so that the letters' tails,
    // not the baseline, keep that distance.
    run.matrix = QTransform::fromTranslate(corner.x() + 8, corner.y() + 8 + descent * run.size);
    addRun(out, std::move(run));
}

std::vector<SheetSideTextRun> textsForSheetSide(const VRL_SheetSide& side)
{
    std::vector<SheetSideTextRun> out;
    for (const auto& slot : side.sheetSlots()) {
        pageNumberForSlot(out, side, *slot);
        slugLineForSlot(out, side, *slot);
    }
    return out;
}

void paint(QPainter& painter, const std::vector<SheetSideTextRun>& runs, plat::PageCanvas* canvas)
{
    for (const SheetSideTextRun& run : runs) {
        painter.save();
        // Set before the run's matrix because the clip is in sheet-side coordinates; afterwards it
        // would be scaled and turned with the text.
        if (!run.clip.isEmpty())
            painter.setClipRect(run.clip, Qt::IntersectClip);
        painter.setTransform(run.matrix, true);
        // Laid out at 100 points and scaled, so the size is in points on any device.
        QFont font(QStringLiteral("Helvetica"));
        font.setPixelSize(100);
        const double k = run.size / 100;
        // The sheet's y axis points up but Qt lays text out downwards, so the y scale is negative
        // to keep the letters upright. Size 18 gives k = 0.18.
        painter.scale(k, -k);
        // The baseline at the origin, as QPainter::drawText puts it.
        QTextLayout layout(run.text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            // Wide enough that the text never wraps, since just one line is created.
            line.setLineWidth(1e7);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        if (line.isValid())
            plat::drawTextLayout(canvas, painter, layout, QPointF(0, -line.ascent()), run.color);
        painter.restore();
    }
}

// Writes one BT/ET block per run. The page's resources must define /VHelv, and /VTr and the fonts
// from encode() where they are used. Without fonts, characters outside WinAnsi become '?' and the
// text keeps its stored order.
QByteArray pdfContent(const std::vector<SheetSideTextRun>& runs, plat::UnicodeTextFonts* fonts)
{
    auto n = [](double v) { return QByteArray::number(std::isfinite(v) ? v : 0.0, 'f', 4); };
    QByteArray c;
    for (const SheetSideTextRun& run : runs) {
        const QColor rgb = run.color.toRgb();
        c += "q\n";
        if (!run.clip.isEmpty())
            c += n(run.clip.x()) + ' ' + n(run.clip.y()) + ' ' + n(run.clip.width()) + ' '
                + n(run.clip.height()) + " re W n\n";
        if (rgb.alphaF() < 1)
            c += "/VTr gs\n";
        const QTransform& m = run.matrix;
        c += n(m.m11()) + ' ' + n(m.m12()) + ' ' + n(m.m21()) + ' ' + n(m.m22()) + ' ' + n(m.dx()) + ' '
            + n(m.dy()) + " cm\n";
        const QByteArray size = n(run.size);
        c += n(rgb.redF()) + ' ' + n(rgb.greenF()) + ' ' + n(rgb.blueF()) + " rg\nBT /VHelv " + size
            + " Tf 0 0 Td (";
        // WinAnsi stretches in /VHelv; each stretch of other characters in
        // the fonts that have them, then back to /VHelv. Runs of
        // right-to-left text are shown whole in those fonts, shaped and in
        // the order the bidirectional algorithm puts them on screen.
        auto showInFonts = [&](const QString& stretch, bool rightToLeft) {
            // Called with a "(" string open and must leave one open, as the code after it keeps
            // adding bytes. Reached only when there are fonts.
            const auto shown = fonts->encode(stretch, rightToLeft);
            if (shown.empty()) {
                // Counts whole characters, so a surrogate pair gives one '?', not two.
                c += QByteArray(stretch.toUcs4().size(), '?');
                return;
            }
            c += ") Tj";
            for (const auto& s : shown)
                c += " /" + s.font + ' ' + size + " Tf <" + s.codes.toHex().toUpper() + "> Tj";
            c += " /VHelv " + size + " Tf (";
        };
        const auto runs = fonts ? plat::UnicodeTextFonts::visualRuns(run.text)
                                : std::vector<plat::UnicodeTextFonts::DirectionalRun> { { run.text, false } };
        for (const auto& [text, rightToLeft] : runs) {
            if (rightToLeft) {
                showInFonts(text, true);
                continue;
            }
            for (qsizetype i = 0; i < text.size();) {
                const char b = winAnsiByte(text[i].unicode());
                // The middle test lets a real '?' through; without it, that character would start
                // an empty stretch below and the loop would never move on.
                if (b != '?' || text[i] == u'?' || !fonts) {
                    // Brackets and backslashes would end or alter the PDF string, so they are
                    // escaped.
                    if (b == '(' || b == ')' || b == '\\')
                        c += '\\';
                    c += b;
                    ++i;
                    continue;
                }
                // Gathers neighbouring characters into one stretch, so the font changes once for
                // all of them. In "aбвc" the two middle letters go to encode() together.
                qsizetype end = i;
                while (end < text.size() && winAnsiByte(text[end].unicode()) == '?' && text[end] != u'?')
                    ++end;
                showInFonts(text.mid(i, end - i), false);
                i = end;
            }
        }
        c += ") Tj ET\nQ\n";
    }
    return c;
}

} // namespace SheetSideText
