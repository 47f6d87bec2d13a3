// Commands that change the geometry of whole pages: quarter turns (or the
// selected objects' rotation), page boxes with descriptive undo names,
// content scaling, copying and mirroring boxes over pages, and the boxes
// outlined on screen.
#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"

#include "foundation/MetricsFormatter.h"
#include "model/AnnotationKinds.h"
#include "model/VRL_PDFDocument.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFAnnotationWidgets.h"
#include "platform/undo/UndoManager.h"
#include "services/AppServices.h"
#include "shapes/ObjectGroup.h"
#include "shapes/Shape.h"

#include <QPointer>

#include <algorithm>

namespace {

using VRL_DocumentStrings::text;
using VRL_DocumentStrings::undoingOrRedoing;

// Box numbers run from 0 for the media box to 4 for the art box, as in nameOfDisplayBox. Clamping
// keeps the cast inside the enum's range: -1 becomes 0 and 7 becomes 4.
plat::PDFDisplayBox displayBox(int box)
{
    return static_cast<plat::PDFDisplayBox>(std::clamp(box, 0, 4));
}

// One length in the user's unit, without spaces.
QString lengthString(double points)
{
    // Serves when there are no app services yet or they hold no formatter, so an undo name can be
    // built in either case.
    static const TQMetricsFormatter fallback(TQUnitType(0), 2, QString());
    const VRL_AppServices* services = VRL_AppServices::shared();
    const TQMetricsFormatter* formatter
        = services && services->metricsFormatter() ? services->metricsFormatter() : &fallback;
    // The trip through float drops the tiny remainders of double arithmetic, so 612.0000000001 is
    // formatted as 612. Spaces go because the undo name itself separates its four lengths with
    // spaces.
    QString s = formatter->stringForObjectValue(QVariant(double(float(points))));
    s.remove(QLatin1Char(' '));
    return s;
}

} // namespace

// ---- the pages the commands act on --------------------------------------------------

QList<qint64> PDFVarnelDocument::selectedPageIndexes() const
{
    // The page list may report rows that no longer match the document. With 5 pages, the rows 5,
    // 2, 2, -1 come out as just 2: 5 and -1 are out of range and the repeated 2 is merged.
    QList<qint64> rows = m_editing.selectedPageRows ? m_editing.selectedPageRows() : QList<qint64>();
    const qint64 count = countOfPages();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](qint64 r) { return r < 0 || r >= count; }),
        rows.end());
    // Sorting comes first because std::unique merges only equal neighbours.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The pages a command acts on: the selected ones or, with none selected, the current page. The
// result is sorted, has no duplicates, and is empty only when the document has no pages.
QList<qint64> PDFVarnelDocument::indexSetWithSelectedPages() const
{
    QList<qint64> rows = selectedPageIndexes();
    const qint64 count = countOfPages();
    // The count check also protects the clamp, whose upper bound would be -1 for an empty
    // document, below its lower bound.
    if (rows.isEmpty() && count > 0)
        rows << std::clamp<qint64>(currentPageIndex(), 0, count - 1);
    return rows;
}

// The same pages as objects, in ascending page order. An index that yields no page is left out, so
// callers get no null entries from here.
QList<std::shared_ptr<VRL_PDFPage>> PDFVarnelDocument::selectedPages() const
{
    QList<std::shared_ptr<VRL_PDFPage>> pages;
    for (qint64 i : indexSetWithSelectedPages())
        if (auto page = objectInPagesAtIndex(i))
            pages << page;
    return pages;
}

// ---- rotation -----------------------------------------------------------------------------

