// Text laid out by Qt drawn on a page canvas. On screen the painter draws it
// as Qt does; into a file or for a printer each line's glyphs go to the
// canvas (PageCanvas::drawGlyphs) with the text each glyph shows, so that a
// written file gives the text back as typed, in every script, while it
// draws as Qt laid it out (fonts, sizes, colours, alignment, background,
// underline and strike-through).
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPointF>

class QPainter;
class QTextDocument;
class QTextLayout;

namespace plat {

class PageCanvas;

// Draws a laid-out document through painter, the painter of canvas (or any
// painter when canvas is null), as QAbstractTextDocumentLayout::draw does:
// lines outside context.clip (when valid) are left out; text without a
// colour of its own takes the context palette's text colour.
void drawTextDocument(PageCanvas* canvas, QPainter& painter, const QTextDocument& document,
    const QAbstractTextDocumentLayout::PaintContext& context);

// The same as QTextDocument::drawContents (the painter clipped to rect).
void drawTextDocumentContents(
    PageCanvas* canvas, QPainter& painter, const QTextDocument& document, const QRectF& rect);

// Draws a laid-out text layout at position in the colour, as
// QTextLayout::draw does.
void drawTextLayout(PageCanvas* canvas, QPainter& painter, const QTextLayout& layout, const QPointF& position,
    const QColor& color);

} // namespace plat
