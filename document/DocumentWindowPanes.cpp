// The document window's panes: showing and hiding the side lists, the outline
// list and editor and the status bar, the list tabs and the lists' colours, the
// canvas ribbon with its menus, the view mode, the assistant canvas, and which
// of the window's menu items are enabled.
#include "document/DocumentWindow.h"

#include "document/DocumentStrings.h"
#include "document/PDFVarnelDocument.h"
#include "document/WindowIcons.h"
#include "model/VRL_PDFDocument.h"
#include "platform/pdf/PDFPage.h"
#include "platform/pdfview/PDFThumbnailView.h"
#include "platform/pdfview/PDFView.h"
#include "platform/store/UserDefaults.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace VRL_PaneRules;

namespace {

using VRL_DocumentStrings::text;

} // namespace

// ---------------------------------------------------------------------------
// The lists' colours

DocumentWindowController::ListColors DocumentWindowController::listColorsForTheme(int theme)
{
    // 0 is the dark theme; any other value the light one, the factory setting:
    // blue-grey lists and teal thumbnails.
    if (theme == 0)
        return { QColor::fromRgbF(0.24f, 0.26f, 0.29f), QColor::fromRgbF(0.17f, 0.25f, 0.26f),
            QColor::fromRgbF(0.9f, 0.9f, 0.9f) };
    return { QColor::fromRgbF(0.8f, 0.826f, 0.861f), QColor::fromRgbF(0.588f, 0.711f, 0.72f),
        QApplication::palette().color(QPalette::Text) };
}

// The text colour of the light theme is read from the application palette at the moment of the
// call, so this has to run again before a palette or theme change shows in the lists. Panes that
// don't exist yet are skipped, which lets it run on a partly built window.
void DocumentWindowController::setupListColors()
{
    const ListColors colors = listColorsForTheme(
        int(plat::UserDefaults::standard().integerFor(QStringLiteral("ListBackgroundColorTheme"))));
    // The three lists are different widget classes, so the casts give the initializer list one
    // common element type.
    for (QAbstractItemView* list : { static_cast<QAbstractItemView*>(m_pageList.data()),
             static_cast<QAbstractItemView*>(m_findResults.data()),
             static_cast<QAbstractItemView*>(m_outlineList.data()) }) {
        if (!list)
            continue;
        // Starting from the list's own palette keeps its other roles, such as the selection
        // colours. The changed palette also goes to the viewport, the child widget on which an
        // item view paints its rows.
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, colors.list);
        // A factor of 104 divides the colour's HSV value by 1.04, so alternate rows come out
        // slightly darker: in the light theme the value 0.861 becomes about 0.828.
        palette.setColor(QPalette::AlternateBase, colors.list.darker(104));
        palette.setColor(QPalette::Text, colors.text);
        list->setPalette(palette);
        list->viewport()->setPalette(palette);
    }
    if (m_thumbnails)
        m_thumbnails->setBackgroundColor(colors.thumbnails);
    // The outline editor's shaded frame is filled with the lists' colour.
    if (QWidget* shade = m_outlineEditor ? m_outlineEditor->parentWidget() : nullptr) {
        QPalette palette = shade->palette();
        palette.setColor(QPalette::Window, colors.list);
        palette.setColor(QPalette::WindowText, colors.text);
        shade->setPalette(palette);
        // A plain child widget doesn't paint its Window colour by itself; without this the palette
        // set above would have no visible effect on the frame.
        shade->setAutoFillBackground(true);
    }
}

// ---------------------------------------------------------------------------
// Pane state and toggles

namespace {

// A pane can be closed in two ways, hidden as a widget or squeezed to size zero by a divider, and
// counts as shown only if neither holds. isHidden() is used rather than isVisible(), so panes of a
// window that isn't on screen yet aren't reported as closed. The index must not be negative; one
// past the end gives false.
bool paneShown(const plat::SplitView* view, int pane)
{
    if (!view || pane >= view->count())
        return false;
    const QWidget* w = view->widget(pane);
    const QList<int> sizes = view->sizes();
    return !w->isHidden() && pane < sizes.size() && sizes.at(pane) > 0;
}

} // namespace

// In the main split view pane 0 holds the side lists, pane 1 the canvas and pane 2 the outline
// list. Divider 0 therefore sets the width of the side lists, and divider 1 the left limit of the
// outline list.
bool DocumentWindowController::isShowingLeftSideList() const
{
    if (!m_splitView) {
        qWarning("isShowingLeftSideList in PDFVarnelDocument called with invalid splitview.");
        return false;
    }
    return paneShown(m_splitView, 0);
}

