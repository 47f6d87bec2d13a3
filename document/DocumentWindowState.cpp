// What the window does once it is loaded (the cached state applied, the
// open warning shown), files dropped on it, and the window's part of the
// state a document keeps between openings of its file: frame, full screen,
// panes and dividers, lists, thumbnails, the assistant canvas, the outline's
// open items; and the page view's own part.
#include "document/DocumentWindow.h"
#include "document/DocumentWindowParts.h"
#include "document/PDFVarnelDocument.h"

#include "model/VRL_PDFDocument.h"
#include "platform/base/Dispatch.h"
#include "platform/l10n/Strings.h"
#include "platform/pdf/PDFDocument.h"
#include "platform/pdf/PDFOutline.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/KeyedArchiver.h"
#include "platform/store/KeyedUnarchiver.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Error.h"
#include "platform/ui/WindowPlacement.h"

#include <QMainWindow>
#include <QScrollBar>
#include <QStandardItemModel>

#include <cmath>
#include <limits>

namespace {

const QString kFrame = QStringLiteral("windowFrame");

// Gives 0 when the split view is missing or has no such divider, so the encoder can write each
// position without checking first.
double dividerPosition(const plat::SplitView* view, int divider)
{
    return view && divider < view->dividerCount() ? view->positionOfDivider(divider) : 0;
}

} // namespace

void DocumentWindowController::windowDidLoadHook()
{
    PDFVarnelDocument* document = m_varnelDocument;
    if (!document)
        return;
    // Shift or Option held while the file opens keeps the cached state.
    document->restoreCachedWindowRestorationState();
    // A large file whose page objects are still being checked: a page found
    // not to load is told when the check finds it (pagesReadAgain()).
    const auto pdf = document->sourcePDFDocument();
    // With no PDF there is no check to wait for, so the warning is tried at once. While the page
    // tree is still being checked it is held back, since openWarning() could not yet speak for the
    // pages left to check.
    if (!pdf || pdf->pageTreeChecked())
        showOpenWarning();
}

void DocumentWindowController::showOpenWarning()
{
    PDFVarnelDocument* document = m_varnelDocument;
    if (!document || m_openWarningShown)
        return;
    // An empty warning returns before the flag is set, so a later call can still show one that
    // turns up afterwards.
    const QString warning = document->openWarning();
    if (warning.isEmpty())
        return;
    // Told once, on the window, after it has appeared.
    m_openWarningShown = true;
    // The sheet is opened from a later turn of the main queue, by which time the controller may
    // have been deleted, closed or left without a window. The guarded pointer and the checks
    // inside cover those cases. The flag is already set by then, so a second call made in between
    // does not queue a second sheet.
    QPointer<DocumentWindowController> self(this);
    plat::Dispatch::mainAsync([self, warning] {
        if (!self || !self->isWindowLoaded() || self->isClosed())
            return;
        auto* alert = new plat::Alert;
        alert->setObjectName(QStringLiteral("openWarningAlert"));
        alert->setAlertStyle(plat::Alert::Style::Warning);
        alert->setMessageText(
            plat::tr(plat::kDefaultStringsTable, "Some pages of this file could not be read."));
        alert->setInformativeText(warning);
        alert->beginSheet(self->window(), [](int) {});
    });
}

void DocumentWindowController::openDroppedFiles(const QStringList& paths)
{
    // A running application object takes the whole list in one call. Without one, each path is
    // opened through the shared document controller, and a failure is presented for that file
    // alone while the others go on.
    if (plat::Application* app = plat::Application::instance()) {
        app->openFiles(paths);
        return;
    }
    for (const QString& path : paths)
        plat::DocumentController::shared()->openDocument(
            QUrl::fromLocalFile(path), true, [](plat::Document* document, bool, const plat::Error& error) {
                if (!document && !error.isNull())
                    plat::presentError(nullptr, error);
            });
}

