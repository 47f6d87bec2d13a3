#include "platform/pdf/CanvasText.h"

#include "platform/pdf/PageCanvas.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

struct GlyphAt
{
    int run = -1;
    int glyph = -1;
    bool valid() const { return run >= 0; }
    bool operator<(const GlyphAt& o) const { return run != o.run ? run < o.run : glyph < o.glyph; }
};

// Whether two raw fonts are the same font in the same size (each call for
// glyph runs makes raw fonts of their own).
bool sameFont(const QRawFont& a, const QRawFont& b)
{
    return a.pixelSize() == b.pixelSize() && a.weight() == b.weight() && a.style() == b.style()
        && a.familyName() == b.familyName() && a.styleName() == b.styleName();
}

// The glyph of runs that sub's glyph j is (the same font, glyph and place).
GlyphAt findGlyph(const QList<QGlyphRun>& runs, const QGlyphRun& sub, int j)
{
    const quint32 glyph = sub.glyphIndexes().at(j);
    const QPointF at = sub.positions().at(j);
    for (int r = 0; r < runs.size(); ++r) {
        if (!sameFont(runs[r].rawFont(), sub.rawFont()))
            continue;
        const QList<quint32> glyphs = runs[r].glyphIndexes();
        const QList<QPointF> positions = runs[r].positions();
        for (int k = 0; k < glyphs.size() && k < positions.size(); ++k)
            if (glyphs[k] == glyph && std::abs(positions[k].x() - at.x()) < 0.01
                && std::abs(positions[k].y() - at.y()) < 0.01)
                return { r, k };
    }
    return {};
}

// What each glyph of runs (the glyphs of the line's text from..from+length)
// shows: each character cluster's text shared out among the glyphs it has
// first; a cluster with no glyph of its own (inside a ligature) joins the
// one before it.
struct GlyphTexts
{
    QList<QList<QString>> texts; // by run and glyph
    std::vector<GlyphAt> order; // the glyphs in reading order, cluster by cluster
};

GlyphTexts textsOfGlyphs(const QTextLayout& layout, const QString& all, const QTextLine& line, int from,
    int length, const QList<QGlyphRun>& runs)
{
    GlyphTexts out;
    QList<QList<QString>>& texts = out.texts;
    std::vector<std::vector<bool>> claimed;
    for (const QGlyphRun& run : runs) {
        texts.append(QList<QString>(run.glyphIndexes().size()));
        claimed.emplace_back(size_t(run.glyphIndexes().size()), false);
    }
    const int end = from + length;
    QString pending;
    GlyphAt last;
    for (int pos = from; pos < end;) {
        int next = layout.nextCursorPosition(pos, QTextLayout::SkipCharacters);
        next = std::clamp(next, pos + 1, end);
        const QString piece = all.mid(pos, next - pos);
        std::vector<GlyphAt> fresh;
        for (const QGlyphRun& sub : line.glyphRuns(pos, next - pos))
            for (int j = 0; j < sub.glyphIndexes().size(); ++j)
                if (const GlyphAt g = findGlyph(runs, sub, j);
                    g.valid() && !claimed[size_t(g.run)][size_t(g.glyph)])
                    fresh.push_back(g);
        if (fresh.empty()) {
            if (last.valid())
                texts[last.run][last.glyph] += piece;
            else
                pending += piece;
        } else {
            // The cluster's characters shared out among its glyphs in
            // reading order (drawing order, backwards for right-to-left
            // text), so that what they show, read as a reader reads them, is
            // the text; the last takes what is left.
            std::sort(fresh.begin(), fresh.end());
            if (runs[fresh.front().run].isRightToLeft())
                std::reverse(fresh.begin(), fresh.end());
            std::vector<QString> characters;
            const QString shown = pending + piece;
            pending.clear();
            for (qsizetype u = 0; u < shown.size();) {
                const qsizetype units = shown[u].isHighSurrogate() && u + 1 < shown.size() ? 2 : 1;
                characters.push_back(shown.mid(u, units));
                u += units;
            }
            const size_t count = fresh.size();
            for (size_t k = 0; k < count; ++k) {
                const GlyphAt& g = fresh[k];
                claimed[size_t(g.run)][size_t(g.glyph)] = true;
                const size_t a = k * characters.size() / count;
                const size_t b = k + 1 == count ? characters.size() : (k + 1) * characters.size() / count;
                QString share;
                for (size_t c = a; c < b; ++c)
                    share += characters[c];
                texts[g.run][g.glyph] = share;
                out.order.push_back(g);
            }
            last = fresh.back();
        }
        pos = next;
    }
    if (!pending.isEmpty() && !texts.isEmpty() && !texts.front().isEmpty())
        texts.front().front() += pending;
    return out;
}

