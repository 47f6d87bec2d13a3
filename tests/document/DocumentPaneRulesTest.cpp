// Limits of the document window's split views and the sections control, as
// plain functions.
#include "document/DocumentPaneRules.h"

#include <gtest/gtest.h>

using namespace VRL_PaneRules;

// A row gives the near and far limits proposed for one divider and what each function must return,
// so a value that comes back unchanged means that no limit applies.
TEST(PaneRules, DividerLimits)
{
    WindowState idle;
    WindowState animating;
    animating.splitViewIsAnimating = true;
    struct Row
    {
        SplitKind kind;
        int divider;
        double extent;
        const WindowState* state;
        double proposedMin, wantMin, proposedMax, wantMax;
    };
    // Limits of the far pane are taken off the extent. A list at least 246 wide in 1000 lets
    // divider 1 go up to 1000 - 246 = 754; an editor at most 283 high in 700 keeps the outline
    // divider at 700 - 283 = 417 or beyond. Animation lifts the limits of the main split view but
    // not the 417.
    const Row rows[] = {
        // side lists at least 186 wide; no minimum while animating
        { SplitKind::Main, 0, 1000, &idle, 0, 186, 1000, 1000 },
        { SplitKind::Main, 0, 1000, &animating, 0, 0, 1000, 1000 },
        // outline list at least 246 wide; no limit while animating
        { SplitKind::Main, 1, 1000, &idle, 190, 190, 1000, 754 },
        { SplitKind::Main, 1, 1000, &animating, 190, 190, 1000, 1000 },
        // outline editor at most 283 high
        { SplitKind::Outline, 0, 700, &idle, 0, 417, 700, 700 },
        { SplitKind::Outline, 0, 700, &animating, 0, 417, 700, 700 },
        // others: what is proposed
        { SplitKind::Other, 0, 700, &idle, 12, 12, 650, 650 },
        { SplitKind::Outline, 1, 700, &idle, 12, 12, 650, 650 },
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(
            constrainMinCoordinate(r.kind, r.proposedMin, r.divider, r.extent, *r.state), r.wantMin)
            << int(r.kind) << " divider " << r.divider;
        EXPECT_DOUBLE_EQ(
            constrainMaxCoordinate(r.kind, r.proposedMax, r.divider, r.extent, *r.state), r.wantMax)
            << int(r.kind) << " divider " << r.divider;
    }
}

TEST(PaneRules, CollapsingPanes)
{
    EXPECT_TRUE(canCollapseSubview(SplitKind::Main, 0));
    EXPECT_FALSE(canCollapseSubview(SplitKind::Main, 1));
    EXPECT_TRUE(canCollapseSubview(SplitKind::Main, 2));
    EXPECT_FALSE(canCollapseSubview(SplitKind::Outline, 0));
    EXPECT_FALSE(canCollapseSubview(SplitKind::Outline, 1));
    EXPECT_FALSE(canCollapseSubview(SplitKind::Other, 0));
    // The last argument is the divider that was double-clicked. A side pane collapses only by the
    // divider it touches: pane 0 by divider 0, pane 2 by divider 1.
    EXPECT_TRUE(shouldCollapseSubviewForDoubleClick(SplitKind::Main, 0, 0));
    EXPECT_TRUE(shouldCollapseSubviewForDoubleClick(SplitKind::Main, 2, 1));
    EXPECT_FALSE(shouldCollapseSubviewForDoubleClick(SplitKind::Main, 0, 1));
    EXPECT_FALSE(shouldCollapseSubviewForDoubleClick(SplitKind::Main, 1, 0));
    EXPECT_FALSE(shouldCollapseSubviewForDoubleClick(SplitKind::Outline, 0, 0));
}