// Writes the page view's part of the state under the keys that restorePageViewState() reads. The
// two methods spell the keys separately, so a key renamed in one must be renamed in the other.
// Enumerations are kept as integers and range-checked when read back.
void DocumentWindowController::encodePageViewState(const plat::PDFView& view, plat::KeyedArchiver& coder)
{
    const std::shared_ptr<plat::PDFDocument> pdf = view.document();
    const plat::PDFDestination destination = view.currentDestination();
    if (pdf && destination.page()) {
        // The destination's page may no longer belong to the document, so its index is checked
        // before it is kept. When the check fails, neither page nor point is written, and the two
        // stay a pair.
        const qint64 index = pdf->indexForPage(destination.page().get());
        if (index >= 0 && index < pdf->pageCount()) {
            coder.encodeInt64(index, QStringLiteral("destinationPageIndex"));
            coder.encodePoint(destination.point(), QStringLiteral("destinationPoint"));
        }
    }
    coder.encodeInt64(qint64(view.displayBox()), QStringLiteral("displayBox"));
    coder.encodeDouble(view.scaleFactor(), QStringLiteral("scaleFactor"));
    coder.encodeBool(view.autoScales(), QStringLiteral("autoScales"));
    coder.encodeInt64(qint64(view.displayMode()), QStringLiteral("displayMode"));
    coder.encodeBool(view.displaysPageBreaks(), QStringLiteral("displaysPageBreaks"));
    coder.encodeBool(view.displaysAsBook(), QStringLiteral("displaysAsBook"));
}

// Applies only the settings whose keys are present, so a state that lacks some leaves the view's
// own values in place. Layout settings go first and the page after them, because a change of box,
// scale or mode can shift what is on screen.
void DocumentWindowController::restorePageViewState(plat::PDFView& view, plat::KeyedUnarchiver& coder)
{
    const auto has = [&](const char* key) { return coder.containsValueForKey(QLatin1String(key)); };
    // Casting an unknown integer to the enumeration would give a box the view does not know.
    // Values below 0 or above Art give nothing, and the view keeps its current box.
    const auto box = [&]() -> std::optional<plat::PDFDisplayBox> {
        const qint64 value = coder.decodeInt64(QStringLiteral("displayBox"));
        if (value < 0 || value > qint64(plat::PDFDisplayBox::Art))
            return std::nullopt;
        return plat::PDFDisplayBox(value);
    };
    if (has("displayBox"))
        if (const auto b = box())
            view.setDisplayBox(*b);
    if (has("scaleFactor")) {
        const double scale = coder.decodeDouble(QStringLiteral("scaleFactor"));
        // A scale of 0, a negative one, an infinity or a NaN is dropped, and the view keeps the
        // scale it has.
        if (std::isfinite(scale) && scale > 0)
            view.setScaleFactor(scale);
    }
    // Set after the scale factor, so the kept flag has the last word if setting a scale changes
    // automatic scaling.
    if (has("autoScales"))
        view.setAutoScales(coder.decodeBool(QStringLiteral("autoScales")));
    if (has("displayMode")) {
        const qint64 mode = coder.decodeInt64(QStringLiteral("displayMode"));
        // The kept mode is cast to an enumeration, so only 0 to 3 pass; a stored 4 leaves the mode
        // unchanged.
        if (mode >= 0 && mode <= 3)
            view.setDisplayMode(plat::PDFDisplayMode(mode));
    }
    if (has("displaysPageBreaks"))
        view.setDisplaysPageBreaks(coder.decodeBool(QStringLiteral("displaysPageBreaks")));
    if (has("displaysAsBook"))
        view.setDisplaysAsBook(coder.decodeBool(QStringLiteral("displaysAsBook")));
    // The page goes last, once the layout above is in place.
    const std::shared_ptr<plat::PDFDocument> pdf = view.document();
    const qint64 index = coder.decodeInt64(QStringLiteral("destinationPageIndex"));
    // The file may have fewer pages now than when the state was kept. An index of 12 in a document
    // of 10 pages is skipped, and the view stays where it is.
    if (pdf && index >= 0 && index < pdf->pageCount()) {
        const QPointF point = coder.decodePoint(QStringLiteral("destinationPoint"));
        if (const std::shared_ptr<plat::PDFPage> page = pdf->pageAtIndex(int(index)))
            view.goToDestination(plat::PDFDestination(page, point));
    }
    // The box is compared once more after the other settings and the jump to the page, and set
    // again only if one of them has moved the view off the kept box.
    if (has("displayBox"))
        if (const auto b = box(); b && *b != view.displayBox())
            view.setDisplayBox(*b);
}