namespace {

// Turns the canvas's selected objects by the step; objects inside a group
// turn with their group only. Whether any object was there to turn.
bool rotateSelectedObjects(PDFVarnelDocument& document, double step)
{
    bool turned = false;
    for (const PDFVarnelDocument::Selectable& s : document.canvasSelectedObjects()) {
        if (auto* shape = dynamic_cast<VRL_Shape*>(s.object.get())) {
            // A grouped shape is passed over without counting as turned. A selection of nothing
            // but grouped shapes therefore returns false, and the rotate commands go on to the
            // pages.
            if (shape->group())
                continue;
            shape->undoableSetRotation(shape->rotation() + step);
            turned = true;
        } else if (auto* widget = dynamic_cast<plat::PDFAnnotationTextWidget*>(s.annotation.get())) {
            // Text widgets have no rotation step of their own here: the new angle is the current
            // one plus the step, set through a free function that takes the widget.
            undoableSetRotation(*widget, double(widget->rotation()) + step);
            turned = true;
        }
    }
    return turned;
}

} // namespace

// Objects turn by 22.5 degrees, so four calls make the quarter turn that a page makes in one. The
// focus test must stay ahead of rotateSelectedObjects in the condition, because that call already
// changes the objects.
void PDFVarnelDocument::rotateLeft()
{
    // With the keyboard on the canvas the selected objects turn; with none
    // selected there, the pages do.
    if (m_editing.canvasHasKeyboardFocus && m_editing.canvasHasKeyboardFocus()
        && rotateSelectedObjects(*this, -22.5)) {
        nameAction(text("Set rotation"));
        return;
    }
    const QList<qint64> indexes = indexSetWithSelectedPages();
    rotatePagesWithIndexes(indexes, -90);
    nameAction(indexes.size() == 1 ? text("Rotate page Left") : text("Rotate pages Left"));
}

// Mirrors rotateLeft with positive steps. The action is named after the turning, and its singular
// or plural form follows the number of pages acted on, which is one when the current page stands
// in for a missing selection.
void PDFVarnelDocument::rotateRight()
{
    // With the keyboard on the canvas the selected objects turn; with none
    // selected there, the pages do.
    if (m_editing.canvasHasKeyboardFocus && m_editing.canvasHasKeyboardFocus()
        && rotateSelectedObjects(*this, 22.5)) {
        nameAction(text("Set rotation"));
        return;
    }
    const QList<qint64> indexes = indexSetWithSelectedPages();
    rotatePagesWithIndexes(indexes, 90);
    nameAction(indexes.size() == 1 ? text("Rotate page right") : text("Rotate pages right"));
}

// Turns each listed page as its own undoable change, then puts the page list's selection and
// scroll position back and calls done. An index given twice would turn its page twice, so callers
// pass a list without duplicates, as indexSetWithSelectedPages returns.
void PDFVarnelDocument::rotatePagesWithIndexes(
    const QList<qint64>& indexes, double degrees, std::function<void()> done)
{
    // Taken before the first turn, since each turn emits pagesChanged and listeners may rebuild
    // the list. These are the list's own rows, not the indexes argument, so a page used only as
    // the fallback does not end up selected.
    const QList<qint64> rows = m_editing.selectedPageRows ? m_editing.selectedPageRows() : QList<qint64>();
    const int scroll = m_editing.pageListScrollPosition ? m_editing.pageListScrollPosition() : 0;
    QList<qint64> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    // The fraction is cut off here; pages are turned by whole degrees, and the callers above pass
    // 90 or -90.
    const int turn = int(degrees);
    for (qint64 i : sorted)
        if (auto page = objectInPagesAtIndex(i))
            undoableRotatePage(page, turn);
    QPointer<PDFVarnelDocument> self(this);
    auto restore = [self, rows, scroll, done = std::move(done)] {
        if (!self)
            return;
        if (self->m_editing.selectPageListRow)
            for (qint64 row : rows)
                self->m_editing.selectPageListRow(row);
        if (self->m_editing.setPageListScrollPosition)
            self->m_editing.setPageListScrollPosition(scroll);
        // Runs last, so the callback finds the selection and scroll position already restored.
        if (done)
            done();
    };
    // The turned pages keep their rotation: rebuilding them upright would
    // reload the document, which takes the turn (and every step before it)
    // out of the undo history and draws the pages' objects into their content.
    restore();
}

