/*
 * Finds, selects and paints the elements of a recognised page. The queries share one walk over
 * lines, words and symbols that visits a single level, so their results come in tree order and a
 * null page gives an empty result. Painting works on a plain value copy of the tree, taken before
 * the first stroke. When finalizing, each word's recognised text is stretched to its box;
 * otherwise each symbol's own text is placed separately at its natural size. Text turned by
 * quarter turns goes through a transform that lets the same drawing code work as if it were
 * upright.
 */
#include "model/OcrRendering.h"

#include "model/PageText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

// Copies texts, boxes and the first baseline point by value, so the result holds no pointer to the
// tree and later corrections don't reach it. Word and symbol texts are both kept because the two
// ways of drawing read different ones.
VRL_OCRTextDrawing VRL_OCRTextDrawing::of(const VRL_OCRPage& page)
{
    VRL_OCRTextDrawing drawing;
    drawing.recognizedBox = page.recognizedBox();
    drawing.textQuarterTurns = page.textQuarterTurns();
    drawing.lines.reserve(page.lines().size());
    for (const auto& line : page.lines()) {
        // The reference stays valid while the line is being filled, since drawing.lines grows
        // again only in the next round.
        Line& l = drawing.lines.emplace_back();
        l.bounds = line->bounds();
        l.baselineAtHead = line->baselineAtHead();
        l.words.reserve(line->words().size());
        for (const auto& word : line->words()) {
            Word& w = l.words.emplace_back();
            w.recognizedText = word->recognizedText();
            w.bounds = word->bounds();
            w.symbols.reserve(word->symbols().size());
            for (const auto& symbol : word->symbols())
                w.symbols.push_back({ symbol->text(), symbol->bounds() });
        }
    }
    return drawing;
}