// Collects the window's state into one archive, from which restoreWindowFrame(),
// restoreListsAndPanes() and restoreThumbnailsAndOutline() each read a part. Apart from the
// frame's key, the keys are written out in both places and must stay the same in both.
void DocumentWindowController::encodeRestorableState(plat::KeyedArchiver& coder)
{
    QMainWindow* window = isWindowLoaded() ? mainWindow() : nullptr;
    // normalGeometry() is the frame the window has when neither maximised nor full screen. Keeping
    // it lets a window closed in full screen return to its ordinary size later, with full screen
    // kept as a flag of its own.
    const QRect frame = window ? window->normalGeometry() : QRect();
    coder.encodeRect(QRectF(frame), kFrame);
    // Without a loaded window the archive holds only an empty frame. restoreWindowFrame() asks for
    // a positive width and height, so that frame changes nothing.
    if (!window)
        return;
    coder.encodeDouble(m_listsReference, QStringLiteral("listsTabViewReferenceWidth"));
    coder.encodeDouble(m_bookmarksReference, QStringLiteral("bookmarksListReferenceWidth"));
    // Visibility is kept apart from the divider positions, since it decides on restoring whether
    // the kept position is used or the pane is closed.
    coder.encodeBool(!isShowingLeftSideList(), QStringLiteral("leftSideListsHidden"));
    coder.encodeBool(!isShowingBookmarksList(), QStringLiteral("outlineListHidden"));
    coder.encodeDouble(
        dividerPosition(m_splitView, 0), QStringLiteral("mainSplitViewPositionOfDividerAtIndex0"));
    coder.encodeDouble(
        dividerPosition(m_splitView, 1), QStringLiteral("mainSplitViewPositionOfDividerAtIndex1"));
    coder.encodeDouble(dividerPosition(m_bookmarksSplitView, 0),
        QStringLiteral("bookmarksSplitViewPositionOfDividerAtIndex0"));
    // The size of the second pane along the split view, or 0 when there are fewer than two panes.
    const QList<int> outlineSizes = m_bookmarksSplitView ? m_bookmarksSplitView->sizes() : QList<int>();
    coder.encodeDouble(outlineSizes.size() > 1 ? outlineSizes.at(1) : 0, QStringLiteral("outlineListHeight"));
    // One key per segment, ending in 0, 1 and 2. A missing control counts as nothing selected.
    for (int s = 0; s < 3; ++s)
        coder.encodeBool(m_sections && m_sections->isSelected(s),
            QStringLiteral("activeViewSectionsSegmentedControlIsSelectedForSegment%1").arg(s));
    coder.encodeInt64(m_activeList ? m_activeList->selectedSegment() : 0,
        QStringLiteral("activeListSegmentedControlSelectedSegment"));
    const QPointF scroll = m_pageList
        ? QPointF(m_pageList->horizontalScrollBar()->value(), m_pageList->verticalScrollBar()->value())
        : QPointF();
    coder.encodePoint(scroll, QStringLiteral("pageListViewScrollPoint"));
    // On restoring, the presence of this size also decides whether the slider's value is read, so
    // the two belong together.
    if (m_thumbnails)
        coder.encodeSize(QSizeF(m_thumbnails->thumbnailSize()), QStringLiteral("thumbnailViewSize"));
    if (m_thumbnailSlider)
        coder.encodeDouble(m_thumbnailSlider->value(), QStringLiteral("thumbnailSizeSliderDoubleValue"));
    coder.encodeBool(window->isFullScreen(), QStringLiteral("isInFullScreen"));
    coder.encodeDouble(
        dividerPosition(m_canvasSplitView, 0), QStringLiteral("canvasSplitViewPositionOfDividerAtIndex0"));
    coder.encodeBool(m_hideAssistantDivider, QStringLiteral("canvasSplitViewHideDivider"));
    // Qt::Horizontal puts the panes side by side, which makes the divider itself vertical; the key
    // names the divider's direction. restoreListsAndPanes() maps it back the same way.
    coder.encodeBool(m_canvasSplitView && m_canvasSplitView->orientation() == Qt::Horizontal,
        QStringLiteral("canvasSplitViewIsVertical"));
    const std::shared_ptr<plat::PDFDocument> assistantPdf = m_assistant ? m_assistant->document() : nullptr;
    coder.encodeBool(assistantPdf != nullptr, QStringLiteral("assistantPreviewCanvasHasDocument"));
    if (assistantPdf) {
        const plat::PDFDestination destination = m_assistant->currentDestination();
        // -1 stands for a destination without a page, so the range check below leaves out both
        // index and point.
        const qint64 index = destination.page() ? assistantPdf->indexForPage(destination.page().get()) : -1;
        if (index >= 0 && index < assistantPdf->pageCount()) {
            coder.encodeInt64(index, QStringLiteral("assistantCanvasDestinationPageIndex"));
            coder.encodePoint(destination.point(), QStringLiteral("assistantCanvasDestinationPoint"));
        }
    }
    const std::shared_ptr<VRL_PDFDocument> pdf
        = m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr;
    // A locked document is not asked for its outline, so its state carries no open flags.
    const std::shared_ptr<plat::PDFOutline> root = pdf && !pdf->isLocked() ? pdf->outlineRoot() : nullptr;
    if (root && root->numberOfChildren() > 0) {
        QVariantList flags;
        // One flag for each top-level item, in order; deeper levels are not kept. Three items with
        // only the second open give false, true, false. A missing child still adds false, so that
        // positions in the list keep matching the items.
        for (qint64 i = 0; i < root->numberOfChildren(); ++i) {
            const std::shared_ptr<plat::PDFOutline> child = root->childAtIndex(i);
            flags.append(child && child->isOpen());
        }
        coder.encodeObject(flags, QStringLiteral("outlineOpenFlags"));
    }
}