bool DocumentWindowController::isShowingPreviewCanvas() const
{
    return paneShown(m_splitView, 1);
}

bool DocumentWindowController::isShowingBookmarksList() const
{
    return paneShown(m_splitView, 2);
}

// The outline column has its own split view, in which pane 1 is the editor.
bool DocumentWindowController::isShowingBookmarksEditor() const
{
    return paneShown(m_bookmarksSplitView, 1);
}

bool DocumentWindowController::isStatusBarShown() const
{
    return m_statusBar && !m_statusBar->isHidden();
}

// Answers from the flag and not from the widget. While the canvas closes this is already false,
// although the assistant stays visible until the timer in toggleCanvasSplitView() hides it.
bool DocumentWindowController::isAssistantShown() const
{
    return !m_hideAssistantDivider;
}

// Locks exactly one pane of the main split view and unlocks the rest, replacing whatever was
// locked before. The lock outlasts the toggle that set it, until another call to this method or a
// click handled by sectionsDisplayChanged().
void DocumentWindowController::lockPane(int pane)
{
    establishReferenceWidthsForLists();
    m_lockedPanes = { pane };
    for (int i = 0; m_splitView && i < m_splitView->count(); ++i)
        m_splitView->setPaneLocked(i, i == pane);
}

namespace {

// Pane sizes of a split view with dividers at the given positions (each the
// far edge of the pane before it); the other dividers keep their places.
QList<int> sizesForDividers(
    const plat::SplitView* view, const QList<int>& dividers, const QList<double>& positions)
{
    // Example with three panes of 200, 598 and 200, a thickness of 1 and an extent of 1000: the
    // far edges are 200 and 799. Moving divider 1 to 1000 gives panes of 200, 799 and 0, so the
    // last pane closes and the first keeps its size.
    const QList<int> current = view->sizes();
    const int t = view->dividerThickness();
    const int n = int(current.size());
    const int extent = view->orientation() == Qt::Horizontal ? view->width() : view->height();
    QList<double> edge; // far edge of each pane but the last
    double at = 0;
    for (int i = 0; i + 1 < n; ++i) {
        // Each edge is the sum of the panes before it plus the dividers between them, so it is a
        // position in the view and can be compared with the positions passed in.
        at += current.at(i);
        edge << at;
        at += t;
    }
    // Divider numbers out of range and entries without a partner in the other list are ignored.
    for (int k = 0; k < dividers.size() && k < positions.size(); ++k)
        if (dividers.at(k) >= 0 && dividers.at(k) < edge.size())
            edge[dividers.at(k)] = positions.at(k);
    QList<int> sizes;
    double start = 0;
    for (int i = 0; i < n; ++i) {
        // An edge can't lie before the start of its pane or beyond the view, so a divider pushed
        // too far yields a pane of size zero and not a negative one. The last pane takes what is
        // left.
        const double end = i + 1 < n ? std::clamp(edge.at(i), start, double(extent)) : double(extent);
        sizes << int(std::lround(std::max(0.0, end - start)));
        // Limiting the start to the extent keeps the lower bound of the next clamp from exceeding
        // its upper bound, which std::clamp requires.
        start = std::min(double(extent), end + t);
    }
    return sizes;
}

} // namespace

