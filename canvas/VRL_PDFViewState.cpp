// The canvas's part of the window state, its popover, the redisplay and
// layout that reach the assistant canvas, and the pages that arrive through
// the thumbnail view.
#include "canvas/VRL_PDFView.h"

#include "canvas/SelectionAnnouncer.h"

#include "document/DocumentWindow.h"
#include "model/VRL_PDFPage.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdf/PDFSelection.h"
#include "platform/ui/Popover.h"

#include <QLabel>
#include <QPointer>

namespace {

namespace key {
// These names are the contract between canvasRestorableState and restoreCanvasState. Renaming one
// makes states saved earlier lose that value, since the restoring side takes an unknown key as
// missing.
const QString destinationPageIndex = QStringLiteral("destinationPageIndex");
const QString destinationPoint = QStringLiteral("destinationPoint");
const QString restoreSelection = QStringLiteral("RestoreCurrentSelection");
// Holds a list of maps, one for each selected line, whose keys are pageIndex, bounds and
// colorData.
const QString selectionsByLine = QStringLiteral("currentSelectionsByLine");
const QString pageIndex = QStringLiteral("pageIndex");
const QString bounds = QStringLiteral("bounds");
const QString colorData = QStringLiteral("colorData");
const QString viewMode = QStringLiteral("viewMode");
} // namespace key

// Takes the first controller of the right class; null when there is no document or none of its
// windows has one, so callers must test the result.
DocumentWindowController* windowOf(PDFVarnelDocument* document)
{
    if (!document)
        return nullptr;
    for (plat::WindowController* wc : document->windowControllers())
        if (auto* window = qobject_cast<DocumentWindowController*>(wc))
            return window;
    return nullptr;
}

} // namespace

// ---- window state -------------------------------------------------------------------------------

QVariantMap VRL_PDFView::canvasRestorableState() const
{
    QVariantMap state;
    const auto pdf = document();
    const plat::PDFDestination destination = currentDestination();
    if (pdf && destination.page()) {
        const qint64 index = pdf->indexForPage(destination.page().get());
        // A destination whose page is not in the document is left out entirely. Restoring then
        // falls back to index 0, the first page.
        if (index >= 0 && index < pdf->pageCount()) {
            state.insert(key::destinationPageIndex, index);
            state.insert(key::destinationPoint, destination.point());
        }
    }
    const plat::PDFSelection& selection = currentSelection();
    // This flag is written in either case, so a state saved without a selection says so plainly.
    state.insert(key::restoreSelection, pdf && !selection.isEmpty());
    if (pdf && !selection.isEmpty()) {
        QVariantList lines;
        // A line is stored as a page index and a rectangle, not as text or character positions.
        // Restoring asks the page again for whatever text lies in that rectangle.
        for (const plat::PDFSelection& line : selection.selectionsByLine()) {
            const auto pages = line.pages();
            if (pages.empty())
                continue;
            QVariantMap entry;
            entry.insert(key::pageIndex, pdf->indexForPage(pages.front().get()));
            entry.insert(key::bounds, line.boundsForPage(pages.front().get()));
            // Without a colour the key is left out, and the restoring side then leaves the line's
            // colour as it is. The text form includes alpha: half-transparent red is stored as
            // #80ff0000.
            if (line.color().isValid())
                entry.insert(key::colorData, line.color().name(QColor::HexArgb).toLatin1());
            lines.append(entry);
        }
        state.insert(key::selectionsByLine, lines);
    }
    // Free rotation is never restored: it reopens in text mode.
    state.insert(key::viewMode, m_viewMode == VRLViewModeFreeRotation ? int(VRLViewModeText) : m_viewMode);
    state.insert(plat::PDFViewStateKey::DisplayBox, int(displayBox()));
    state.insert(plat::PDFViewStateKey::ScaleFactor, scaleFactor());
    state.insert(plat::PDFViewStateKey::AutoScales, autoScales());
    state.insert(plat::PDFViewStateKey::DisplayMode, int(displayMode()));
    state.insert(plat::PDFViewStateKey::DisplaysPageBreaks, displaysPageBreaks());
    state.insert(plat::PDFViewStateKey::DisplaysAsBook, displaysAsBook());
    return state;
}

