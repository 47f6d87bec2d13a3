// Crop-and-shift mode: dragging the edges of the displayed page box and
// shifting page contents, on the pressed page, the selected pages or all
// pages; the drag changes the boxes live and its mouse-up turns it into one
// undo step. A click on a page's tools button opens the settings popover.
#include "canvas/PageSurgeryState.h"
#include "canvas/VRL_PDFView.h"

#include "canvas/CropAndShiftPopovers.h"
#include "canvas/DragUndo.h"
#include "canvas/HitTesting.h"
#include "model/VRL_PDFPage.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/Popover.h"
#include "platform/undo/UndoManager.h"

#include <QMouseEvent>
#include <algorithm>

namespace {

// Mouse handlers that edit PDF page boxes in page space. The press stores the area hit; the first
// drag event latches it in m_areaBeingDragged, gathers the affected pages, copies their boxes and
// registers them with boxDrag, in that order. Each later event works out the new boxes from those
// copies and the whole distance since the press, so rounding and snapping do not add up. The
// release commits boxDrag, or, if nothing was tracked, may open the popover. All handlers share
// the state in m_pageSurgery, so the copies must be taken before any box changes.
constexpr int kEdges = VRLResizeAreaLeft | VRLResizeAreaTop | VRLResizeAreaRight | VRLResizeAreaBottom;

QString text(const char* s)
{
    return plat::tr(plat::kDefaultStringsTable, s);
}

// Compares raw document indexes: 0 and 2 match, 1 and 2 do not. A page that is not a VRL_PDFPage
// has no such index here and counts as matching, so dragPageContents does not skip it.
bool sameParity(const plat::PDFPage& a, const plat::PDFPage& b)
{
    const auto* va = dynamic_cast<const VRL_PDFPage*>(&a);
    const auto* vb = dynamic_cast<const VRL_PDFPage*>(&b);
    if (!va || !vb)
        return true;
    return va->rawIndexInDocument() % 2 == vb->rawIndexInDocument() % 2;
}

using Boxes = std::vector<std::pair<plat::PDFDisplayBox, QRectF>>;

// Sets boxes of a page and registers their former values as one call. The
// media box goes first both ways, so that the other boxes, which the page
// keeps within it, are never cut by a media box about to move.
void setBoxesUndoably(plat::UndoManager* um, const std::shared_ptr<VRL_PDFPage>& page, Boxes boxes)
{
    // The partition is stable, so boxes other than the media box keep the order the caller gave
    // them.
    std::stable_partition(
        boxes.begin(), boxes.end(), [](const auto& b) { return b.first == plat::PDFDisplayBox::Media; });
    // The former values must be read before the loop below writes, since setting the media box can
    // already change the others.
    Boxes former;
    for (const auto& [box, rect] : boxes)
        former.emplace_back(box, page->boundsForBox(box));
    // The undo action calls this function again with the former values, which registers the
    // opposite change and so provides redo. The captured shared pointer keeps the page alive as
    // long as the action exists. A null manager sets the boxes without any undo, as the live
    // restore in trackBoxesOfAffectedPages needs.
    if (um)
        um->registerUndo(page.get(), [um, page, former] { setBoxesUndoably(um, page, former); });
    for (const auto& [box, rect] : boxes)
        page->setBoundsForBox(rect, box);
    page->refreshPreviewCanvas();
}

} // namespace

// Decides at the press what a drag will do; moving over another edge later does not change it.
// Clearing boxDrag here matters because the mouse-up takes a non-empty one as proof that a drag
// took place.
void VRL_PDFView::cropAndShiftModeMouseDown(QMouseEvent*)
{
    const auto page = mouseDownPage();
    m_pageSurgery->boxDrag.clear();
    m_pageSurgery->mouseDownResizeArea = page
        ? VRL_HitTesting::resizeAreaForPoint(pageSpace(*page).toPage(m_mouseDownPoint),
            page->boundsForBox(displayBox()), cropAndShiftToolsRectForPage(*page))
        : 0;
}

void VRL_PDFView::cropAndShiftModeMouseDragged(QMouseEvent*)
{
    if (!mouseDownPage())
        return;
    // Zero means the drag has not been set up yet, so this block does its work on the first useful
    // event only. The area is latched first because trackBoxesOfAffectedPages chooses the boxes to
    // track from it.
    if (m_areaBeingDragged == 0) {
        m_areaBeingDragged = m_pageSurgery->mouseDownResizeArea;
        // A press with neither an edge nor the inside bit tracks nothing, which leaves boxDrag
        // empty and lets the mouse-up treat it as a click.
        if (!(m_areaBeingDragged & (kEdges | VRLResizeAreaInside)))
            return;
        collectAffectedPages();
        collectOriginalDisplayBoxesOfAffectedPages();
        trackBoxesOfAffectedPages();
    }
    if (m_resizePageDragInProgress || (m_areaBeingDragged & kEdges))
        dragPageResizeArea();
    else if (m_areaBeingDragged & VRLResizeAreaInside)
        dragPageContents();
}