// All pane changes made by the toggles here pass through this method for both the main and the
// outline split view. Start and target sizes are worked out once, then applied at once or in
// steps, and the same closing step runs in either case. An empty divider list means nothing is to
// move, and returns without touching the view or the animation flag.
void DocumentWindowController::moveDividers(
    plat::SplitView* view, const QList<int>& dividers, const QList<double>& positions, bool animated)
{
    if (!view || dividers.isEmpty())
        return;
    const QList<int> from = view->sizes();
    const QList<int> to = sizesForDividers(view, dividers, positions);
    for (int i = 0; i < view->count(); ++i) {
        // A pane that is to get room has to be unhidden, or it would stay invisible at its new
        // size. A pane going to zero is left unhidden, which is why paneShown() also looks at
        // sizes.
        if (to.value(i) > 0)
            view->widget(i)->show();
        view->setCollapsible(i, true); // panes may shrink to nothing here
    }
    QPointer<plat::SplitView> target(view);
    // Shared ending of the immediate and the animated move. It sets the exact target sizes, then
    // clears the animating flag before the toolbar and the resize handling are told, so that they
    // see the final state. The QPointer covers a view destroyed in the meantime.
    const auto finish = [this, target, to] {
        if (!target)
            return;
        target->setSizes(to);
        m_state.splitViewIsAnimating = false;
        if (target == m_splitView) {
            // While sectionsDisplayChanged() is setting the segments itself, this update is held
            // back so the two don't write to the control in turn.
            if (!m_doNotAdjustSections)
                adjustToolbarSectionsSegmentedControl();
            splitViewDidResizeSubviews(target, -1);
        } else if (target == m_bookmarksSplitView) {
            adjustBookmarkEditorDisclosureButton();
        }
    };
    m_state.splitViewIsAnimating = true;
    if (!animated || m_animationMs <= 0) {
        finish();
        return;
    }
    // The animation is a child of the view and goes away with it; otherwise it deletes itself when
    // it stops.
    auto* anim = new QVariantAnimation(view);
    anim->setDuration(m_animationMs);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, view, [target, from, to](const QVariant& v) {
        const double f = v.toDouble();
        QList<int> s;
        // Every pane moves in a straight line between its two sizes, while the easing is already
        // contained in the value: a pane going from 200 to 0 is 100 wide at 0.5. Rounding pane by
        // pane may leave the sum a pixel off, which the exact sizes set at the end correct.
        for (int i = 0; i < to.size(); ++i)
            s << int(std::lround(from.value(i) + (to.at(i) - from.value(i)) * f));
        if (target)
            target->setSizes(s);
    });
    connect(anim, &QVariantAnimation::finished, this, finish);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void DocumentWindowController::animateMain(const QList<int>& dividers, const QList<double>& positions)
{
    moveDividers(m_splitView, dividers, positions);
}

// The new state is stored as the default for new windows as well as applied to this one.
void DocumentWindowController::toggleStatusBar()
{
    if (!m_statusBar)
        return;
    const bool show = m_statusBar->isHidden();
    m_statusBar->setVisible(show);
    auto& defaults = plat::UserDefaults::standard();
    defaults.setBool(QStringLiteral("ShowStatusbarOnNewDocumentWindows"), show);
    defaults.synchronize();
}

// The position of divider 0 equals the width of the side lists, so 0 closes them and openWidth
// opens them at that width. The outline list on the other side is locked first. The two callers
// below differ only in the width they pass.
void DocumentWindowController::toggleLeftSideLists(double openWidth)
{
    if (!m_splitView)
        return;
    lockPane(2);
    if (isShowingLeftSideList()) {
        animateMain({ 0 }, { 0 });
    } else {
        m_splitView->widget(0)->show();
        animateMain({ 0 }, { openWidth });
    }
}

void DocumentWindowController::toggleLeftSideListsState()
{
    toggleLeftSideLists(SideListsMinimumWidth);
}

void DocumentWindowController::togglePageListState()
{
    toggleLeftSideLists(SideListsWideWidth);
}

// Works as a toggle without animation: shown lists close, and closed ones open at the minimum
// width.
void DocumentWindowController::hideLeftSideLists()
{
    if (!m_splitView)
        return;
    lockPane(2);
    moveDividers(m_splitView, { 0 }, { isShowingLeftSideList() ? 0.0 : SideListsMinimumWidth }, false);
}

void DocumentWindowController::toggleBookmarksListState()
{
    if (!m_splitView)
        return;
    // Mirror image of the left side: here the side lists are the pane that gets locked.
    lockPane(0);
    const double width = m_splitView->width();
    if (isShowingBookmarksList()) {
        // Positions count from the left edge, so the full width closes the outline list. To open
        // it, the divider goes OutlineListWidth short of the right edge, and the list gets that
        // width less the divider's thickness.
        animateMain({ 1 }, { width });
    } else {
        m_splitView->widget(2)->show();
        animateMain({ 1 }, { width - OutlineListWidth });
    }
}

void DocumentWindowController::toggleBookmarksEditorState()
{
    if (!m_bookmarksSplitView)
        return;
    m_state.outlineListReferenceHeight = m_bookmarksSplitView->widget(1)->height();
    const double height = m_bookmarksSplitView->height();
    // The editor is closed by moving the divider to the full height. When opening, the lower limit
    // of 0 covers a column shorter than the editor, which then takes all the room the divider
    // leaves.
    moveDividers(m_bookmarksSplitView, { 0 },
        { isShowingBookmarksEditor() ? height : std::max(0.0, height - OutlineEditorHeight) });
}