void DocumentWindowController::restoreWindowFrame(plat::KeyedUnarchiver& coder)
{
    QMainWindow* window = mainWindow();
    if (!window)
        return;
    if (coder.containsValueForKey(kFrame)) {
        // toAlignedRect() gives the smallest whole-number rectangle that holds the kept one, so a
        // fractional size grows instead of being cut: from an origin of 0, a width of 800.4
        // becomes 801.
        const QRect frame = coder.decodeRect(kFrame).toAlignedRect();
        if (frame.width() > 0 && frame.height() > 0) {
            window->setGeometry(frame);
            // A frame kept on a larger screen (or one no longer there)
            // comes back within this one.
            plat::WindowPlacement::fitOnScreen(window);
        }
    }
    if (coder.containsValueForKey(QStringLiteral("isInFullScreen"))
        && coder.decodeBool(QStringLiteral("isInFullScreen"))) {
        QPointer<DocumentWindowController> self(this);
        // Left to a later turn of the main queue, after the frame above is in place.
        // toggleFullScreen() would take a window already in full screen back out of it, so the
        // state is looked at again when the call runs.
        plat::Dispatch::mainAsync([self] {
            if (self && self->mainWindow() && !self->mainWindow()->isFullScreen())
                self->toggleFullScreen();
        });
    }
}