void PDFVarnelDocument::undoableRotatePage(const std::shared_ptr<VRL_PDFPage>& page, int degrees)
{
    if (!page)
        return;
    // Undo calls this same method with the opposite turn, which registers the original turn again,
    // and that gives redo. The closure holds the page by shared pointer, so the page outlives its
    // removal from the document.
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this, page, degrees] { undoableRotatePage(page, -degrees); });
    // In C++ the remainder keeps the sign of the left operand, so 360 is added and the remainder
    // taken again to land in 0 to 359. From 0, a turn of -90 gives -90, then 270; from 270, a turn
    // of 90 gives 360, then 0.
    page->setRotation((((page->rotation() + degrees) % 360) + 360) % 360);
    if (!canvasShowsImposedDocument())
        layoutDocumentView();
    emit pagesChanged();
}

// ---- boxes ----------------------------------------------------------------------------------

void PDFVarnelDocument::xSetBoundsForBoxOfPage(
    const QRectF& bounds, int box, const std::shared_ptr<VRL_PDFPage>& page)
{
    if (!page)
        return;
    const plat::PDFDisplayBox which = displayBox(box);
    // A rectangle without area unsets the box (the media box cannot be unset,
    // and a refused change leaves no undo step).
    if (bounds.isEmpty() && which == plat::PDFDisplayBox::Media)
        return;
    if (plat::UndoManager* um = undoManager()) {
        // Read before the change below, or undo would restore the new rectangle. The closure keeps
        // the unclamped box number, which is clamped again in the same way when it runs.
        const QRectF old = page->boundsForBox(which);
        um->registerUndo(this, [this, old, box, page] { xSetBoundsForBoxOfPage(old, box, page); });
    }
    // QRectF counts a negative width or height as empty too, so such rectangles are reduced to the
    // null rectangle before they reach the page.
    page->setBoundsForBox(bounds.isEmpty() ? QRectF() : bounds, which);
    layoutDocumentView();
}

// Unlike displayBox, this does not clamp: a number outside 0 to 4 logs a warning and gets a name
// of its own.
QString PDFVarnelDocument::nameOfDisplayBox(int box)
{
    switch (box) {
    case 0:
        return text("Media Box");
    case 1:
        return text("Crop Box");
    case 2:
        return text("Bleed Box");
    case 3:
        return text("Trim Box");
    case 4:
        return text("Art Box");
    default:
        qWarning("Invalid display box passed to x_nameOfDisplayBox:");
        return text("Invalid Display Box");
    }
}

// Builds the undo name for a box change. Without a page it returns an empty string, which is what
// the commands that act on several pages pass on to nameAction.
QString PDFVarnelDocument::actionNameForBoundsOfBoxOfPage(
    const QRectF& bounds, int box, const VRL_PDFPage* page) const
{
    if (!page)
        return QString();
    const QString pagePart = text("page %1").arg(page->userIndexInDocument());
    double values[4];
    if (box <= 0) {
        values[0] = bounds.x();
        values[1] = bounds.y();
        values[2] = bounds.width();
        values[3] = bounds.height();
    } else {
        // Boxes other than the media box are described against it: the origin of the part inside
        // it, then how much narrower and shorter the box is. For a media box of 0 0 612 792 and a
        // crop box of 36 36 540 720, the name reads 36 36 72 72.
        const QRectF media = page->boundsForBox(plat::PDFDisplayBox::Media);
        const QRectF inside = bounds.intersected(media);
        values[0] = inside.x();
        values[1] = inside.y();
        values[2] = media.width() - bounds.width();
        values[3] = media.height() - bounds.height();
    }
    // One arg call fills all six places together, so a percent sign and digit inside an inserted
    // text is not taken for another placeholder.
    return text("Set %1 of %2 to (%3 %4 %5 %6)")
        .arg(nameOfDisplayBox(box), pagePart, lengthString(values[0]), lengthString(values[1]),
            lengthString(values[2]), lengthString(values[3]));
}

