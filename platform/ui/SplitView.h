// A split view: panes side by side (Qt::Horizontal) or stacked
// (Qt::Vertical) with dividers between them. Adds to QSplitter divider
// positions, animated divider moves, locked panes that keep their size when
// the view resizes, constraints from a delegate, a notice with the index of
// the divider that moved, and custom divider painting.
//
// Divider i lies between pane i and pane i + 1; its position is the far edge
// of pane i (its right edge, or its bottom edge when stacked).
#pragma once

#include <QList>
#include <QSplitter>

#include <functional>

class QVariantAnimation;

namespace plat {

class SplitView;

// Every answer has a default that leaves the proposal as it is. The delegate
// is not owned and must outlive its split view or be cleared first.
class SplitViewDelegate
{
public:
    virtual ~SplitViewDelegate() = default;
    // Smallest and largest positions divider may be dragged to.
    virtual double constrainMinCoordinate(SplitView*, double proposed, int /*divider*/) { return proposed; }
    virtual double constrainMaxCoordinate(SplitView*, double proposed, int /*divider*/) { return proposed; }
    // Final say on a position inside those limits (snapping, for example).
    virtual double constrainSplitPosition(SplitView*, double proposed, int /*divider*/) { return proposed; }
    virtual bool canCollapseSubview(SplitView*, QWidget* /*pane*/) { return false; }
    // False keeps the pane's size when the split view itself is resized.
    virtual bool shouldAdjustSizeOfSubview(SplitView*, QWidget* /*pane*/) { return true; }
    // Delegates that keep an "is animating" flag answer true here and are
    // told when an animation starts and ends.
    virtual bool tracksAnimation() const { return false; }
    virtual void setSplitViewIsAnimating(bool /*animating*/) { }
    // After the panes were resized; divider is -1 when no divider moved.
    virtual void splitViewDidResizeSubviews(SplitView*, int /*divider*/) { }
};

class SplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit SplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    ~SplitView() override;

    void setDelegate(SplitViewDelegate* delegate) { m_delegate = delegate; }
    SplitViewDelegate* delegate() const { return m_delegate; }

    int dividerThickness() const { return handleWidth(); }
    void setDividerThickness(int thickness);
    int dividerCount() const { return qMax(0, count() - 1); }

    double positionOfDivider(int divider) const;
    // Moves a divider programmatically (no delegate constraints).
    void setPositionOfDivider(double position, int divider);
    // Moves a divider as a user drag does: the delegate's limits and final
    // say apply, and a pane the delegate lets collapse may collapse.
    void dragDivider(int divider, double position);

    // Animates the given dividers to their positions (each divider's pane
    // before it ends at the position, the pane after it keeps its far end).
    // During the animation the delegate is set aside (its constraints do not
    // act) and, when it tracks animations, told. Throws std::invalid_argument
    // when the lists differ in length or name more dividers than there are.
    void animateDividers(const QList<int>& dividers, const QList<double>& positions);
    void animateDivider(int divider, double position);
    bool isAnimating() const { return m_animation != nullptr; }
    // Duration of divider animations (250 ms by default; 0 moves at once).
    void setAnimationDuration(int ms) { m_durationMs = ms; }
    int animationDuration() const { return m_durationMs; }

    // A locked pane keeps its size when the split view is resized.
    void setPaneLocked(int pane, bool locked);
    bool isPaneLocked(int pane) const;

    // Custom divider painting (null restores the style's own).
    using DividerPainter = std::function<void(QPainter& painter, const QRect& rect, int divider)>;
    void setDividerPainter(DividerPainter painter);
    const DividerPainter& dividerPainter() const { return m_painter; }

signals:
    // After the panes were resized: by a divider (its index) or otherwise (-1).
    void didResizeSubviews(int divider);
    void animationFinished();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    friend class SplitViewHandle;
    int extent() const;
    void applySizes(const QList<int>& sizes, int divider);
    void announce(int divider);

    SplitViewDelegate* m_delegate = nullptr;
    SplitViewDelegate* m_savedDelegate = nullptr;
    QList<QWidget*> m_locked;
    DividerPainter m_painter;
    QVariantAnimation* m_animation = nullptr;
    int m_durationMs = 250;
    bool m_inResize = false;
};

} // namespace plat