// Picks the pages once, when the drag starts, so changing the modifier keys later does not alter
// the list. The Shift and Caps Lock test comes before Alt, so when it holds, the whole document is
// taken and Alt serves only as the parity filter in dragPageContents.
void VRL_PDFView::collectAffectedPages()
{
    m_affectedPages.clear();
    const auto pressed = mouseDownPage();
    if (plat::ModifierKeys::isKeyDown(plat::ModifierKeys::Shift | plat::ModifierKeys::CapsLock)) {
        if (const auto pdf = document())
            for (qint64 i = 0; i < pdf->pageCount(); ++i)
                m_affectedPages.push_back(pdf->pageAtIndex(i));
    } else if (plat::ModifierKeys::isAlternateKeyDown()) {
        if (m_varnelDocument)
            for (const auto& page : m_varnelDocument->selectedPages())
                m_affectedPages.push_back(page);
    } else if (pressed) {
        m_affectedPages.push_back(pressed);
    }
    // The pressed page takes part even if it is not selected: with pages 2 and 3 selected and a
    // press on page 5, the list becomes 5, 2, 3. Both drag methods may use its original boxes as
    // the reference for the other pages.
    if (pressed
        && std::find(m_affectedPages.begin(), m_affectedPages.end(), pressed) == m_affectedPages.end())
        m_affectedPages.insert(m_affectedPages.begin(), pressed);
}

void VRL_PDFView::collectOriginalDisplayBoxesOfAffectedPages()
{
    m_pageSurgery->originalBoxes.clear();
    for (const auto& page : m_affectedPages) {
        std::array<QRectF, 5> boxes;
        // The array index is the numeric value of the PDFDisplayBox, and
        // originalBoundsOfAffectedPage reads it back the same way; 0 is used as the media box and
        // 1 as the crop box.
        for (int box = 0; box < 5; ++box)
            boxes[size_t(box)] = page->boundsForBox(plat::PDFDisplayBox(box));
        m_pageSurgery->originalBoxes.emplace_back(page, boxes);
    }
}

void VRL_PDFView::clearOriginalDisplayBoxesOfAffectedPages()
{
    m_pageSurgery->originalBoxes.clear();
}

// Finds the page by address and gives no value for a page outside the snapshot or a box number
// outside 0 to 4. Callers skip the page in that case.
std::optional<QRectF> VRL_PDFView::originalBoundsOfAffectedPage(const plat::PDFPage& page, int box) const
{
    if (box < 0 || box > 4)
        return std::nullopt;
    for (const auto& [p, boxes] : m_pageSurgery->originalBoxes)
        if (p.get() == &page)
            return boxes[size_t(box)];
    return std::nullopt;
}

int VRL_PDFView::mouseDownResizeArea() const
{
    return m_pageSurgery->mouseDownResizeArea;
}

void VRL_PDFView::dragPageContents()
{
    const auto pressed = mouseDownPage();
    if (!pressed)
        return;
    // Both keys are read again on every drag event, unlike the page list, so pressing or releasing
    // them takes effect in mid-drag.
    const bool everyOther = plat::ModifierKeys::isAlternateKeyDown();
    const bool samePressed = plat::ModifierKeys::isCapsLockKeyDown();
    const VRL_PageSpace space = pageSpace(*pressed);
    QPointF a = space.toPage(m_mouseDownPoint);
    QPointF b = space.toPage(mouseDraggedPoint());
    // Both ends are aligned, not the difference, so that the shift runs from one grid point to
    // another.
    if (m_varnelDocument && m_varnelDocument->gridSettings().snapToGrid) {
        a = alignPointToGridSteps(a);
        b = alignPointToGridSteps(b);
    }
    const QPointF delta = b - a;
    for (const auto& page : m_affectedPages) {
        // With Caps Lock on, every page takes its boxes from the pressed page and so ends up with
        // the same ones; otherwise each page moves from its own start.
        const plat::PDFPage& reference = samePressed ? *pressed : *page;
        if (everyOther && !sameParity(*page, *pressed))
            continue;
        const auto media = originalBoundsOfAffectedPage(reference, 0);
        const auto crop = originalBoundsOfAffectedPage(reference, 1);
        if (!media || !crop)
            continue;
        // The boxes move against the drag, so the contents follow the mouse.
        page->setBoundsForBox(
            QRectF(media->topLeft() - delta, reference.boundsForBox(plat::PDFDisplayBox::Media).size()),
            plat::PDFDisplayBox::Media);
        // With a media origin of (0, 0), a crop origin of (10, 10) and a delta of (30, -5), the
        // media box goes to (-30, 5) and the crop box to (-20, 15), so the two keep their relative
        // position.
        page->setBoundsForBox(QRectF(crop->topLeft() - delta, crop->size()), plat::PDFDisplayBox::Crop);
    }
    setNeedsDisplay(true);
}