// Handles a click on the three-part toolbar control: segment 0 stands for the side lists, 1 for
// the outline list and 2 for the thumbnails. The segments are read as the click left them, a rule
// function decides from them and from the present panes what should happen, and the result is
// written back to both panes and segments.
void DocumentWindowController::sectionsDisplayChanged(int clicked)
{
    if (!m_sections || !m_splitView)
        return;
    m_doNotAdjustSections = true;
    Sections after { m_sections->isSelected(0), m_sections->isSelected(1), m_sections->isSelected(2) };
    // The qualification is needed because this method has the same name as the rule function and
    // would otherwise hide it.
    const SectionsChange change
        = VRL_PaneRules::sectionsDisplayChanged(clicked, after, isShowingLeftSideList(),
            isShowingBookmarksList(), m_splitView->widget(0)->width(), m_splitView->width());
    // Unlike the single toggles, this may move both dividers at once, so no pane stays locked.
    establishReferenceWidthsForLists();
    m_lockedPanes.clear();
    for (int i = 0; i < m_splitView->count(); ++i)
        m_splitView->setPaneLocked(i, false);
    if (change.showOutlineList)
        m_splitView->widget(2)->show();
    if (!change.dividers.isEmpty())
        m_splitView->widget(0)->show();
    animateMain(change.dividers, change.positions);
    if (change.selectThumbnailsTab) {
        selectedListTabChangedToIndex(1);
        m_activeList->setSelectedSegment(1);
        m_listStatus->hide();
        m_findSpinner->hide();
    }
    // The rules may settle on other segments than the click produced, so all three are written
    // again.
    m_sections->setSelected(change.sections.sideLists, 0);
    m_sections->setSelected(change.sections.outlineList, 1);
    m_sections->setSelected(change.sections.thumbnails, 2);
    // The flag is dropped once the animation has moved the dividers.
    if (m_splitView->isAnimating()) {
        connect(
            m_splitView, &plat::SplitView::animationFinished, this, [this] { m_doNotAdjustSections = false; },
            Qt::SingleShotConnection);
    } else {
        m_doNotAdjustSections = false;
    }
}

// The lists are opened first, so that the chosen tab can be seen. The tab control and the tab view
// are set separately; the page switch doesn't depend on the control sending a signal.
void DocumentWindowController::changeSelectedListTab(int tab)
{
    if (!isShowingLeftSideList())
        toggleLeftSideListsState();
    if (m_activeList)
        m_activeList->setSelectedSegment(tab);
    selectedListTabChangedToIndex(tab);
}

// Tab 0 is the page list, 1 the thumbnails and 2 the search results. Controls belonging to one tab
// are shown or hidden here, so code that switches tabs should come through this method. An index
// out of range changes nothing.
void DocumentWindowController::selectedListTabChangedToIndex(int tab)
{
    if (!m_listsTabView || tab < 0 || tab >= m_listsTabView->count())
        return;
    m_listsTabView->setCurrentIndex(tab);
    m_listStatus->setVisible(tab == 2);
    m_findSpinner->setVisible(tab == 2);
    // The thumbnails follow the canvas only while they show.
    if (tab == 1) {
        m_thumbnailSlider->show();
        m_thumbnails->setPDFView(m_pdfView);
        QPointer<plat::PDFThumbnailView> thumbs = m_thumbnails;
        // Sets the size it already has once more, after the current event has been handled and the
        // tab switch is complete. The QPointer covers thumbnails destroyed before then.
        QTimer::singleShot(0, this, [thumbs] {
            if (thumbs)
                thumbs->setThumbnailSize(thumbs->thumbnailSize());
        });
    } else {
        m_thumbnailSlider->hide();
        m_thumbnails->setPDFView(nullptr);
    }
    // The left status text describes the page selection, which means nothing on the other tabs.
    if (tab == 0)
        feedbackPageSelection();
    else
        m_statusLeft->clear();
}

void DocumentWindowController::changeThumbnailSize(int size)
{
    if (m_thumbnails)
        m_thumbnails->setThumbnailSize(QSize(size, size));
}

