// The page's view of its recognised text: element queries for the canvas (one
// level of the tree at a time) and the drawing of the text, invisibly under
// the page image (so a written page can be searched), in black when the page
// image is hidden, or in a highlight colour while the user corrects it.
#pragma once

#include "model/OcrModel.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

class QPainter;
namespace plat {
class PageCanvas;
} // namespace plat

// Levels of the tree: 4 lines, 2 words, any other value symbols.
enum VRL_OCRScope : int { VRL_OCRScopeSymbols = 1, VRL_OCRScopeWords = 2, VRL_OCRScopeLines = 4 };

using VRL_OCRElementList = std::vector<std::shared_ptr<VRL_OCRPageElement>>;

// What a drawing of the recognised text reads: the texts and rectangles of
// the tree, copied on the thread that changes the tree, so that a drawing on
// another thread never reads the tree itself.
struct VRL_OCRTextDrawing
{
    struct Symbol
    {
        plat::AttributedString text;
        QRectF bounds;
    };
    struct Word
    {
        plat::AttributedString recognizedText;
        QRectF bounds;
        std::vector<Symbol> symbols;
    };
    struct Line
    {
        QRectF bounds;
        QPointF baselineAtHead;
        std::vector<Word> words;
    };
    // Box code (0 media ... 4 art) in whose space the coordinates lie.
    int recognizedBox = 0;
    // VRL_OCRPage::textQuarterTurns.
    int textQuarterTurns = 0;
    std::vector<Line> lines;

    static VRL_OCRTextDrawing of(const VRL_OCRPage& page);
};

namespace VRL_RecognizedText {

// The first element of the level whose rectangle holds the point (left and
// bottom edges inside, right and top edges outside), or null.
std::shared_ptr<VRL_OCRPageElement> recognizedElementAtPoint(
    const VRL_OCRPage* page, const QPointF& point, int scope);
// Every element of the level whose rectangle meets the rectangle.
VRL_OCRElementList recognizedElementsWithinRect(const VRL_OCRPage* page, const QRectF& rect, int scope);
VRL_OCRElementList selectedOCRElementsForScope(const VRL_OCRPage* page, int scope);
VRL_OCRElementList OCRElementsForScope(const VRL_OCRPage* page, int scope);
// Clears the selection of every line, word and symbol.
void deselectAllRecognizedElements(const VRL_OCRPage* page);

// Draws the tree in a painter whose space is the drawn box's (y upwards,
// origin at the box's corner). boxDelta is the recognised box's origin minus
// the drawn box's origin. Word by word when finalizing (each word's text
// fitted to its width, on the line's baseline when hideOriginalPage), else
// symbol by symbol with each glyph's lowest point on the symbol's bottom edge.
// painter is canvas's when there is one (see VRL_drawTextLine).
void renderRecognizedText(QPainter& painter, const VRL_OCRPage& page, const QPointF& boxDelta,
    const QColor& color, bool finalizingOCR, bool hideOriginalPage, plat::PageCanvas* canvas = nullptr);
void renderRecognizedText(QPainter& painter, const VRL_OCRTextDrawing& text, const QPointF& boxDelta,
    const QColor& color, bool finalizingOCR, bool hideOriginalPage, plat::PageCanvas* canvas = nullptr);

} // namespace VRL_RecognizedText