// The run's glyphs in reading order (those of no cluster last), and what
// each shows: readers that follow the order of the content (MuPDF) read
// right-to-left text and reordered vowel signs as typed.
std::pair<QGlyphRun, QList<QString>> inReadingOrder(
    const GlyphTexts& texts, const QList<QGlyphRun>& runs, int r)
{
    const QGlyphRun& run = runs[r];
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    std::vector<int> order;
    std::vector<bool> taken(size_t(glyphs.size()), false);
    for (const GlyphAt& g : texts.order)
        if (g.run == r && g.glyph < glyphs.size() && !taken[size_t(g.glyph)]) {
            order.push_back(g.glyph);
            taken[size_t(g.glyph)] = true;
        }
    for (int k = 0; k < glyphs.size(); ++k)
        if (!taken[size_t(k)])
            order.push_back(k);
    QList<quint32> orderedGlyphs;
    QList<QPointF> orderedPositions;
    QList<QString> shown;
    for (int k : order) {
        orderedGlyphs.append(glyphs[k]);
        orderedPositions.append(k < positions.size() ? positions[k] : QPointF());
        shown.append(texts.texts[r][k]);
    }
    QGlyphRun ordered = run;
    ordered.setGlyphIndexes(orderedGlyphs);
    ordered.setPositions(orderedPositions);
    return { ordered, shown };
}

// A 16-bit signed value of a font table, 0 where the table is too short.
double tableValue(const QByteArray& table, int offset)
{
    if (table.size() < offset + 2)
        return 0;
    return double(qint16(quint16(uchar(table[offset]) << 8 | uchar(table[offset + 1]))));
}

struct Segment
{
    int from = 0;
    int length = 0;
    QColor color;
    QBrush background;
    QColor underlineColor;
    bool underline = false;
    bool strikeOut = false;
    bool overline = false;
};

// One line's segments drawn at origin (the layout's position in the
// painter's space); text is the layout's (a document's block layout does not
// hold it).
void drawLine(PageCanvas& canvas, QPainter& painter, const QTextLayout& layout, const QString& text,
    const QTextLine& line, const QPointF& origin, const std::vector<Segment>& segments)
{
    const double top = origin.y() + line.y(), height = line.height();
    for (const Segment& s : segments) {
        if (s.background.style() == Qt::NoBrush)
            continue;
        const double a = line.cursorToX(s.from), b = line.cursorToX(s.from + s.length);
        painter.fillRect(QRectF(origin.x() + std::min(a, b), top, std::abs(b - a), height), s.background);
    }
    for (const Segment& s : segments) {
        const QList<QGlyphRun> runs = line.glyphRuns(s.from, s.length);
        if (runs.isEmpty())
            continue;
        const GlyphTexts texts = textsOfGlyphs(layout, text, line, s.from, s.length, runs);
        // Runs too in reading order (Qt gives them left to right).
        std::vector<int> runOrder;
        for (const GlyphAt& g : texts.order)
            if (std::find(runOrder.begin(), runOrder.end(), g.run) == runOrder.end())
                runOrder.push_back(g.run);
        for (int r = 0; r < runs.size(); ++r)
            if (std::find(runOrder.begin(), runOrder.end(), r) == runOrder.end())
                runOrder.push_back(r);
        for (int r : runOrder) {
            const auto [ordered, shown] = inReadingOrder(texts, runs, r);
            canvas.drawGlyphs(origin, ordered, s.color, shown);
        }
        if (!s.underline && !s.strikeOut && !s.overline)
            continue;
        // Lines across the segment, placed by its first font's tables.
        const QRawFont font = runs.front().rawFont();
        const double em = font.pixelSize() / std::max(1.0, font.unitsPerEm());
        const QByteArray post = font.fontTable("post"), os2 = font.fontTable("OS/2");
        double thickness = tableValue(post, 10) * em;
        if (thickness <= 0)
            thickness = font.pixelSize() / 14;
        const double a = line.cursorToX(s.from), b = line.cursorToX(s.from + s.length);
        const double left = origin.x() + std::min(a, b), width = std::abs(b - a);
        const double baseline = origin.y() + line.y() + line.ascent();
        const QColor lineColor = s.underlineColor.isValid() ? s.underlineColor : s.color;
        const auto rule = [&](double above) {
            painter.fillRect(QRectF(left, baseline - above - thickness / 2, width, thickness), lineColor);
        };
        if (s.underline) {
            const double position = tableValue(post, 8) * em;
            rule(position < 0 ? position : -font.pixelSize() / 10);
        }
        if (s.strikeOut) {
            const double position = tableValue(os2, 26) * em;
            rule(position > 0 ? position : font.pixelSize() * 0.3);
        }
        if (s.overline)
            rule(line.ascent());
    }
}

