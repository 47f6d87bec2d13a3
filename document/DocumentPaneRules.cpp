/*
 * Answers the window's questions about dividers and panes from the arguments alone; nothing is
 * remembered between calls. The constraint, collapse and resize rules each judge a single divider
 * or pane, while sectionsDisplayChanged() returns a plan of divider moves and control state that
 * the caller must carry out.
 */
#include "document/DocumentPaneRules.h"

namespace VRL_PaneRules {

double constrainMinCoordinate(
    SplitKind kind, double proposed, int divider, double extent, const WindowState& state)
{
    // During an animation the minimum drops to 0, or the side lists would stop at 186 instead of
    // sliding shut.
    if (kind == SplitKind::Main && divider == 0)
        return state.splitViewIsAnimating ? 0.0 : SideListsMinimumWidth;
    // In a split view 800 high the divider stays at 517 or below, so the editor gets at most 283.
    if (kind == SplitKind::Outline && divider == 0)
        return extent - OutlineEditorHeight;
    return proposed;
}

double constrainMaxCoordinate(
    SplitKind kind, double proposed, int divider, double extent, const WindowState& state)
{
    // With an extent of 1000 the divider stops at 754, leaving the outline list its 246; an
    // animation may pass that to close it.
    if (kind == SplitKind::Main && divider == 1 && !state.splitViewIsAnimating)
        return extent - OutlineListWidth;
    return proposed;
}

bool canCollapseSubview(SplitKind kind, int pane)
{
    return kind == SplitKind::Main && (pane == 0 || pane == 2);
}

bool shouldCollapseSubviewForDoubleClick(SplitKind kind, int pane, int divider)
{
    if (kind != SplitKind::Main)
        return false;
    return (pane == 0 && divider == 0) || (pane == 2 && divider == 1);
}

bool shouldAdjustSizeOfSubview(SplitKind kind, const PaneFacts& pane, const WindowState& state)
{
    switch (kind) {
    case SplitKind::Main:
        // Tested before the locks, so a live resize or zoom changes the canvas area alone,
        // whatever is locked.
        if (state.windowIsInLiveResize || state.windowIsZooming)
            return pane.index == 1;
        if (state.isEnteringFullscreen || state.isExitingFullscreen)
            return pane.isMainCanvas;
        return !pane.locked;
    case SplitKind::Outline:
        // The editor follows only while lower than the reference: at 283, a height of 200 follows
        // and 283 does not.
        if (state.windowIsInLiveResize && pane.index == 1)
            return state.outlineListReferenceHeight > pane.height;
        return true;
    case SplitKind::Other:
        break;
    }
    return true;
}

SectionsChange sectionsDisplayChanged(int clicked, Sections after, bool sideListsShown, bool outlineListShown,
    double sideListsWidth, double extent)
{
    SectionsChange change;
    Sections s = after;
    switch (clicked) {
    case 2:
        if (after.thumbnails) {
            // Thumbnails fill the window: the canvas area and the outline
            // list shrink to nothing.
            change.dividers = { 0, 1 };
            change.positions = { extent, extent };
            change.selectThumbnailsTab = true;
        } else {
            change.dividers = { 0 };
            change.positions = { SideListsWideWidth };
        }
        s.sideLists = true;
        s.outlineList = false;
        break;
    case 1:
        if (!after.outlineList) {
            change.dividers = { 1 };
            change.positions = { extent };
        } else if (!outlineListShown) {
            change.showOutlineList = true;
            // With an extent of 1000, side lists wider than 753 leave too little room, so they
            // shrink to 254 as the outline list opens at 754.
            if (sideListsWidth > extent - (OutlineListWidth + 1)) {
                change.dividers = { 0, 1 };
                change.positions = { SideListsWideWidth, extent - OutlineListWidth };
            } else {
                change.dividers = { 1 };
                change.positions = { extent - OutlineListWidth };
            }
        }
        s.thumbnails = false;
        if (sideListsShown && !s.sideLists)
            s.sideLists = true;
        break;
    case 0:
        if (!after.sideLists) {
            change.dividers = { 0 };
            change.positions = { 0 };
        } else if (!sideListsShown || after.thumbnails) {
            change.dividers = { 0 };
            change.positions = { SideListsWideWidth };
        }
        s.thumbnails = false;
        break;
    default:
        break;
    }
    change.sections = s;
    return change;
}

Sections sectionsForPanes(bool sideListsShown, bool outlineListShown, Sections current)
{
    // The panes' visibility does not tell whether thumbnails are chosen, so that flag is carried
    // over.
    current.sideLists = sideListsShown;
    current.outlineList = outlineListShown;
    return current;
}

} // namespace VRL_PaneRules
