// TQAnchoredButtonBar: a short bar of small buttons at the bottom (or top) of a
// pane of a side-by-side split view, drawn with a light gradient and hairlines,
// optionally with a resize handle from which the split view's divider can be
// dragged. It can act as the split view's delegate, answering for its handle
// and passing every other question along a chain to the delegate the split
// view had before. TQAnchoredButton is the button class placed in such a bar.
#pragma once

#include "foundation/NotFound.h"
#include "foundation/widgets/SplitViews.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cstdint>

class TQAnchoredButtonBar : public QWidget, public TQSplitViewDelegate
{
    Q_OBJECT
public:
    // A bar with `resizable` and `atBottom` set.
    explicit TQAnchoredButtonBar(QWidget* parent = nullptr);
    ~TQAnchoredButtonBar() override;

    bool isResizable() const { return m_resizable; }
    void setResizable(bool resizable);
    bool isAtBottom() const { return m_atBottom; }
    // Stores the flag only.
    void setAtBottom(bool atBottom);
    bool handleIsRightAligned() const { return m_handleIsRightAligned; }
    void setHandleIsRightAligned(bool rightAligned);
    bool isSmallButtonBar() const { return m_small; }
    void setSmallButtonBar(bool small);
    std::int32_t selectedIndex() const { return m_selectedIndex; }
    // 0: at bottom and resizable; 1: at bottom, not resizable; 2: neither;
    // any other value leaves both. The index is stored in every case.
    void setSelectedIndex(std::int32_t index);
    plat::SplitViewDelegate* splitViewDelegate() const { return m_splitViewDelegate; }
    void setSplitViewDelegate(plat::SplitViewDelegate* delegate) { m_splitViewDelegate = delegate; }

    // Stores the flag and takes the bar's height: 23 (15 small) at the bottom,
    // else 24 (16 small); remembers the look class-wide.
    void setIsAtBottom(bool atBottom);
    // Whether the most recent setIsAtBottom() on any bar passed false.
    static bool wasBorderedBar();

    // The nearest split view above the bar (never the bar itself), or null.
    plat::SplitView* splitView() const;
    bool isInLastSubview() const;
    // The divider next to the handle, TQNotFound when the bar's pane is not a
    // pane of the split view.
    std::int64_t dividerIndexNearestToHandle() const;
    // Makes the bar the split view's delegate (or appends it to the chain of
    // bars that is): only for a resizable bar in a side-by-side split view.
    void setupSplitViewDelegate();

    // The area from which the divider next to the handle can be dragged, in
    // the split view's coordinates (empty for other dividers unless the
    // chained delegate answers).
    QRectF additionalEffectiveRectOfDividerAtIndex(plat::SplitView* splitView, int divider) override;
    // The handle's rectangle in the bar.
    QRectF resizeHandleRect() const;

    // Delegate questions passed along the chain.
    double constrainMinCoordinate(plat::SplitView* s, double proposed, int divider) override;
    double constrainMaxCoordinate(plat::SplitView* s, double proposed, int divider) override;
    double constrainSplitPosition(plat::SplitView* s, double proposed, int divider) override;
    bool canCollapseSubview(plat::SplitView* s, QWidget* pane) override;
    bool shouldAdjustSizeOfSubview(plat::SplitView* s, QWidget* pane) override;
    bool tracksAnimation() const override;
    void setSplitViewIsAnimating(bool animating) override;
    void splitViewDidResizeSubviews(plat::SplitView* s, int divider) override;
    QRectF effectiveRectForDrawnRect(
        plat::SplitView* s, const QRectF& proposedEffective, const QRectF& drawn, int divider) override;
    bool shouldCollapseSubviewForDoubleClickOnDividerAtIndex(
        plat::SplitView* s, QWidget* pane, int divider) override;
    bool shouldHideDividerAtIndex(plat::SplitView* s, int divider) override;
    bool resizeSubviewsWithOldSize(plat::SplitView* s, const QSize& oldSize) override;

    // Drawing parts.
    void drawResizeHandleInRect(QPainter& painter, const QRectF& rect, const QColor& color);
    void drawLastButtonInsetInRect(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void viewDidMoveToSuperview();
    TQSplitViewDelegate* chained() const;

    bool m_resizable = true;
    bool m_atBottom = true;
    bool m_handleIsRightAligned = false;
    bool m_small = false;
    std::int32_t m_selectedIndex = 0;
    plat::SplitViewDelegate* m_splitViewDelegate = nullptr;
    QPointer<plat::SplitView> m_installedIn;
    bool m_dragging = false;
    double m_dragOffset = 0;
};

class TQAnchoredButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TQAnchoredButton(QWidget* parent = nullptr);
    explicit TQAnchoredButton(const QString& text, QWidget* parent = nullptr);

    // The geometry with its height replaced by 24.
    QRect frame() const;
    QSize sizeHint() const override;

    bool isAtLeftEdgeOfBar() const { return m_atLeftEdge; }
    void setIsAtLeftEdgeOfBar(bool atEdge) { m_atLeftEdge = atEdge; }
    bool isAtRightEdgeOfBar() const { return m_atRightEdge; }
    void setIsAtRightEdgeOfBar(bool atEdge) { m_atRightEdge = atEdge; }
    // (0, 0) when the last bar set up was bordered, else (1, 1).
    QPointF topAndLeftInset() const { return m_inset; }
    void setTopAndLeftInset(const QPointF& inset) { m_inset = inset; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_atLeftEdge = false;
    bool m_atRightEdge = false;
    QPointF m_inset;
};