void DocumentWindowController::feedbackPageSelection()
{
    if (!m_pageList || !m_statusLeft)
        return;
    // selectedRows() counts a row only when all of its columns are selected.
    const int selected = int(m_pageList->selectionModel()->selectedRows().size());
    const int rows = m_pageList->model() ? m_pageList->model()->rowCount({}) : 0;
    m_statusLeft->setText(VRL_DocumentStrings::pageSelectionFeedback(selected, rows));
}

// ---------------------------------------------------------------------------
// Canvas ribbon, view mode and the assistant canvas

void DocumentWindowController::selectViewMode(int mode)
{
    // A canvas switches its mode itself, with the ribbon, and reports back.
    if (m_varnelDocument && m_varnelDocument->editingHooks().setViewMode) {
        m_varnelDocument->setCanvasViewMode(mode);
        return;
    }
    // Without that hook the window does both parts itself: the control here and the ribbon below.
    viewModeChanged(mode);
    // The annotation ribbon shows in annotation mode only.
    if (mode == 1)
        showPreviewCanvasRibbonAnimated(true);
    else
        hidePreviewCanvasRibbonAnimated(true);
}

// The mark-up control is refreshed even if the mode is out of range or there is no mode control.
void DocumentWindowController::viewModeChanged(int mode)
{
    if (m_viewMode && mode >= 0 && mode < m_viewMode->segmentCount())
        m_viewMode->setSelectedSegment(mode);
    // A mode other than text mode drops the mark-up tool.
    updateMarkupToolControl();
}

void DocumentWindowController::keepPageViewPlace()
{
    // Taken once, from the PDF shown: a second hand-over of the same reset
    // finds the canvas without one, and the place kept before the pages
    // were replaced stays until the canvas returns to it.
    const auto pdf = m_pdfView ? m_pdfView->document() : nullptr;
    // A locked document is left out because its pages can't be displayed, so there is no place
    // worth keeping.
    if (m_keptPlace || !pdf || pdf->isLocked())
        return;
    KeptPlace place;
    const plat::PDFDestination destination = m_pdfView->currentDestination();
    const auto page = destination.page();
    // An index of -1 records that the view had no current page; on return the scale is then
    // restored but no jump is made.
    place.pageIndex = page ? pdf->indexForPage(page.get()) : -1;
    // The place as the page is displayed: the same on the page put in its
    // place, also when that is an upright copy of a turned page, whose user
    // space differs.
    if (page)
        place.point = page->displayTransform(m_pdfView->displayBox()).map(destination.point());
    place.scale = m_pdfView->scaleFactor();
    place.autoScales = m_pdfView->autoScales();
    m_keptPlace = place;
}

// Counterpart of keepPageViewPlace(). As long as the document is absent or locked the kept place
// is left alone, so a later call can still use it. Once used it is cleared, which allows the next
// one to be taken.
void DocumentWindowController::returnToKeptPageViewPlace()
{
    if (!m_keptPlace || !m_pdfView)
        return;
    const auto pdf = m_pdfView->document();
    if (!pdf || pdf->isLocked())
        return;
    const KeptPlace place = *m_keptPlace;
    m_keptPlace.reset();
    // Automatic scaling takes precedence over the kept number, which was merely its result at the
    // former view size. The scale comes before the jump, so the jump is made at the final scale.
    if (place.autoScales)
        m_pdfView->setAutoScales(true);
    else if (place.scale > 0)
        m_pdfView->setScaleFactor(place.scale);
    // If the new document has fewer pages, the kept index may lie past its end, and the view then
    // stays where it is.
    if (place.pageIndex >= 0 && place.pageIndex < pdf->pageCount())
        if (const auto page = m_pdfView->document()->pageAtIndex(int(place.pageIndex))) {
            // The inverse transform of the page now in place turns the displayed point back into
            // that page's own coordinates.
            const QPointF point = page->displayTransform(m_pdfView->displayBox()).inverted().map(place.point);
            // Naming the base class calls its version directly and bypasses any override in the
            // view's own class.
            m_pdfView->plat::PDFView::goToDestination(plat::PDFDestination(page, point));
        }
    updatePageControls();
}

void DocumentWindowController::updateMarkupToolControl()
{
    if (!m_markup)
        return;
    // With no document the tool is -1, which matches no segment, so all of them are deselected.
    const int tool = m_varnelDocument ? m_varnelDocument->workingSettings().currentActionType : -1;
    for (int segment = 0; segment < m_markup->segmentCount(); ++segment)
        m_markup->setSelected(segment == tool, segment);
}

