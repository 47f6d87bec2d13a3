// The document window as the delegate of its split views: the limits of the
// dividers, which panes collapse, and the widths the lists are given back.
#include "document/DocumentWindow.h"

#include "document/PDFVarnelDocument.h"
#include "foundation/widgets/AnchoredButtonBar.h"
#include "platform/pdfview/PDFView.h"
#include "platform/ui/SegmentedControl.h"

using namespace VRL_PaneRules;

// ---------------------------------------------------------------------------
// Split-view delegate

VRL_PaneRules::SplitKind DocumentWindowController::kindOf(const plat::SplitView* view) const
{
    // The null check comes first because m_splitView may be null too, and a null view would then
    // count as Main.
    if (view && view == m_splitView)
        return SplitKind::Main;
    if (view && view == m_bookmarksSplitView)
        return SplitKind::Outline;
    return SplitKind::Other;
}

double DocumentWindowController::constrainMinCoordinate(plat::SplitView* view, double proposed, int divider)
{
    // A divider moves along the orientation, so a horizontal split view (panes side by side) is
    // limited by its width and a vertical one by its height.
    const double extent = view->orientation() == Qt::Horizontal ? view->width() : view->height();
    return VRL_PaneRules::constrainMinCoordinate(kindOf(view), proposed, divider, extent, m_state);
}

double DocumentWindowController::constrainMaxCoordinate(plat::SplitView* view, double proposed, int divider)
{
    const double extent = view->orientation() == Qt::Horizontal ? view->width() : view->height();
    return VRL_PaneRules::constrainMaxCoordinate(kindOf(view), proposed, divider, extent, m_state);
}

bool DocumentWindowController::canCollapseSubview(plat::SplitView* view, QWidget* pane)
{
    return VRL_PaneRules::canCollapseSubview(kindOf(view), view->indexOf(pane));
}

bool DocumentWindowController::shouldAdjustSizeOfSubview(plat::SplitView* view, QWidget* pane)
{
    PaneFacts facts;
    facts.index = view->indexOf(pane);
    facts.isMainCanvas = pane == m_pdfView;
    // m_lockedPanes holds pane indexes of the main split view. The same index in another split
    // view means a different pane, so the lock is looked up for Main alone.
    facts.locked = kindOf(view) == SplitKind::Main && m_lockedPanes.contains(facts.index);
    facts.height = pane->height();
    return VRL_PaneRules::shouldAdjustSizeOfSubview(kindOf(view), facts, m_state);
}

QRectF DocumentWindowController::additionalEffectiveRectOfDividerAtIndex(plat::SplitView* view, int divider)
{
    if (!view || view != m_splitView)
        return {};
    // Divider 0 takes its extra grab area from the lists' button bar and divider 1 from the
    // bookmarks' one. Another divider, or a bar that is gone, gets an empty rectangle.
    TQAnchoredButtonBar* bar
        = divider == 0 ? m_listsButtonBar.data() : (divider == 1 ? m_bookmarksButtonBar.data() : nullptr);
    return bar ? bar->additionalEffectiveRectOfDividerAtIndex(view, divider) : QRectF();
}

void DocumentWindowController::splitViewDidResizeSubviews(plat::SplitView* view, int divider)
{
    // A negative divider index leaves the toolbar segments alone. So does m_doNotAdjustSections,
    // which restoreListsAndPanes() holds while it sets those segments itself. The status text
    // below is brought up to date in either case.
    if (divider >= 0 && view == m_splitView && !m_doNotAdjustSections)
        adjustToolbarSectionsSegmentedControl();
    if (view != m_splitView)
        return;
    if (isShowingLeftSideList())
        feedbackPageSelection();
    else if (m_statusLeft)
        m_statusLeft->clear();
}

void DocumentWindowController::adjustToolbarSectionsSegmentedControl()
{
    if (!m_sections || !m_splitView)
        return;
    // The segments follow the panes here, not the reverse: segment 0 shows the left list, segment
    // 1 the bookmarks list. Segment 2 is left as it is.
    m_sections->setSelected(isShowingLeftSideList(), 0);
    m_sections->setSelected(isShowingBookmarksList(), 1);
}

void DocumentWindowController::establishReferenceWidthsForLists()
{
    if (!m_splitView)
        return;
    // Panes 0 and 2 are the outer lists, with the middle pane between them. The widths are read as
    // they stand, so a list that is collapsed at this moment gives a reference of its collapsed
    // width.
    m_listsReference = m_splitView->widget(0)->width();
    m_bookmarksReference = m_splitView->widget(2)->width();
    if (m_bookmarksSplitView)
        m_state.outlineListReferenceHeight = m_bookmarksSplitView->widget(1)->height();
}