// Returns whether the change was accepted. A width or height of exactly 0 is refused for every
// box, while a negative size is refused only for the media box; for the others it goes through and
// unsets the box.
bool PDFVarnelDocument::undoableSetBoundsForBoxOfPage(
    const QRectF& bounds, int box, const std::shared_ptr<VRL_PDFPage>& page)
{
    if (!page || bounds.width() == 0 || bounds.height() == 0
        || (bounds.isEmpty() && displayBox(box) == plat::PDFDisplayBox::Media))
        return false;
    // While an undo or redo runs, the step keeps the name it already has.
    if (!undoingOrRedoing(undoManager()))
        nameAction(actionNameForBoundsOfBoxOfPage(bounds, box, page.get()));
    xSetBoundsForBoxOfPage(bounds, box, page);
    return true;
}

void PDFVarnelDocument::undoableSetDisplayBoxOfPagesToThatOfPage(
    int box, const QList<std::shared_ptr<VRL_PDFPage>>& pages, const std::shared_ptr<VRL_PDFPage>& source)
{
    if (!source)
        return;
    const QRectF bounds = source->boundsForBox(displayBox(box));
    // The callers name the action afterwards.
    nameAction(actionNameForBoundsOfBoxOfPage(bounds, box, nullptr));
    for (const auto& page : pages) {
        if (!page || page == source)
            continue;
        // The scaling settings travel with the box, each through the page's own undoable setter,
        // so undo brings them back along with the bounds.
        xSetBoundsForBoxOfPage(bounds, box, page);
        page->undoableSetScalesToCurrentMediaBox(source->scalesToCurrentMediaBox());
        page->undoableSetScalesProportionately(source->scalesProportionately());
        page->undoableSetProportionateScalingAlignment(qint8(source->proportionateScalingAlignment()));
    }
}

void PDFVarnelDocument::undoableSetDisplayBoxOfSelectedPagesToThatOfPage(
    int box, const std::shared_ptr<VRL_PDFPage>& source)
{
    // With nothing selected, selectedPages gives the current page, so that page takes over the
    // source's box.
    undoableSetDisplayBoxOfPagesToThatOfPage(box, selectedPages(), source);
}

// Swaps the left and right margins and keeps size and vertical position. With a media box at x 10,
// 600 wide, and bounds at x 30, 500 wide, the new x is 20 + 600 - 30 - 500 = 90: the left margin
// goes from 20 to 80. Mirroring twice gives the original back.
QRectF PDFVarnelDocument::mirroredBounds(const QRectF& bounds, const QRectF& mediaBoxBounds)
{
    // Reflected about the vertical centre line of the media box as placed
    // on the page: its origin counts.
    const double x = 2 * mediaBoxBounds.x() + mediaBoxBounds.width() - bounds.x() - bounds.width();
    return QRectF(x, bounds.y(), bounds.width(), bounds.height());
}

void PDFVarnelDocument::undoableSetDisplayBoxOfPagesToBounds(int box,
    const QList<std::shared_ptr<VRL_PDFPage>>& pages, const QRectF& bounds, bool mirrorOnOppositePages,
    const QRectF& mediaBoxBounds, int controllingSide)
{
    // Computed once from the media box passed in, so all opposite pages get the same rectangle
    // whatever their own media boxes are.
    const QRectF mirrored = mirroredBounds(bounds, mediaBoxBounds);
    nameAction(actionNameForBoundsOfBoxOfPage(bounds, box, nullptr));
    for (const auto& page : pages) {
        if (!page)
            continue;
        const qint64 index = page->index();
        // controllingSide is the parity, 0 or 1, of the page indexes that take the bounds as
        // given. With 0, indexes 0, 2 and 4 stay unmirrored and 1 and 3 are mirrored. A page that
        // has no index in a document is not mirrored.
        const bool opposite
            = mirrorOnOppositePages && index != plat::PDFNotFound && int(index % 2) != controllingSide;
        xSetBoundsForBoxOfPage(opposite ? mirrored : bounds, box, page);
    }
}

void PDFVarnelDocument::undoableSetDisplayBoxOfSelectedPagesToBounds(int box, const QRectF& bounds,
    bool mirrorOnOppositePages, const QRectF& mediaBoxBounds, int controllingSide)
{
    undoableSetDisplayBoxOfPagesToBounds(
        box, selectedPages(), bounds, mirrorOnOppositePages, mediaBoxBounds, controllingSide);
}