// Treats the map as untrusted in its ranges: numbers are checked before they are cast to an
// enumeration or used as an index, and a missing value leaves the present setting alone. The view
// settings come first, then the selection, then the scroll position.
void VRL_PDFView::restoreCanvasState(const QVariantMap& state)
{
    bool ok = false;
    int mode = state.value(key::viewMode).toInt(&ok);
    // Free rotation is never restored; unknown modes read as text mode.
    if (!ok || mode < VRLViewModeText || mode > VRLViewModeSplitPages)
        mode = VRLViewModeText;
    if (mode != m_viewMode)
        setViewMode(mode, false);

    // Empty when the value is missing or outside 0 to 4. The result is kept because it is needed a
    // second time at the end.
    const auto box = [&]() -> std::optional<plat::PDFDisplayBox> {
        bool valid = false;
        const int b = state.value(plat::PDFViewStateKey::DisplayBox).toInt(&valid);
        if (!valid || b < 0 || b > 4)
            return std::nullopt;
        return plat::PDFDisplayBox(b);
    }();
    if (box)
        setDisplayBox(*box);
    if (state.contains(plat::PDFViewStateKey::ScaleFactor)) {
        const double scale = state.value(plat::PDFViewStateKey::ScaleFactor).toDouble(&ok);
        // Zero or a negative scale is passed over, and the present scale stays.
        if (ok && scale > 0)
            setScaleFactor(scale);
    }
    // Applied after the scale factor, so the saved flag has the last word whatever setting the
    // scale did to it.
    if (state.contains(plat::PDFViewStateKey::AutoScales))
        setAutoScales(state.value(plat::PDFViewStateKey::AutoScales).toBool());
    if (state.contains(plat::PDFViewStateKey::DisplayMode)) {
        const int layout = state.value(plat::PDFViewStateKey::DisplayMode).toInt(&ok);
        if (ok && layout >= 0 && layout <= 3)
            setDisplayMode(plat::PDFDisplayMode(layout));
    }
    if (state.contains(plat::PDFViewStateKey::DisplaysPageBreaks))
        setDisplaysPageBreaks(state.value(plat::PDFViewStateKey::DisplaysPageBreaks).toBool());
    if (state.contains(plat::PDFViewStateKey::DisplaysAsBook))
        setDisplaysAsBook(state.value(plat::PDFViewStateKey::DisplaysAsBook).toBool());

    const auto pdf = document();
    if (pdf && state.value(key::restoreSelection).toBool()) {
        plat::PDFSelection selection;
        for (const QVariant& v : state.value(key::selectionsByLine).toList()) {
            const QVariantMap entry = v.toMap();
            const qint64 index = entry.value(key::pageIndex).toLongLong(&ok);
            // The document may have fewer pages now than when the state was saved; an entry for a
            // missing page is dropped and the rest of the selection is still restored.
            if (!ok || index < 0 || index >= pdf->pageCount())
                continue;
            const auto page = pdf->pageAtIndex(index);
            if (!page)
                continue;
            plat::PDFSelection line = page->selectionForRect(entry.value(key::bounds).toRectF());
            // A missing entry gives an empty name, which QColor reads as an invalid colour.
            const QColor colour(QString::fromLatin1(entry.value(key::colorData).toByteArray()));
            if (colour.isValid())
                line.setColor(colour);
            selection.addSelection(line);
        }
        // This also runs when every entry was dropped, and the selection is then empty.
        setCurrentSelection(selection);
    }

    if (pdf && pdf->pageCount() > 0) {
        const qint64 index = state.value(key::destinationPageIndex, 0).toLongLong();
        const QPointF point = state.value(key::destinationPoint).toPointF();
        if (index >= 0 && index < pdf->pageCount()) {
            // The jump is queued and runs later, after the settings and the last box check below.
            // By then the canvas or the page may be gone, so both are held weakly and tested
            // before use.
            QPointer<VRL_PDFView> self(this);
            std::weak_ptr<plat::PDFPage> page = pdf->pageAtIndex(index);
            plat::Dispatch::mainAsync([self, page, point] {
                if (auto p = page.lock(); self && p)
                    self->definitelyGoToDestination(plat::PDFDestination(p, point));
            });
        }
    }
    // The box was set first, and the steps after it may have changed it; it is set again only if
    // it no longer matches.
    if (box && *box != displayBox())
        setDisplayBox(*box);
}

