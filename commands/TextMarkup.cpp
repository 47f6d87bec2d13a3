/*
 * Makes highlight, underline and strike-out annotations from either the canvas's text selection or
 * a dragged rectangle. Both roads reduce their input to pieces, one per page, which are turned
 * into styled annotations and added to the document as a single undo step. A tool code picks the
 * style, but codes 1 and 2 mean different marks on the two roads, so the flag telling them apart
 * has to travel with the code all the way. Picking a tool also arms or disarms it in the
 * document's working settings, which the toolbars of the document's windows then reflect.
 */
#include "commands/TextMarkup.h"

#include "canvas/VRL_PDFView.h"
#include "document/DocumentWindow.h"
#include "document/PDFVarnelDocument.h"
#include "model/AnnotationClasses.h"
#include "model/AnnotationExtensions.h"
#include "model/AnnotationKinds.h"
#include "platform/base/SystemInfo.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationMarkup.h"
#include "platform/pdf/PDFBorder.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/store/UserDefaults.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"

#include <QDateTime>

namespace {

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

struct MarkupStyle
{
    int kind = plat::PDFMarkupTypeHighlight;
    QColor color; // invalid: left as made
    bool dashed = false; // style 1, pattern 2, 3
    bool wide = false; // line width 3
};

// The kind, colour and border of a tool code on either road.
std::optional<MarkupStyle> styleFor(int type, bool fromSelection)
{
    // The services object can be absent; the fixed colours then stand in, as they do when no
    // colour was last used. Only the selection road looks at the last used colours.
    const VRL_LastUsedStyles* last
        = VRL_AppServices::shared() ? &VRL_AppServices::shared()->lastUsedStyles() : nullptr;
    MarkupStyle style;
    switch (type) {
    case 0:
        style.kind = plat::PDFMarkupTypeHighlight;
        if (fromSelection)
            style.color
                = last && last->highlightStrokeColor ? *last->highlightStrokeColor : QColor(Qt::yellow);
        return style;
    case 1:
        if (fromSelection) {
            style.kind = plat::PDFMarkupTypeUnderline;
            style.color = last && last->underlineStrokeColor ? *last->underlineStrokeColor : QColor(Qt::red);
            style.dashed = true;
        } else {
            // The rectangle road makes a strike-out for code 1.
            style.kind = plat::PDFMarkupTypeStrikeOut;
            style.color = QColor(Qt::blue);
            style.wide = true;
        }
        return style;
    case 2:
        // The mirror of code 1: a strike-out from a selection, an underline from a rectangle. The
        // dashed and wide flags go with the kind, not with the code.
        if (fromSelection) {
            style.kind = plat::PDFMarkupTypeStrikeOut;
            style.color
                = last && last->strikethroughStrokeColor ? *last->strikethroughStrokeColor : QColor(Qt::blue);
            style.wide = true;
        } else {
            style.kind = plat::PDFMarkupTypeUnderline;
            style.color = QColor(Qt::red);
            style.dashed = true;
        }
        return style;
    default:
        return std::nullopt;
    }
}

QString kindNameForKind(int kind)
{
    switch (kind) {
    case plat::PDFMarkupTypeHighlight:
        return text("Highlight");
    case plat::PDFMarkupTypeUnderline:
        return text("Underline");
    case plat::PDFMarkupTypeStrikeOut:
        return text("Strikethrough");
    default:
        return {};
    }
}

// Adds the pieces as one undo step named after the kind.
bool addPieces(
    PDFVarnelDocument& document, const std::vector<VRL_MarkupPiece>& pieces, int type, bool fromSelection)
{
    // All annotations are built before the undo group opens, so when none can be made the function
    // returns false and leaves no empty undo step behind.
    std::vector<std::pair<std::shared_ptr<plat::PDFAnnotationMarkup>, std::shared_ptr<plat::PDFPage>>> made;
    for (const auto& piece : pieces)
        if (auto annotation = VRL_makeMarkupAnnotation(piece, type, fromSelection))
            made.emplace_back(std::move(annotation), piece.page);
    if (made.empty())
        return false;
    plat::UndoManager* um = document.undoManager();
    if (um)
        um->beginUndoGrouping();
    const auto style = styleFor(type, fromSelection);
    const QString kind = style ? kindNameForKind(style->kind) : QString();
    // While an undo or redo is running, the name already on the step is kept.
    if (um && !um->isUndoing() && !um->isRedoing())
        um->setActionName(text("%1 selection").arg(kind));
    for (const auto& [annotation, page] : made)
        document.undoableAddMarkup(annotation, page);
    if (um)
        um->endUndoGrouping();
    return true;
}

} // namespace