namespace VRL_RecognizedText {

namespace {

// Visits the elements of one level in tree order; stops when fn returns false.
template <class Fn> void forEachElement(const VRL_OCRPage* page, int scope, Fn&& fn)
{
    if (!page)
        return;
    for (const auto& line : page->lines()) {
        if (scope == VRL_OCRScopeLines) {
            if (!fn(std::static_pointer_cast<VRL_OCRPageElement>(line)))
                return;
            // Skips the words, so one visit never mixes levels.
            continue;
        }
        for (const auto& word : line->words()) {
            if (scope == VRL_OCRScopeWords) {
                if (!fn(std::static_pointer_cast<VRL_OCRPageElement>(word)))
                    return;
                continue;
            }
            // Any scope other than lines or words ends up here and visits symbols.
            for (const auto& symbol : word->symbols())
                if (!fn(std::static_pointer_cast<VRL_OCRPageElement>(symbol)))
                    return;
        }
    }
}

// Left and lower edges belong to the box, right and upper ones don't. With boxes from 0 to 10 and
// 10 to 20, x = 10 hits only the second, and a box without width or height holds no point.
bool holds(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top()
        && p.y() < r.top() + r.height();
}

QFont fontWithKern(const QVariantMap& attributes)
{
    QFont f = VRL_OCRText::font(attributes);
    const double kern = attributes.value(VRL_OCRKernAttribute).toDouble();
    // A missing kerning attribute reads as 0 and leaves the font's own spacing alone.
    if (kern != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    return f;
}

// Draws the text with the bottom of its line at origin (y upwards), each run
// in its font and colour (black when it has none).
void drawAttributedString(
    QPainter& p, const plat::AttributedString& text, const QPointF& origin, plat::PageCanvas* canvas)
{
    if (text.string.isEmpty())
        return;
    const QFont first = fontWithKern(VRL_OCRText::attributesAt(text, 0));
    // One baseline serves every run, taken from the first character's font, so runs of different
    // sizes stay aligned. With origin y 100 and a descent of 3 it lies at 103.
    const double baseline = origin.y() + VRL_pointMetrics(first).descent();
    double x = origin.x();
    auto drawPart = [&](qsizetype from, qsizetype length, const QVariantMap& attributes) {
        if (length <= 0)
            return;
        const QString part = text.string.mid(from, length);
        const QFont f = fontWithKern(attributes);
        const QVariant c = attributes.value(VRL_OCRColorAttribute);
        // A colour stored as anything but a QColor falls back to black.
        const QColor colour
            = c.metaType() == QMetaType::fromType<QColor>() ? c.value<QColor>() : QColor(Qt::black);
        VRL_drawTextLine(p, part, f, colour, QPointF(x, baseline), canvas);
        x += VRL_OCRText::width(VRL_OCRText::make(part, attributes));
    };
    // Characters outside every run are drawn too, without attributes. With 10 characters and runs
    // at 2 and 7, each 3 long, the parts are 0-2, 2-5, 5-7 and 7-10; the empty tail is skipped.
    // This relies on runs being in ascending order without overlap.
    qsizetype covered = 0;
    for (const auto& run : text.runs) {
        drawPart(covered, run.location - covered, {});
        drawPart(run.location, run.length, run.attributes);
        covered = run.location + run.length;
    }
    drawPart(covered, text.string.size() - covered, {});
}

// Text turned by quarter turns clockwise (as the page shows it) read along
// the box: the painter's space becomes the reading space of the box, origin
// where reading starts on the box's bottom side (y upwards), and the box's
// size in that space (length along the reading, then height) comes back.
QSizeF enterReadingSpace(QPainter& p, const QRectF& box, int turns)
{
    // With y upwards, top() is the box's lower edge and bottom() its upper one. For one turn and a
    // box at (10, 20), 12 wide and 50 high, the origin becomes (10, 70), reading runs down to (10,
    // 20), and 50 by 12 is returned. The transform stays on the painter, so callers save and
    // restore around the call.
    switch (turns) {
    case 1:
        p.translate(box.left(), box.bottom());
        p.rotate(-90);
        return { box.height(), box.width() };
    case 2:
        p.translate(box.right(), box.bottom());
        p.rotate(180);
        return box.size();
    case 3:
        p.translate(box.right(), box.top());
        p.rotate(90);
        return { box.height(), box.width() };
    default:
        p.translate(box.topLeft());
        return box.size();
    }
}

} // namespace

// The first match in tree order wins where boxes overlap; null when nothing is hit.
std::shared_ptr<VRL_OCRPageElement> recognizedElementAtPoint(
    const VRL_OCRPage* page, const QPointF& point, int scope)
{
    std::shared_ptr<VRL_OCRPageElement> found;
    forEachElement(page, scope, [&](const std::shared_ptr<VRL_OCRPageElement>& e) {
        if (holds(e->bounds(), point)) {
            found = e;
            return false;
        }
        return true;
    });
    return found;
}

VRL_OCRElementList recognizedElementsWithinRect(const VRL_OCRPage* page, const QRectF& rect, int scope)
{
    VRL_OCRElementList list;
    // A rectangle with negative width or height also counts as empty, so callers must normalise
    // one dragged backwards.
    if (rect.isEmpty())
        return list;
    forEachElement(page, scope, [&](const std::shared_ptr<VRL_OCRPageElement>& e) {
        // Partial overlap is enough; boxes that merely share an edge don't count.
        if (e->bounds().intersects(rect))
            list.push_back(e);
        return true;
    });
    return list;
}

VRL_OCRElementList selectedOCRElementsForScope(const VRL_OCRPage* page, int scope)
{
    VRL_OCRElementList list;
    forEachElement(page, scope, [&](const std::shared_ptr<VRL_OCRPageElement>& e) {
        if (e->isSelected())
            list.push_back(e);
        return true;
    });
    return list;
}

VRL_OCRElementList OCRElementsForScope(const VRL_OCRPage* page, int scope)
{
    VRL_OCRElementList list;
    forEachElement(page, scope, [&](const std::shared_ptr<VRL_OCRPageElement>& e) {
        list.push_back(e);
        return true;
    });
    return list;
}

// Clears all three levels in one pass, which forEachElement can't do as it stops at one level. The
// page is const but its elements are not, so this does change the tree.
void deselectAllRecognizedElements(const VRL_OCRPage* page)
{
    if (!page)
        return;
    for (const auto& line : page->lines()) {
        line->setSelected(false);
        for (const auto& word : line->words()) {
            word->setSelected(false);
            for (const auto& symbol : word->symbols())
                symbol->setSelected(false);
        }
    }
}

void renderRecognizedText(QPainter& p, const VRL_OCRPage& page, const QPointF& delta, const QColor& color,
    bool finalizingOCR, bool hideOriginalPage, plat::PageCanvas* canvas)
{
    renderRecognizedText(
        p, VRL_OCRTextDrawing::of(page), delta, color, finalizingOCR, hideOriginalPage, canvas);
}

void renderRecognizedText(QPainter& p, const VRL_OCRTextDrawing& page, const QPointF& delta,
    const QColor& color, bool finalizingOCR, bool hideOriginalPage, plat::PageCanvas* canvas)
{
    p.save();
    const int turns = page.textQuarterTurns;
    // Both finalizing branches return early, each restoring the outer save first.
    if (finalizingOCR && turns != 0) {
        // Turned text: each word along its box, on the box's bottom side.
        for (const auto& line : page.lines)
            for (const auto& word : line.words) {
                const plat::AttributedString text
                    = VRL_OCRText::withAttribute(word.recognizedText, VRL_OCRColorAttribute, color);
                const double natural = VRL_OCRText::width(text);
                // Saved per word, because the turns and scales would otherwise add up from word to
                // word.
                p.save();
                const QSizeF size = enterReadingSpace(p, word.bounds.translated(delta), turns);
                // Applied after the turn, so it stretches along the reading direction only: a
                // natural width of 40 in a box 50 high, turned once, gives 1.25. A zero on either
                // side would divide by zero or flatten the text.
                if (natural > 0 && size.width() > 0)
                    p.scale(size.width() / natural, 1.0);
                drawAttributedString(p, text, QPointF(0, 0), canvas);
                p.restore();
            }
        p.restore();
        return;
    }
    if (finalizingOCR) {
        for (const auto& line : page.lines) {
            for (const auto& word : line.words) {
                const plat::AttributedString text
                    = VRL_OCRText::withAttribute(word.recognizedText, VRL_OCRColorAttribute, color);
                // Every word of the line shares this y, so differing word boxes don't make the
                // text jump up and down.
                const double y = hideOriginalPage ? line.baselineAtHead.y() : line.bounds.y();
                const QPointF origin(word.bounds.x() + delta.x(), y + delta.y());
                // The word fills its box by a horizontal scale: spacing its
                // letters apart instead would make readers of the page's
                // text take it for single letters (and a narrowed word run
                // into the next one).
                const double natural = VRL_OCRText::width(text);
                if (natural > 0 && word.bounds.width() > 0) {
                    p.save();
                    // Moving before scaling keeps the word's left edge fixed. At x = 100 with
                    // scale 1.25, a text 40 wide ends at 150; scaling first would start it at 125.
                    p.translate(origin);
                    p.scale(word.bounds.width() / natural, 1.0);
                    drawAttributedString(p, text, QPointF(0, 0), canvas);
                    p.restore();
                } else {
                    drawAttributedString(p, text, origin, canvas);
                }
            }
        }
        p.restore();
        return;
    }
    for (const auto& line : page.lines) {
        for (const auto& word : line.words) {
            for (const auto& symbol : word.symbols) {
                const plat::AttributedString& text = symbol.text;
                if (text.string.isEmpty())
                    continue;
                const QFont font = fontWithKern(VRL_OCRText::attributesAt(text, 0));
                // Bounding rectangles run downwards: the glyph's lowest point
                // is its bottom. A symbol is normally one glyph; one of several
                // is placed by its first.
                double lowest = 0;
                // This layout only yields the glyph to measure; the drawing is done by
                // VRL_drawTextLine.
                QTextLayout layout(text.string, font, VRL_pointsPaintDevice());
                layout.beginLayout();
                QTextLine textLine = layout.createLine();
                if (textLine.isValid())
                    textLine.setLineWidth(1e6);
                layout.endLayout();
                const auto runs = layout.glyphRuns();
                // The bottom is relative to the baseline and positive below it. With the box at y
                // = 100, a glyph reaching 2.5 below gets its baseline at 102.5, and one ending 5
                // above gets it at 95, so both touch the box's lower edge. Without a glyph the
                // baseline lies on that edge.
                if (!runs.isEmpty() && !runs.first().glyphIndexes().isEmpty())
                    lowest
                        = runs.first().rawFont().boundingRect(runs.first().glyphIndexes().first()).bottom();
                const QRectF& b = symbol.bounds;
                if (turns != 0) {
                    p.save();
                    // The returned size is not used, since symbols are never stretched; delta is
                    // already in the transform, leaving only the glyph's offset to add.
                    enterReadingSpace(p, b.translated(delta), turns);
                    VRL_drawTextLine(p, text.string, font, color, QPointF(0, lowest), canvas);
                    p.restore();
                    continue;
                }
                VRL_drawTextLine(p, text.string, font, color,
                    QPointF(b.x() + delta.x(), b.y() + delta.y() + lowest), canvas);
            }
        }
    }
    p.restore();
}

} // namespace VRL_RecognizedText