bool drawsGlyphs(PageCanvas* canvas, QPainter& painter)
{
    return canvas && canvas->renderTargetIsExternal() && &canvas->painter() == &painter;
}

// Whether the document is paragraphs of text only: no pictures or other
// inline objects, tables, frames or lists, which only the document's own
// layout draws, and no explicit direction embeddings (a selection's
// writing direction), whose runs are not mapped back to their text yet.
bool holdsTextOnly(const QTextDocument& document)
{
    const QTextFrame* root = document.rootFrame();
    if (!root || !root->childFrames().isEmpty())
        return false;
    const auto isEmbedding = [](QChar c) {
        return (c.unicode() >= 0x202A && c.unicode() <= 0x202E)
            || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (block.textList() || std::any_of(text.cbegin(), text.cend(), isEmbedding))
            return false;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && it.fragment().charFormat().objectType() != QTextFormat::NoObject)
                return false;
    }
    return true;
}

} // namespace

void drawTextDocument(PageCanvas* canvas, QPainter& painter, const QTextDocument& document,
    const QAbstractTextDocumentLayout::PaintContext& context)
{
    // A document with pictures, tables or lists is drawn by its layout,
    // which alone draws those.
    if (!drawsGlyphs(canvas, painter) || !holdsTextOnly(document)) {
        document.documentLayout()->draw(&painter, context);
        return;
    }
    // Laid out in full first, as drawing it would.
    (void)document.documentLayout()->documentSize();
    const QColor textColor = context.palette.color(QPalette::Text);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!block.isVisible() || !layout)
            continue;
        const QPointF origin = layout->position();
        const QString text = block.text();
        std::vector<Segment> all;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            Segment s;
            s.from = fragment.position() - block.position();
            s.length = fragment.length();
            s.color = format.foreground().style() != Qt::NoBrush ? format.foreground().color() : textColor;
            s.background = format.background();
            s.underline = format.fontUnderline();
            s.underlineColor = format.underlineColor();
            s.strikeOut = format.fontStrikeOut();
            s.overline = format.fontOverline();
            all.push_back(s);
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (context.clip.isValid()) {
                const double top = origin.y() + line.y();
                if (top + line.height() < context.clip.top() || top > context.clip.bottom())
                    continue;
            }
            const int start = line.textStart(), end = start + line.textLength();
            std::vector<Segment> segments;
            for (Segment s : all) {
                const int a = std::max(start, s.from), b = std::min(end, s.from + s.length);
                if (a >= b)
                    continue;
                s.from = a;
                s.length = b - a;
                segments.push_back(s);
            }
            drawLine(*canvas, painter, *layout, text, line, origin, segments);
        }
    }
}

void drawTextDocumentContents(
    PageCanvas* canvas, QPainter& painter, const QTextDocument& document, const QRectF& rect)
{
    painter.save();
    QAbstractTextDocumentLayout::PaintContext context;
    if (rect.isValid()) {
        painter.setClipRect(rect);
        context.clip = rect;
    }
    drawTextDocument(canvas, painter, document, context);
    painter.restore();
}

void drawTextLayout(PageCanvas* canvas, QPainter& painter, const QTextLayout& layout, const QPointF& position,
    const QColor& color)
{
    if (!drawsGlyphs(canvas, painter)) {
        const QPen pen = painter.pen();
        painter.setPen(color);
        layout.draw(&painter, position);
        painter.setPen(pen);
        return;
    }
    const QPointF origin = position + layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        Segment s;
        s.from = line.textStart();
        s.length = line.textLength();
        s.color = color;
        drawLine(*canvas, painter, layout, layout.text(), line, origin, { s });
    }
}

} // namespace plat