// Groups the selection's lines by page, in the order the pages first appear. A line counts for its
// first page only, and lines without area are dropped. Each piece keeps the separate line
// rectangles as well as their union, so three selected lines on one page give one piece with three
// rectangles.
std::vector<VRL_MarkupPiece> VRL_markupPiecesForSelection(const plat::PDFSelection& selection, int type)
{
    std::vector<VRL_MarkupPiece> pieces;
    for (const auto& line : selection.selectionsByLine()) {
        const auto linePages = line.pages();
        if (linePages.empty())
            continue;
        const auto& page = linePages.front();
        QRectF rect = line.boundsForPage(page.get());
        if (rect.isEmpty())
            continue;
        // Highlights reach one unit past the text on every side, so a line of 100 by 10 becomes
        // 102 by 12. This comes after the empty test, as growing first would turn an empty line
        // into a 2 by 2 mark.
        if (type == 0)
            rect.adjust(-1, -1, 1, 1);
        auto it = std::find_if(
            pieces.begin(), pieces.end(), [&](const VRL_MarkupPiece& p) { return p.page == page; });
        if (it == pieces.end()) {
            pieces.push_back({ page, {}, QRectF() });
            // Adding to the vector invalidates iterators, so it is set again before use.
            it = pieces.end() - 1;
        }
        it->rects.push_back(rect);
        it->bounds = it->bounds.isNull() ? rect : it->bounds.united(rect);
    }
    return pieces;
}

QString VRL_markupKindName(int type)
{
    // Names follow the selection road, so code 1 gives the underline name even though a dragged
    // rectangle makes a strike-out of it. Unknown codes give an empty string.
    const auto style = styleFor(type, true);
    return style ? kindNameForKind(style->kind) : QString();
}

std::shared_ptr<plat::PDFAnnotationMarkup> VRL_makeMarkupAnnotation(
    const VRL_MarkupPiece& piece, int type, bool fromSelection)
{
    // A piece without a page or without area yields no annotation, and addPieces skips it.
    if (!piece.page || piece.bounds.isEmpty())
        return nullptr;
    // The program's mark-up class, made with its bounds (a new dictionary).
    auto annotation = std::make_shared<VRL_PDFAnnotationMarkup>(piece.bounds);
    // The points are passed relative to the corner of the bounds, not to the page. A line at x 120
    // in bounds starting at x 100 therefore lies at 20. Pieces from a dragged rectangle have no
    // line rectangles and keep what the constructor set.
    if (!piece.rects.empty())
        annotation->setQuadrilateralPoints(
            quadrilateralPointsFromBoundsArray(piece.rects, piece.bounds.topLeft()));
    // Author and date as the settings ask.
    const plat::UserDefaults& defaults = plat::UserDefaults::standard();
    if (defaults.boolFor(QString(VRL_UserNameStampAnnotationChangesKey)))
        annotation->setUserName(plat::SystemInfo::fullUserName());
    if (defaults.boolFor(QString(VRL_TimeStampAnnotationChangesKey)))
        annotation->setModificationDate(QDateTime::currentDateTime());
    const auto style = styleFor(type, fromSelection);
    // An unknown code still returns the annotation, with any author and date stamped above but
    // with kind, colour and border as constructed.
    if (!style)
        return annotation;
    annotation->setMarkupType(style->kind);
    if (style->color.isValid())
        annotation->setColor(style->color);
    if (style->dashed || style->wide) {
        // Starts from the border the annotation already has, so only the style, pattern or width
        // named here changes. Highlights set neither flag and keep their border untouched.
        plat::PDFBorder border = annotation->border().value_or(plat::PDFBorder());
        if (style->dashed) {
            border.setStyle(plat::PDFBorder::Dashed);
            border.setDashPattern({ 2, 3 });
        }
        if (style->wide)
            border.setLineWidth(3);
        annotation->setBorder(border);
    }
    return annotation;
}

// The text selection comes first; the dragged rectangle is used when nothing is selected or when
// the selection yields no pieces. Returns false when neither gives anything to mark.
bool VRL_markupSelectionWithType(PDFVarnelDocument& document, VRL_PDFView& canvas, int type)
{
    const plat::PDFSelection& selection = canvas.currentSelection();
    if (!selection.isEmpty()) {
        const auto pieces = VRL_markupPiecesForSelection(selection, type);
        if (!pieces.empty())
            return addPieces(document, pieces, type, true);
    }
    const QRectF rect = canvas.feedbackRect();
    const auto page = canvas.mouseDownPage();
    if (rect.isEmpty() || !page)
        return false;
    // One piece with no line rectangles; false selects the rectangle road's meaning of the code.
    return addPieces(document, { VRL_MarkupPiece { page, {}, rect } }, type, false);
}

void VRL_annotationMarkupSelectedForType(PDFVarnelDocument& document, VRL_PDFView* canvas, int type)
{
    // A reference into the working settings, so the assignments below change the document's state
    // directly; -1 means no tool is armed.
    int& armed = document.workingSettings().currentActionType;
    if (armed == type) {
        // Picking the armed tool again only switches it off; a text selection present at that
        // moment is neither marked nor cleared.
        armed = -1;
    } else {
        armed = type;
        // With text already selected, the mark is made at once and the tool stays armed for the
        // next one. The selection is cleared afterwards whether or not a mark was made, and a null
        // canvas just arms the tool.
        if (canvas && !canvas->currentSelection().isEmpty()) {
            VRL_markupSelectionWithType(document, *canvas, type);
            canvas->clearSelection();
        }
    }
    // The toolbar shows the tool armed now, however it was picked.
    for (plat::WindowController* wc : document.windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc))
            window->updateMarkupToolControl();
}