// ---- popover ------------------------------------------------------------------------------------

plat::Popover* VRL_PDFView::setupPopoverWithController(QWidget* content)
{
    // An old popover is disconnected before it is replaced. If its closed signal still reached
    // popoverClosed, that slot would drop and delete the new popover, which m_popover points to by
    // then.
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->deleteLater();
    }
    m_popover = new plat::Popover(content, this);
    m_popover->setAnimates(true);
    m_popover->setBehavior(plat::Popover::Behavior::Semitransient);
    connect(m_popover, &plat::Popover::closed, this, &VRL_PDFView::popoverClosed);
    return m_popover;
}

// Only asks the popover to close; m_popover is cleared in popoverClosed, when the signal arrives.
void VRL_PDFView::closePopover()
{
    if (m_popover)
        m_popover->close();
}

void VRL_PDFView::popoverClosed()
{
    if (!m_popover)
        return;
    // This runs inside the popover's own signal, so deletion has to wait for the event loop. The
    // member is cleared first, so a second call finds null and does nothing.
    plat::Popover* closed = m_popover;
    m_popover = nullptr;
    closed->disconnect(this);
    closed->deleteLater();
}

// ---- redisplay and layout -------------------------------------------------------------------------

plat::PDFView* VRL_PDFView::assistantShowingSamePDF() const
{
    // Null unless the window's assistant is a different view on the very same document object. The
    // test against this canvas also stops the calls below from going round in circles when the
    // assistant is itself such a canvas.
    DocumentWindowController* window = windowOf(m_varnelDocument);
    plat::PDFView* assistant = window ? window->assistantPreviewCanvas() : nullptr;
    if (!assistant || assistant == this || !document() || assistant->document() != document())
        return nullptr;
    return assistant;
}

void VRL_PDFView::setNeedsDisplay(bool flag)
{
    // The drawing objects, detached contents, watermarks, labels and marks
    // are drawn into the page images: a change of any of them asks for new
    // images (the old ones stay shown until then).
    if (!flag)
        return;
    // The active object comes first in the list, followed by the selected ones, each by identity
    // only.
    QList<const void*> selection { m_activePageObject.identity() };
    for (const Selectable& s : m_selectedObjects)
        selection << s.identity();
    VRL_SelectionAnnouncer::of(this)->note(selection);
    redrawPages();
    // The assistant is asked to redraw its pages directly and not through setNeedsDisplay, so this
    // canvas's selection is not noted for it as well.
    if (plat::PDFView* assistant = assistantShowingSamePDF())
        assistant->redrawPages();
}

// The canvas is laid out first, then the assistant. The assistant's own call finds no further view
// to pass the layout on to.
void VRL_PDFView::layoutDocumentView()
{
    plat::PDFView::layoutDocumentView();
    if (plat::PDFView* assistant = assistantShowingSamePDF())
        assistant->layoutDocumentView();
}

// Called after pages may have come in through the thumbnails. It walks the whole document, because
// nothing tells it which pages are new.
void VRL_PDFView::thumbnailViewDocumentEdited()
{
    const auto pdf = document();
    if (!pdf)
        return;
    for (qint64 i = 0, n = pdf->pageCount(); i < n; ++i) {
        auto page = std::dynamic_pointer_cast<VRL_PDFPage>(pdf->pageAtIndex(i));
        // A page that already has its original media box is taken as set up and skipped, so
        // repeated calls do not strip the links of pages that have long been in the document.
        if (!page || !page->originalMediaBox().isNull())
            continue;
        // A name the page brought along is kept; only a nameless page gets the general one.
        if (page->sourceName().isEmpty())
            page->setSourceName(plat::tr(plat::kDefaultStringsTable, "Imported Page"));
        page->removeLinkAnnotations();
        page->finishSetup();
    }
    // The status text is cleared even when no new page was found.
    if (DocumentWindowController* window = windowOf(m_varnelDocument))
        if (QLabel* label = window->statusBarLeftSideLabel())
            label->clear();
}