// ---- content scaling ----------------------------------------------------------------------

void PDFVarnelDocument::undoableSetPageScalesToCurrentMediaBox(
    const std::shared_ptr<VRL_PDFPage>& page, bool on)
{
    if (!page)
        return;
    // The old value is captured before the setter overwrites it. Undo comes back through this
    // method, so it redraws the canvas as well and registers its own reverse.
    if (plat::UndoManager* um = undoManager()) {
        const bool old = page->scalesToCurrentMediaBox();
        um->registerUndo(this, [this, page, old] { undoableSetPageScalesToCurrentMediaBox(page, old); });
    }
    page->setScalesToCurrentMediaBox(on);
    setCanvasNeedsDisplay();
    nameAction((on ? text("Turn content scaling of page %1 on") : text("Turn content scaling of page %1 off"))
                   .arg(page->userIndexInDocument()));
}

void PDFVarnelDocument::undoableSetPageScalesProportionatelyToCurrentMediaBox(
    const std::shared_ptr<VRL_PDFPage>& page, bool on)
{
    if (!page)
        return;
    if (plat::UndoManager* um = undoManager()) {
        const bool old = page->scalesProportionately();
        um->registerUndo(
            this, [this, page, old] { undoableSetPageScalesProportionatelyToCurrentMediaBox(page, old); });
    }
    page->setScalesProportionately(on);
    setCanvasNeedsDisplay();
    nameAction((on ? text("Turn proportionate content scaling of page %1 on")
                   : text("Turn proportionate content scaling of page %1 off"))
                   .arg(page->userIndexInDocument()));
}

void PDFVarnelDocument::undoableSetPageProportionateContentScalingAlignment(
    const std::shared_ptr<VRL_PDFPage>& page, qint64 alignment)
{
    if (!page)
        return;
    // Same pattern as the two switches above, with the previous alignment in place of a boolean.
    if (plat::UndoManager* um = undoManager()) {
        const qint64 old = page->proportionateScalingAlignment();
        um->registerUndo(
            this, [this, page, old] { undoableSetPageProportionateContentScalingAlignment(page, old); });
    }
    page->setProportionateScalingAlignment(alignment);
    setCanvasNeedsDisplay();
    nameAction(
        text("Set proportionate content scaling alignment of page %1").arg(page->userIndexInDocument()));
}

// Only return code 1 switches the canvas to the media box; any other answer leaves the shown box
// alone.
void PDFVarnelDocument::mediaBoxChangedAlertDidEnd(int returnCode)
{
    if (returnCode == 1 && m_canvas.setDisplayBox)
        m_canvas.setDisplayBox(plat::PDFDisplayBox::Media);
}

// ---- boxes on screen ------------------------------------------------------------------------

void PDFVarnelDocument::showDisplayBoxOnScreen(quint64 bit)
{
    // Exclusive or flips the given bit, and the mask keeps the set within its four low bits. From
    // 5, bit 4 gives 1 and a second call gives 5 again; 16 changes nothing.
    m_working.onScreenDisplayBoxes ^= (bit & 15);
    setCanvasNeedsDisplay();
}

void PDFVarnelDocument::showAllDisplayBoxesOnScreen()
{
    // Sets the same four bits that the toggle can reach, so a repeated call changes nothing
    // further.
    m_working.onScreenDisplayBoxes = 15;
    setCanvasNeedsDisplay();
}

void PDFVarnelDocument::showNoDisplayBoxesOnScreen()
{
    m_working.onScreenDisplayBoxes = 0;
    setCanvasNeedsDisplay();
}

// Puts a redraw into the undo history. The closure calls this method, which registers itself
// again, so the canvas is redrawn on undo and on redo alike.
void PDFVarnelDocument::undoableRedrawPDFView()
{
    if (plat::UndoManager* um = undoManager())
        um->registerUndo(this, [this] { undoableRedrawPDFView(); });
    setCanvasNeedsDisplay();
}