void DocumentWindowController::restoreListsAndPanes(plat::KeyedUnarchiver& coder)
{
    if (!mainWindow())
        return;
    const auto has = [&](const QString& key) { return coder.containsValueForKey(key); };
    const auto number = [&](const QString& key) { return coder.decodeDouble(key); };

    m_listsReference = number(QStringLiteral("listsTabViewReferenceWidth"));
    m_bookmarksReference = number(QStringLiteral("bookmarksListReferenceWidth"));

    const QString tabKey = QStringLiteral("activeListSegmentedControlSelectedSegment");
    if (has(tabKey)) {
        const qint64 tab = coder.decodeInt64(tabKey);
        // A tab index from a state with more tabs than the control has now is ignored, and the
        // present tab stays.
        if (tab >= 0 && tab < m_activeList->segmentCount())
            m_activeList->setSelectedSegment(int(tab));
    }
    // Called even when no tab was kept, so that the list on show agrees with the control's
    // segment.
    selectedListTabChangedToIndex(m_activeList->selectedSegment());

    // While this is set, splitViewDidResizeSubviews() does not rewrite the segments from the
    // panes. The dividers have not been moved yet, so the panes would give the old answer and undo
    // what is being restored.
    m_doNotAdjustSections = true;
    for (int s = 0; s < 3; ++s) {
        const QString key = QStringLiteral("activeViewSectionsSegmentedControlIsSelectedForSegment%1").arg(s);
        if (has(key))
            m_sections->setSelected(coder.decodeBool(key), s);
    }
    m_doNotAdjustSections = false;

    // Two lists read in step: positions.at(i) belongs to dividers.at(i). A hidden left list and an
    // outline divider kept at 620 give dividers 0, 1 and positions 0, 620. A divider with neither
    // of its keys is left out and is not moved.
    QList<int> dividers;
    QList<double> positions;
    if (has(QStringLiteral("leftSideListsHidden"))
        || has(QStringLiteral("mainSplitViewPositionOfDividerAtIndex0"))) {
        dividers.append(0);
        positions.append(coder.decodeBool(QStringLiteral("leftSideListsHidden"))
                ? 0
                : number(QStringLiteral("mainSplitViewPositionOfDividerAtIndex0")));
    }
    if (has(QStringLiteral("outlineListHidden"))
        || has(QStringLiteral("mainSplitViewPositionOfDividerAtIndex1"))) {
        dividers.append(1);
        // Past the far end: the outline list closes at whatever width the
        // split view has when the position is applied.
        positions.append(coder.decodeBool(QStringLiteral("outlineListHidden"))
                ? std::numeric_limits<double>::infinity()
                : number(QStringLiteral("mainSplitViewPositionOfDividerAtIndex1")));
    }
    if (!dividers.isEmpty()) {
        // Before the window shows, the split view is not at its real width
        // yet: positions applied now would be squeezed into a stand-in width.
        if (m_splitView->isVisible()) {
            moveDividers(m_splitView, dividers, positions, false);
        } else {
            m_pendingDividers = dividers;
            m_pendingDividerPositions = positions;
        }
    }

    const QString assistantKey = QStringLiteral("canvasSplitViewPositionOfDividerAtIndex0");
    // The assistant canvas is set up only if it held a document when the state was kept. A
    // position alone is not enough, because the encoder writes one in any case.
    if (has(assistantKey) && coder.decodeBool(QStringLiteral("assistantPreviewCanvasHasDocument"))) {
        const bool vertical = coder.decodeBool(QStringLiteral("canvasSplitViewIsVertical"));
        // The orientation and thickness go before the position, since a position is measured along
        // the orientation and would mean something else on the old axis.
        m_canvasSplitView->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
        m_hideAssistantDivider = coder.decodeBool(QStringLiteral("canvasSplitViewHideDivider"));
        m_canvasSplitView->setDividerThickness(m_hideAssistantDivider ? 0 : 5);
        m_assistant->setVisible(!m_hideAssistantDivider);
        // The assistant shows the same document object as the main view, so no second copy of the
        // file is loaded.
        m_assistant->setDocument(m_pdfView ? m_pdfView->document() : nullptr);
        m_canvasSplitView->setPositionOfDivider(number(assistantKey), 0);
        const std::shared_ptr<plat::PDFDocument> pdf = m_assistant->document();
        const qint64 index = coder.decodeInt64(QStringLiteral("assistantCanvasDestinationPageIndex"));
        if (pdf && index >= 0 && index < pdf->pageCount()) {
            const QPointF point = coder.decodePoint(QStringLiteral("assistantCanvasDestinationPoint"));
            // The jump waits for a later turn of the main queue, after the new layout. The view
            // and the document are held weakly, so a window closed in between is not kept alive.
            // The page count is checked again because pages may have been removed by then.
            QPointer<plat::PDFView> assistant = m_assistant;
            std::weak_ptr<plat::PDFDocument> weakPdf = pdf;
            plat::Dispatch::mainAsync([assistant, weakPdf, index, point] {
                const auto pdf = weakPdf.lock();
                if (!assistant || !pdf || index >= pdf->pageCount())
                    return;
                if (const auto page = pdf->pageAtIndex(int(index)))
                    assistant->goToDestination(plat::PDFDestination(page, point));
            });
        }
    }

    const QString outlineDivider = QStringLiteral("bookmarksSplitViewPositionOfDividerAtIndex0");
    if (has(outlineDivider) && m_bookmarksSplitView->dividerCount() > 0) {
        // Like the main split view's, held until the window shows: the
        // editor's pane closed at the bottom of a stand-in height opens.
        if (mainWindow()->isVisible())
            m_bookmarksSplitView->setPositionOfDivider(number(outlineDivider), 0);
        else
            m_bookmarksSplitView->setProperty(
                VRL_DocumentWindowParts::kPendingOutlineDivider, number(outlineDivider));
    }

    const QString scrollKey = QStringLiteral("pageListViewScrollPoint");
    if (has(scrollKey)) {
        const QPointF scroll = coder.decodePoint(scrollKey);
        // A Qt scroll bar clamps a value to its current range, so a list that has grown shorter
        // since scrolls to its end at most.
        m_pageList->horizontalScrollBar()->setValue(int(scroll.x()));
        m_pageList->verticalScrollBar()->setValue(int(scroll.y()));
    }
}