void DocumentWindowController::showPreviewCanvasRibbonTab(int tab)
{
    if (m_canvasRibbon && tab >= 0 && tab < m_canvasRibbon->count())
        m_canvasRibbon->setCurrentIndex(tab);
}

// The argument has no effect; the ribbon appears at once. The flag and the widget change together
// here and in the hiding method, and repeated calls do nothing.
void DocumentWindowController::showPreviewCanvasRibbonAnimated(bool)
{
    if (m_canvasRibbonShown || !m_canvasRibbon)
        return;
    m_canvasRibbon->show();
    m_canvasRibbonShown = true;
}

void DocumentWindowController::hidePreviewCanvasRibbonAnimated(bool)
{
    if (!m_canvasRibbonShown || !m_canvasRibbon)
        return;
    m_canvasRibbon->hide();
    m_canvasRibbonShown = false;
}

// The flag is flipped before anything moves, so menu checks and isAssistantShown() report the new
// state during the animation. A horizontal layout has a vertical divider, and the extent is then
// the width.
void DocumentWindowController::toggleCanvasSplitView()
{
    if (!m_canvasSplitView)
        return;
    const bool vertical = m_canvasSplitView->orientation() == Qt::Horizontal;
    const double extent = vertical ? m_canvasSplitView->width() : m_canvasSplitView->height();
    if (m_hideAssistantDivider) {
        m_hideAssistantDivider = false;
        m_canvasSplitView->setDividerThickness(5);
        m_assistant->show();
        if (m_varnelDocument)
            m_assistant->setDocument(m_varnelDocument->sourcePDFDocument());
        // The divider starts at the far edge, where the assistant has no room, and slides to the
        // middle. Half the thickness is taken off so both halves match: with 1005 and a thickness
        // of 5 it stops at 500, leaving 500 on each side.
        m_canvasSplitView->setPositionOfDivider(extent, 0);
        m_canvasSplitView->setAnimationDuration(m_animationMs);
        m_canvasSplitView->animateDivider(0, extent / 2 - m_canvasSplitView->dividerThickness() / 2.0);
    } else {
        m_hideAssistantDivider = true;
        m_canvasSplitView->setDividerThickness(0);
        m_canvasSplitView->setAnimationDuration(m_animationMs);
        m_canvasSplitView->animateDivider(0, extent);
        QPointer<plat::PDFView> assistant = m_assistant;
        // The assistant keeps its document until the closing animation has had its time, so it
        // doesn't go blank while still in view. If it was opened again meanwhile, the flag is
        // false and the timer leaves it alone.
        QTimer::singleShot(m_animationMs, this, [this, assistant] {
            if (assistant && m_hideAssistantDivider) {
                assistant->setDocument(nullptr);
                assistant->hide();
            }
        });
    }
}

void DocumentWindowController::changeSplitViewOrientation(int tag)
{
    if (!m_canvasSplitView)
        return;
    // The orientation has to be set first, because toggleCanvasSplitView() reads it to choose
    // width or height. A closed assistant is opened by this call; an open one just has its divider
    // centred along the new direction.
    m_canvasSplitView->setOrientation(tag != 0 ? Qt::Horizontal : Qt::Vertical);
    if (m_hideAssistantDivider)
        toggleCanvasSplitView();
    else {
        const double extent = tag != 0 ? m_canvasSplitView->width() : m_canvasSplitView->height();
        m_canvasSplitView->animateDivider(0, extent / 2 - m_canvasSplitView->dividerThickness() / 2.0);
    }
}

void DocumentWindowController::dontSplit()
{
    if (!m_hideAssistantDivider)
        toggleCanvasSplitView();
}

