// Text mark-up of the canvas's selection: the highlight (0), underline (1)
// and strike-out (2) tools. Picking a tool arms it (a second pick of the
// same tool drops it) and marks an existing selection up at once; the canvas
// marks up each finished selection while a tool is armed. A selection that
// spans several pages makes one annotation per page, each with the
// rectangles of its own page's lines; without a selection the canvas's
// feedback rectangle on the pressed page is marked up. All pieces of one
// mark-up are one undo step, "<Kind> selection".
#pragma once

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class PDFVarnelDocument;
class VRL_PDFView;

namespace plat {
class PDFAnnotationMarkup;
class PDFPage;
class PDFSelection;
} // namespace plat

// The rectangles one page receives: its lines' bounds (grown by 1 point on
// every side for a highlight), in selection order, and their union.
struct VRL_MarkupPiece
{
    std::shared_ptr<plat::PDFPage> page;
    std::vector<QRectF> rects;
    QRectF bounds;
};

// One piece per page the selection's lines lie on, in the order the pages
// first appear; lines without area are left out.
std::vector<VRL_MarkupPiece> VRL_markupPiecesForSelection(const plat::PDFSelection& selection, int type);

// The localised name of the kind in undo titles ("Highlight", "Underline",
// "Strikethrough"); empty for another code.
QString VRL_markupKindName(int type);

// A new mark-up annotation of the program's class for the piece, with
// kind, colour and border of the type (the last-used colour of the kind on
// the selection road, the fixed one on the rectangle road) and author and
// date as the settings ask. Null when no such annotation can be made.
std::shared_ptr<plat::PDFAnnotationMarkup> VRL_makeMarkupAnnotation(
    const VRL_MarkupPiece& piece, int type, bool fromSelection);

// Marks up the canvas's text selection, else its feedback rectangle on the
// pressed page; false when it added nothing.
bool VRL_markupSelectionWithType(PDFVarnelDocument& document, VRL_PDFView& canvas, int type);

// Picks the mark-up tool of the type (drops it when it is the armed one);
// an armed tool marks the canvas's selection up at once.
void VRL_annotationMarkupSelectedForType(PDFVarnelDocument& document, VRL_PDFView* canvas, int type);