void DocumentWindowController::restoreThumbnailsAndOutline(plat::KeyedUnarchiver& coder)
{
    if (!mainWindow())
        return;
    const QString sizeKey = QStringLiteral("thumbnailViewSize");
    if (coder.containsValueForKey(sizeKey)) {
        const double slider = coder.decodeDouble(QStringLiteral("thumbnailSizeSliderDoubleValue"));
        if (std::isfinite(slider)) {
            // The slider's signals are blocked so that moving it does not set a thumbnail size of
            // its own. The size comes from the separately kept value below.
            const QSignalBlocker block(m_thumbnailSlider);
            m_thumbnailSlider->setValue(int(std::lround(slider)));
        }
        const QSize size = coder.decodeSize(sizeKey).toSize();
        // An empty or invalid size would leave nothing to draw, and an equal one would only repeat
        // the work of setting it.
        if (size.isValid() && !size.isEmpty() && size != m_thumbnails->thumbnailSize())
            m_thumbnails->setThumbnailSize(size);
    }

    // A missing or unreadable value becomes an empty list, which the test below treats as no flags
    // kept.
    const QVariantList flags = coder.decodeObject(QStringLiteral("outlineOpenFlags")).toList();
    const std::shared_ptr<VRL_PDFDocument> pdf
        = m_varnelDocument ? m_varnelDocument->sourcePDFDocument() : nullptr;
    const std::shared_ptr<plat::PDFOutline> root = pdf && !pdf->isLocked() ? pdf->outlineRoot() : nullptr;
    QAbstractItemModel* model = m_outlineModel;
    // Flags of another outline (edited elsewhere since) are not applied.
    if (root && !flags.isEmpty() && flags.size() == root->numberOfChildren()) {
        for (qint64 i = 0; i < root->numberOfChildren(); ++i) {
            const std::shared_ptr<plat::PDFOutline> child = root->childAtIndex(i);
            if (!child)
                continue;
            const bool open = flags.at(i).toBool();
            // The flag is set on the outline item itself, which is what encodeRestorableState()
            // reads next time, and the row in the list is expanded to match. A closed item has
            // only its flag cleared; its row is not collapsed here. The row bound covers a model
            // with fewer rows than the outline has items.
            child->setIsOpen(open);
            if (open && i < model->rowCount())
                m_outlineList->expand(model->index(int(i), 0));
        }
    }

    if (!isStatusBarShown()) {
        m_statusLeft->hide();
        m_statusRight->hide();
    }
}
