// Split views of the document window and the split-view additions: divider
// positions and animated divider moves, the questions a split view's delegate
// may answer beyond the kit's, a split view with a one-pixel dark divider and
// one whose divider can be hidden.
#pragma once

#include "platform/ui/SplitView.h"

#include <QList>
#include <QRectF>
#include <QSize>

// Delegate questions beyond the kit's. Each default leaves the proposal.
class TQSplitViewDelegate : public plat::SplitViewDelegate
{
public:
    // Extra area from which a divider can be dragged (empty: none).
    virtual QRectF additionalEffectiveRectOfDividerAtIndex(plat::SplitView*, int /*divider*/) { return {}; }
    virtual QRectF effectiveRectForDrawnRect(
        plat::SplitView*, const QRectF& proposedEffective, const QRectF& /*drawn*/, int /*divider*/)
    {
        return proposedEffective;
    }
    virtual bool shouldCollapseSubviewForDoubleClickOnDividerAtIndex(plat::SplitView*, QWidget*, int)
    {
        return false;
    }
    virtual bool shouldHideDividerAtIndex(plat::SplitView*, int) { return false; }
    // True when the delegate laid the panes out itself.
    virtual bool resizeSubviewsWithOldSize(plat::SplitView*, const QSize&) { return false; }
};

// The far edge of the pane before divider `index`.
double catPositionOfDividerAtIndex(const plat::SplitView* splitView, int index);
// Animates each divider to its position (0.25 s, ease in and out). During the
// move the split view's delegate is set aside; one that keeps an "is
// animating" flag is told when the move begins and ends. Throws
// std::invalid_argument (internal inconsistency) when the lists differ in
// length or name as many dividers as there are panes.
void catAnimateDividerIndexes(
    plat::SplitView* splitView, const QList<int>& indexes, const QList<double>& positions);
void catAnimateDividerAtIndex(plat::SplitView* splitView, int index, double position);

// A split view with a one-pixel divider filled with white 0.2.
class VRL_ThinBlackDividerSplitView : public plat::SplitView
{
    Q_OBJECT
public:
    explicit VRL_ThinBlackDividerSplitView(
        Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    static QColor dividerColor();
};

// A split view of two panes whose divider can be hidden (thickness 0).
// Changing the flag does not move the panes; the owner sets the positions.
class VRL_ToggleDividerSplitView : public plat::SplitView
{
    Q_OBJECT
public:
    explicit VRL_ToggleDividerSplitView(
        Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    bool hideDivider() const { return m_hideDivider; }
    void setHideDivider(bool hide);
    int shownDividerThickness() const { return m_thickness; }

private:
    bool m_hideDivider = false;
    int m_thickness = 0;
};
