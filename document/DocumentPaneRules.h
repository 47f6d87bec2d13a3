// The rules of the document window's panes as plain functions of the
// window's state, so that they can be checked without a window.
//
// The main split view has three panes: 0 the side lists (page list,
// thumbnails, find results), 1 the canvas area, 2 the outline list with the
// outline editor below it (the outline split view: 0 the list, 1 the editor).
// Divider 0 of the main split view lies between the side lists and the canvas
// area, divider 1 between the canvas area and the outline list.
#pragma once

#include <QList>

namespace VRL_PaneRules {

// Sizes, in points (= pixels at scale 1).
inline constexpr double SideListsMinimumWidth = 186; // also the width the side-list toggle shows them at
inline constexpr double SideListsWideWidth = 254; // the page list and the sections control
inline constexpr double OutlineListWidth = 246;
inline constexpr double OutlineEditorHeight = 283;
inline constexpr double StatusBarHeight = 22;

enum class SplitKind { Main, Outline, Other };

// What the window's delegate knows while a divider moves or the window resizes.
struct WindowState
{
    bool splitViewIsAnimating = false;
    bool windowIsInLiveResize = false;
    bool windowIsZooming = false;
    bool isEnteringFullscreen = false;
    bool isExitingFullscreen = false;
    double outlineListReferenceHeight = 0;
};

// Smallest position of a divider; `proposed` when no rule applies.
double constrainMinCoordinate(
    SplitKind kind, double proposed, int divider, double extent, const WindowState& state);
// Largest position of a divider; `proposed` when no rule applies. extent is
// the split view's width (main) or height (outline).
double constrainMaxCoordinate(
    SplitKind kind, double proposed, int divider, double extent, const WindowState& state);
// Only the side lists and the outline list can collapse.
bool canCollapseSubview(SplitKind kind, int pane);
// A double click on divider 0 collapses the side lists, on divider 1 the outline list.
bool shouldCollapseSubviewForDoubleClick(SplitKind kind, int pane, int divider);

// Whether a pane follows a resize of its split view.
struct PaneFacts
{
    int index = 0;
    bool isMainCanvas = false; // the canvas itself (never the canvas area of the main split view)
    bool locked = false; // among the locked panes of the last toggle
    double height = 0; // current height (the outline editor's rule)
};
bool shouldAdjustSizeOfSubview(SplitKind kind, const PaneFacts& pane, const WindowState& state);

// The toolbar's sections control: segment 0 the side lists, 1 the outline
// list, 2 thumbnails filling the window.
struct Sections
{
    bool sideLists = false;
    bool outlineList = false;
    bool thumbnails = false;
    bool operator==(const Sections&) const = default;
};

// What the window does after the user clicked a segment of the sections
// control (the control's state already toggled by the click).
struct SectionsChange
{
    QList<int> dividers; // dividers of the main split view to animate, together
    QList<double> positions;
    bool showOutlineList = false; // un-hide pane 2 first
    bool selectThumbnailsTab = false; // side lists switch to the thumbnails
    Sections sections; // the control's state afterwards
};

// clicked: the segment the user clicked; after: the control's state after the
// click; sideListsShown/outlineListShown/sideListsWidth: the panes now; extent:
// the main split view's width.
SectionsChange sectionsDisplayChanged(int clicked, Sections after, bool sideListsShown, bool outlineListShown,
    double sideListsWidth, double extent);

// The state of the sections control that matches the panes.
Sections sectionsForPanes(bool sideListsShown, bool outlineListShown, Sections current);

} // namespace VRL_PaneRules