TEST(PaneRules, WhichPanesFollowAResize)
{
    WindowState idle, live, zoom, fullscreen, liveOutline;
    live.windowIsInLiveResize = true;
    zoom.windowIsZooming = true;
    fullscreen.isEnteringFullscreen = true;
    liveOutline.windowIsInLiveResize = true;
    // Pane 1 of the outline split view follows a live resize at 150, below this 200, and keeps its
    // size at 250, above it; pane 0 follows even at 250.
    liveOutline.outlineListReferenceHeight = 200;
    struct Row
    {
        SplitKind kind;
        PaneFacts pane;
        const WindowState* state;
        bool want;
    };
    // After the index come two flags. The first lets pane 1 follow while fullscreen is being
    // entered; the second holds pane 2 of the main split view even in the idle state, but has no
    // effect in the Other row.
    const Row rows[] = {
        { SplitKind::Main, { 0, false, false, 0 }, &live, false },
        { SplitKind::Main, { 1, false, false, 0 }, &live, true },
        { SplitKind::Main, { 2, false, false, 0 }, &zoom, false },
        { SplitKind::Main, { 1, false, false, 0 }, &zoom, true },
        { SplitKind::Main, { 1, false, false, 0 }, &fullscreen, false },
        { SplitKind::Main, { 1, true, false, 0 }, &fullscreen, true },
        { SplitKind::Main, { 2, false, true, 0 }, &idle, false },
        { SplitKind::Main, { 2, false, false, 0 }, &idle, true },
        { SplitKind::Outline, { 1, false, false, 150 }, &liveOutline, true },
        { SplitKind::Outline, { 1, false, false, 250 }, &liveOutline, false },
        { SplitKind::Outline, { 0, false, false, 250 }, &liveOutline, true },
        { SplitKind::Outline, { 1, false, false, 250 }, &idle, true },
        { SplitKind::Other, { 0, false, true, 0 }, &live, true },
    };
    for (const Row& r : rows)
        EXPECT_EQ(shouldAdjustSizeOfSubview(r.kind, r.pane, *r.state), r.want)
            << int(r.kind) << " pane " << r.pane.index;
}

// The arguments are the clicked segment (0 side lists, 1 outline list, 2 thumbnails), the segments
// as they stand after the click, whether the side lists and the outline list are shown at present,
// the position of divider 0 and the width. Sections holds side lists, outline list and thumbnails
// in that order. The result says what to move and how the segments must end up.
TEST(PaneRules, SectionsControl)
{
    const double W = 1000;
    // Thumbnails on: both dividers to the far edge, side lists on, outline off.
    SectionsChange c = sectionsDisplayChanged(2, { true, true, true }, true, true, 186, W);
    // Dividers and positions run in parallel: the nth position belongs to the nth divider listed.
    EXPECT_EQ(c.dividers, (QList<int> { 0, 1 }));
    EXPECT_EQ(c.positions, (QList<double> { W, W }));
    EXPECT_TRUE(c.selectThumbnailsTab);
    EXPECT_EQ(c.sections, (Sections { true, false, true }));
    // ... and off again: side lists at 254, outline list stays hidden.
    c = sectionsDisplayChanged(2, { true, false, false }, true, false, W, W);
    EXPECT_EQ(c.dividers, (QList<int> { 0 }));
    EXPECT_EQ(c.positions, (QList<double> { 254 }));
    EXPECT_EQ(c.sections, (Sections { true, false, false }));

    // Outline list on while the side lists are very wide: both move.
    c = sectionsDisplayChanged(1, { true, true, true }, true, false, 800, W);
    // Divider 1 has to go to 1000 - 246 = 754, which lies before divider 0 at 800, so divider 0
    // returns to 254 too. At 200, as in the next case, it is not in the way.
    EXPECT_TRUE(c.showOutlineList);
    EXPECT_EQ(c.dividers, (QList<int> { 0, 1 }));
    EXPECT_EQ(c.positions, (QList<double> { 254, 754 }));
    EXPECT_EQ(c.sections, (Sections { true, true, false }));
    // ... with narrow side lists only divider 1 moves.
    c = sectionsDisplayChanged(1, { true, true, false }, true, false, 200, W);
    EXPECT_EQ(c.dividers, (QList<int> { 1 }));
    EXPECT_EQ(c.positions, (QList<double> { 754 }));
    // Outline list off.
    c = sectionsDisplayChanged(1, { true, false, false }, true, true, 200, W);
    EXPECT_EQ(c.dividers, (QList<int> { 1 }));
    EXPECT_EQ(c.positions, (QList<double> { W }));
    // Outline list on, side lists shown but their segment off: turned on.
    c = sectionsDisplayChanged(1, { false, true, false }, true, true, 200, W);
    EXPECT_TRUE(c.dividers.isEmpty());
    EXPECT_TRUE(c.sections.sideLists);

    // Side lists off and on.
    c = sectionsDisplayChanged(0, { false, true, false }, true, true, 200, W);
    EXPECT_EQ(c.positions, (QList<double> { 0 }));
    c = sectionsDisplayChanged(0, { true, true, false }, false, true, 0, W);
    EXPECT_EQ(c.positions, (QList<double> { 254 }));
    c = sectionsDisplayChanged(0, { true, false, false }, true, false, 300, W);
    EXPECT_TRUE(c.dividers.isEmpty()) << "already shown: stays where it is";
    // Divider 0 at the full width means that the side lists fill the window, so the click brings
    // them back to 254 although they count as shown; at 300 above they stayed.
    c = sectionsDisplayChanged(0, { true, false, true }, true, false, W, W);
    EXPECT_EQ(c.positions, (QList<double> { 254 })) << "shown as thumbnails filling the window";
    EXPECT_FALSE(c.sections.thumbnails);
}