// Sets titles and check marks as a side effect and returns whether the item is enabled. Commands
// not listed here stay enabled, and false comes only from a missing toolbar or canvas split view.
bool DocumentWindowController::validateUserInterfaceItem(plat::UserInterfaceItem& item)
{
    const QString& c = item.command();
    const auto is = [&c](const char* command) { return c == QLatin1String(command); };
    const auto checked = [](bool on) { return on ? Qt::Checked : Qt::Unchecked; };
    if (is("toggleStatusBar")) {
        item.setTitle(isStatusBarShown() ? text("Hide Status Bar") : text("Show Status Bar"));
    } else if (is("toggleLeftSideListsState") || is("togglePageListState")) {
        item.setTitle(isShowingLeftSideList() ? text("Hide Lists") : text("Show Lists"));
    } else if (is("toggleBookmarksListState") || is("toggleRightSideListsState")) {
        item.setTitle(isShowingBookmarksList() ? text("Hide Outlines") : text("Show Outlines"));
    } else if (is("toggleToolbarShown")) {
        item.setTitle(m_toolbar && !m_toolbar->isHidden() ? text("Hide Toolbar") : text("Show Toolbar"));
        return m_toolbar != nullptr;
    } else if (is("toggleFullScreen")) {
        const QWidget* w = window();
        item.setTitle(w && w->isFullScreen() ? text("Exit Full Screen") : text("Enter Full Screen"));
    } else if (is("showPageList") || is("showThumbnails") || is("showSearch")) {
        const int tab = is("showPageList") ? 0 : is("showThumbnails") ? 1 : 2;
        item.setState(checked(m_listsTabView && m_listsTabView->currentIndex() == tab));
    } else if (is("splitHorizontal") || is("splitVertical")) {
        // The canvas splits side by side (a vertical divider) when its split
        // view lays its panes out horizontally.
        const bool vertical = m_canvasSplitView && m_canvasSplitView->orientation() == Qt::Horizontal;
        // Comparing the two booleans serves both commands: with a horizontal divider, vertical is
        // false, which equals is("splitVertical") for the splitHorizontal item, so that one is
        // checked. Neither is checked while the assistant is closed.
        item.setState(checked(!m_hideAssistantDivider && vertical == is("splitVertical")));
        return m_canvasSplitView != nullptr;
    } else if (is("dontSplit") || is("toggleCanvasSplitView")) {
        item.setState(checked(m_hideAssistantDivider));
        return m_canvasSplitView != nullptr;
    }
    return true;
}

// The ribbon, m_dynamicAnnotations and m_annotationProperties must exist before this call, as they
// are used without a check. The menus are children of the ribbon and are deleted with it.
void DocumentWindowController::buildRibbonMenus()
{
    const auto menu = [this](const char* name, const QStringList& titles) {
        auto* m = new QMenu(m_canvasRibbon);
        m->setObjectName(QString::fromLatin1(name));
        for (const QString& t : titles) {
            // An empty title stands for a separator. A separator is an action too and takes up an
            // index in actions().
            if (t.isEmpty())
                m->addSeparator();
            else
                m->addAction(t);
        }
        m_ribbonMenus << m;
        return m;
    };
    QMenu* shapes = menu("dynamicAnnotationShapesMenu",
        { "Dynamic", "Rectangle", "Oval", "Line", "Arrow", "", "Static", "Rectangle", "Oval", "Line",
            "Polygon", "Polyline", "Sketch" });
    // This local variable hides the text() lookup function for the rest of the method.
    QMenu* text = menu("shapesMenu",
        { "Text", "Text Annotation (Dynamic)", "Text Box (Static)", "", "Forms", "Text Field",
            "Multiline Text Field", "Check Box", "Radio Button", "Push Button", "Choice Widget" });
    QMenu* notes = menu(
        "noteAnnotationsMenu", { "Comment", "Key", "Note", "Help", "New Paragraph", "Paragraph", "Insert" });
    QMenu* links = menu("dynamicAnnotationLinkTypeMenu",
        { "Local Page", "Remote PDF Page", "Web Address", "Email Address", "File" });
    QMenu* colors = menu("colorAnnotationsMenu",
        { "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", "Black", "Clear", "Other…", "",
            "No Fill", "Fill Color…" });
    QMenu* widths = menu("lineWidthAnnotationsMenu",
        { "No Line", "1", "2", "3", "4", "5", "10", "15", "", "Dotted", "Dashed", "", "Single Arrow",
            "Double Arrow" });
    m_dynamicAnnotations->setMenu(shapes, 0);
    m_dynamicAnnotations->setMenu(text, 1);
    m_dynamicAnnotations->setMenu(notes, 2);
    m_dynamicAnnotations->setMenu(links, 3);
    m_annotationProperties->setMenu(colors, 0);
    m_annotationProperties->setMenu(widths, 1);
    // Icons are matched to the note titles by position alone, 0 for Comment up to 6 for Insert, so
    // reordering the titles or adding a separator would shift them.
    for (int i = 0; i < notes->actions().size(); ++i)
        notes->actions().at(i)->setIcon(VRL_WindowIcons::noteIcon(i, notes->palette()));
}