void VRL_PDFView::dragPageResizeArea()
{
    const auto pressed = mouseDownPage();
    if (!pressed)
        return;
    // While this flag is set, cropAndShiftModeMouseDragged keeps coming here without looking at
    // the area bits.
    m_resizePageDragInProgress = true;
    const VRL_PageSpace space = pageSpace(*pressed);
    const QPointF delta = space.toPage(mouseDraggedPoint()) - space.toPage(m_mouseDownPoint);
    const double factor = VRL_factorForPageResize(int(displayMode()), m_areaBeingDragged);
    const bool samePressed = plat::ModifierKeys::isCapsLockKeyDown();
    // Stays empty when the grid is off; VRL_resizedBox receives it either way.
    std::function<QPointF(const QPointF&)> snap;
    if (m_varnelDocument && m_varnelDocument->gridSettings().snapToGrid)
        snap = [this](const QPointF& p) { return alignPointToGridSteps(p); };
    const int box = int(displayBox());
    for (const auto& page : m_affectedPages) {
        // The start is the box as it was before the drag, never the one set by the last event,
        // because delta already covers the whole distance from the press.
        const auto start = originalBoundsOfAffectedPage(samePressed ? *pressed : *page, box);
        if (start)
            page->setBoundsForBox(
                VRL_resizedBox(*start, m_areaBeingDragged, delta, factor, snap), plat::PDFDisplayBox(box));
    }
    // Resizing the displayed box changes the room the page takes up, so the view is laid out
    // again, not just redrawn as for a shift.
    layoutDocumentView();
    forceCursorUpdate();
}

// The boxes a drag writes (its resize the displayed box; its shift the media
// and crop boxes) on every affected page, tracked together per page so that
// the media box goes first whichever way they are set.
void VRL_PDFView::trackBoxesOfAffectedPages()
{
    VRL_DragUndo& drag = m_pageSurgery->boxDrag;
    drag.clear();
    std::vector<plat::PDFDisplayBox> written;
    if (m_areaBeingDragged & kEdges)
        written.push_back(displayBox());
    else
        written = { plat::PDFDisplayBox::Media, plat::PDFDisplayBox::Crop };
    plat::UndoManager* um = m_varnelDocument ? m_varnelDocument->undoManager() : nullptr;
    for (const auto& page : m_affectedPages) {
        const auto vrl = VRL_PDFPage::cast(page);
        if (!vrl)
            continue;
        // Three functions go in per page: one reads the boxes, one sets them without undo and one
        // sets them with undo. They share the list of written boxes, so exactly those are restored
        // and set again.
        drag.track<Boxes>(
            [vrl, written] {
                Boxes boxes;
                for (const plat::PDFDisplayBox box : written)
                    boxes.emplace_back(box, vrl->boundsForBox(box));
                return boxes;
            },
            [vrl](const Boxes& boxes) { setBoxesUndoably(nullptr, vrl, boxes); },
            [um, vrl](const Boxes& boxes) { setBoxesUndoably(um, vrl, boxes); });
    }
}

void VRL_PDFView::cropAndShiftModeMouseUp(QMouseEvent*)
{
    const auto pressed = mouseDownPage();
    // m_areaBeingDragged must still hold its value here, since it decides the name of the undo
    // step.
    if (!m_pageSurgery->boxDrag.isEmpty()) {
        // Every box the drag wrote, on every affected page, goes back to where
        // it started and is set again undoably: one step undoes all of it.
        const QString name = (m_areaBeingDragged & kEdges)
            ? text("Resize %@")
                  .replace(QLatin1String("%@"),
                      VRL_displayNameForDisplayBox(int(displayBox())).value_or(QString()))
            : text("Shift Page Contents");
        m_pageSurgery->boxDrag.commit(m_varnelDocument ? m_varnelDocument->undoManager() : nullptr, name);
        layoutDocumentView();
        return;
    }
    if (!pressed)
        return;
    const QPointF pressPoint = pageSpace(*pressed).toPage(m_mouseDownPoint);
    // The press point counts, not the release point.
    if (cropAndShiftToolsRectForPage(*pressed).contains(pressPoint))
        showCropAndShiftSettingsController();
}

// ---- the settings popover ------------------------------------------------------------------------

void VRL_PDFView::showCropAndShiftSettingsController()
{
    const auto page = VRL_PDFPage::cast(mouseDownPage());
    if (!page || !m_varnelDocument)
        return;
    // An open popover is closed without animation before its replacement is set up.
    if (m_popover && m_popover->isShown()) {
        m_popover->setAnimates(false);
        m_popover->close();
    }
    VRL_PageGeometryPopover* controller = nullptr;
    if (displayBox() == plat::PDFDisplayBox::Media)
        controller = new VRL_CropAndShiftSettingsViewControllerMediaBox(*this, page);
    else
        controller
            = new VRL_CropAndShiftSettingsViewControllerSecondaryDisplayBox(*this, page, int(displayBox()));
    plat::Popover* popover = setupPopoverWithController(controller);
    connect(popover, &plat::Popover::aboutToClose, controller, &VRL_PageGeometryPopover::popoverWillClose);
    // The tools rectangle is in page space and has to be converted for the viewport; toAlignedRect
    // rounds outwards, so the anchor covers all of it.
    const QRectF anchor = pageSpace(*page).rectToView(cropAndShiftToolsRectForPage(*page));
    popover->show(anchor.toAlignedRect(), viewport(), plat::Popover::Edge::MaxY);
}
