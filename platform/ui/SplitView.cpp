/*
 * Moves the dividers of a QSplitter by mouse, by program and by animation, and reports the outcome
 * through announce. A drag starts in the handle, which turns the pointer into a divider position
 * for dragDivider, where the delegate may limit it. An animation works out the final sizes first,
 * sets the delegate aside, feeds interpolated sizes to applySizes and puts the delegate back at
 * the end. A resize lets QSplitter lay out first and then shares the space again around the panes
 * that must keep their size.
 */
#include "platform/ui/SplitView.h"

#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <cmath>
#include <stdexcept>

namespace plat {

class SplitViewHandle : public QSplitterHandle
{
public:
    SplitViewHandle(Qt::Orientation o, SplitView* parent)
        : QSplitterHandle(o, parent)
        , m_view(parent)
    {
    }

protected:
    int pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }

    // QSplitter numbers the handle before pane i as i, and handle 0 stays hidden. The handle
    // between panes 0 and 1 is therefore number 1, which is divider 0.
    int dividerIndex() const { return m_view->indexOf(const_cast<SplitViewHandle*>(this)) - 1; }

    // The base class is not called, so QSplitterHandle's own dragging does not start and moves go
    // through dragDivider instead.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) {
            // Where inside the handle the press landed. Subtracting it on each move keeps the
            // handle from jumping: pressed 3 pixels in, a pointer at 203 means position 200.
            m_offset = pick(e->position().toPoint());
            m_dragging = true;
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_dragging || !(e->buttons() & Qt::LeftButton))
            return;
        // Goes through global coordinates because the handle itself moves during the drag, which
        // would shift positions measured inside it.
        const int pos = pick(m_view->mapFromGlobal(e->globalPosition().toPoint())) - m_offset;
        // The position of a divider is the far edge of the pane before it.
        m_view->dragDivider(dividerIndex(), pos);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dragging = false;
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (m_view->dividerPainter()) {
            QPainter p(this);
            m_view->dividerPainter()(p, rect(), dividerIndex());
            return;
        }
        QSplitterHandle::paintEvent(e);
    }

private:
    SplitView* m_view;
    int m_offset = 0;
    bool m_dragging = false;
};

SplitView::SplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setOpaqueResize(true);
    setChildrenCollapsible(false);
}

SplitView::~SplitView()
{
    // Stopped while the members still exist, so that no further frame reaches applySizes.
    if (m_animation)
        m_animation->stop();
}

QSplitterHandle* SplitView::createHandle()
{
    return new SplitViewHandle(orientation(), this);
}

void SplitView::setDividerThickness(int thickness)
{
    setHandleWidth(qMax(0, thickness));
}

int SplitView::extent() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

// A hidden pane counts as having no size, so its divider is at its near edge. A divider out of
// range gives 0.
double SplitView::positionOfDivider(int divider) const
{
    QWidget* pane = widget(divider);
    if (!pane || divider >= dividerCount())
        return 0.0;
    const QRect g = pane->geometry();
    if (pane->isHidden())
        return orientation() == Qt::Horizontal ? g.x() : g.y();
    return orientation() == Qt::Horizontal ? g.x() + g.width() : g.y() + g.height();
}

void SplitView::setPositionOfDivider(double position, int divider)
{
    if (divider < 0 || divider >= dividerCount())
        return;
    // moveSplitter wants the handle's number, one above the divider's. It goes as near to the
    // position as the panes' size limits allow, so the result can differ from the request.
    moveSplitter(int(std::lround(position)), divider + 1);
    announce(divider);
}

void SplitView::dragDivider(int divider, double position)
{
    if (divider < 0 || divider >= dividerCount())
        return;
    double pos = position;
    if (m_delegate) {
        // The span the divider can move in without the delegate's limits.
        const double lo = orientation() == Qt::Horizontal ? widget(divider)->geometry().x()
                                                          : widget(divider)->geometry().y();
        QWidget* next = widget(divider + 1);
        const QRect ng = next->geometry();
        // Leaves room for the divider itself: if the next pane ends at 500 and the divider is 5
        // thick, the highest position is 495.
        const double hi = (orientation() == Qt::Horizontal ? ng.x() + ng.width() : ng.y() + ng.height())
            - dividerThickness();
        const double minPos = m_delegate->constrainMinCoordinate(this, lo, divider);
        const double maxPos = m_delegate->constrainMaxCoordinate(this, hi, divider);
        // qBound needs its limits in order, so limits that cross are passed over and only the
        // delegate's final say applies.
        if (minPos <= maxPos)
            pos = qBound(minPos, pos, maxPos);
        pos = m_delegate->constrainSplitPosition(this, pos, divider);
        // Set before the move, because moveSplitter consults these flags when it decides whether a
        // pane may snap shut.
        setCollapsible(divider, m_delegate->canCollapseSubview(this, widget(divider)));
        setCollapsible(divider + 1, m_delegate->canCollapseSubview(this, next));
    }
    moveSplitter(int(std::lround(pos)), divider + 1);
    announce(divider);
}

// Tells the signal's receivers first, then the delegate, then the notification centre. With a
// divider of -1 the notification carries no index key at all.
void SplitView::announce(int divider)
{
    emit didResizeSubviews(divider);
    if (m_delegate)
        m_delegate->splitViewDidResizeSubviews(this, divider);
    QVariantMap info;
    if (divider >= 0)
        info.insert(QString(names::SplitViewDividerIndexKey), qint64(divider));
    NotificationCenter::defaultCenter().post(QString(names::SplitViewDidResizeSubviews), this, info);
}

void SplitView::animateDivider(int divider, double position)
{
    animateDividers({ divider }, { position });
}

// The checks throw before anything has changed. After them the final sizes are computed on copies
// of the geometry, so a later divider in the list sees the panes as the earlier ones leave them.
void SplitView::animateDividers(const QList<int>& dividers, const QList<double>& positions)
{
    if (dividers.size() != positions.size())
        throw std::invalid_argument("indexes and newPositions arrays must have same object count.");
    if (dividers.size() >= count())
        throw std::invalid_argument("Trying to move too many dividers");
    for (int d : dividers) {
        if (d < 0 || d >= dividerCount())
            throw std::invalid_argument("index should be less than number of subviews - 1");
    }

    // Start and end sizes of every pane.
    const QList<int> start = sizes();
    QList<int> target = start;
    const int thickness = dividerThickness();
    const bool horizontal = orientation() == Qt::Horizontal;
    QList<QRect> frames;
    for (int i = 0; i < count(); ++i)
        frames.append(widget(i)->geometry());
    auto origin = [&](int i) { return horizontal ? frames[i].x() : frames[i].y(); };
    auto farEnd = [&](int i) {
        return horizontal ? frames[i].x() + frames[i].width() : frames[i].y() + frames[i].height();
    };
    for (int k = 0; k < dividers.size(); ++k) {
        const int e = dividers[k];
        // The position is looked up by first occurrence, so a divider named twice uses its first
        // position both times.
        const int p = int(std::lround(positions[dividers.indexOf(e)]));
        const int end = farEnd(e + 1);
        // For panes of 100 and 195 with a divider of 5, moving divider 0 to 150 gives the first
        // pane 150. The next starts at 155, keeps its end at 300 and gets 145.
        target[e] = qMax(0, p - origin(e));
        const int after = p < extent() ? p + thickness : p;
        target[e + 1] = qMax(0, end - after);
        if (horizontal) {
            frames[e].setWidth(target[e]);
            frames[e + 1] = QRect(after, frames[e + 1].y(), target[e + 1], frames[e + 1].height());
        } else {
            frames[e].setHeight(target[e]);
            frames[e + 1] = QRect(frames[e + 1].x(), after, frames[e + 1].width(), target[e + 1]);
        }
    }

    // When an animation is interrupted, m_delegate is already null and m_savedDelegate still holds
    // the real one. Saving again would lose it.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    } else {
        m_savedDelegate = m_delegate;
    }
    SplitViewDelegate* saved = m_savedDelegate;
    // While this is null, announce leaves out the delegate's call. That includes the last step, as
    // finish applies the targets before it puts the delegate back.
    m_delegate = nullptr;
    if (saved && saved->tracksAnimation())
        saved->setSplitViewIsAnimating(true);

    // Panes may shrink to nothing during an animation.
    QList<bool> collapsible;
    for (int i = 0; i < count(); ++i) {
        collapsible.append(isCollapsible(i));
        setCollapsible(i, true);
    }
    auto finish = [this, saved, collapsible, target] {
        applySizes(target, -1);
        for (int i = 0; i < collapsible.size() && i < count(); ++i)
            setCollapsible(i, collapsible[i]);
        if (saved && saved->tracksAnimation())
            saved->setSplitViewIsAnimating(false);
        m_delegate = saved;
        m_savedDelegate = nullptr;
        emit animationFinished();
    };

    if (m_durationMs <= 0) {
        finish();
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(m_durationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, start, target](const QVariant& v) {
        const double t = v.toDouble();
        QList<int> s;
        // Halfway through the curve, a pane going from 100 to 150 is given 125.
        for (int i = 0; i < start.size(); ++i)
            s.append(int(std::lround(start[i] + (target[i] - start[i]) * t)));
        applySizes(s, -1);
    });
    QPointer<QVariantAnimation> anim = m_animation;
    connect(m_animation, &QVariantAnimation::finished, this, [this, anim, finish] {
        // A finish that comes from an animation since replaced must not end the new one.
        if (anim != m_animation)
            return;
        // Deleted later because this runs inside the animation's own signal. The pointer is
        // cleared before finish, so a receiver of animationFinished already sees isAnimating as
        // false and can start the next animation.
        m_animation->deleteLater();
        m_animation = nullptr;
        finish();
    });
    m_animation->start();
}

void SplitView::applySizes(const QList<int>& s, int divider)
{
    setSizes(s);
    announce(divider);
}

// Locks are kept by widget and not by index, so they follow a pane when others are inserted before
// it. Removing first keeps a pane from being listed twice.
void SplitView::setPaneLocked(int pane, bool locked)
{
    QWidget* w = widget(pane);
    if (!w)
        return;
    m_locked.removeAll(w);
    if (locked)
        m_locked.append(w);
}

bool SplitView::isPaneLocked(int pane) const
{
    QWidget* w = widget(pane);
    return w && m_locked.contains(w);
}

void SplitView::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildRemoved)
        m_locked.removeAll(static_cast<QWidget*>(event->child()));
    QSplitter::childEvent(event);
}

void SplitView::resizeEvent(QResizeEvent* event)
{
    // Read before the base class runs, since its layout changes the sizes.
    const QList<int> before = sizes();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int oldExtent = horizontal ? event->oldSize().width() : event->oldSize().height();
    QSplitter::resizeEvent(event);
    // A first resize has no valid old size to compare with, and during an animation the frames set
    // the sizes.
    if (m_inResize || oldExtent <= 0 || before.isEmpty() || m_animation)
        return;

    // Panes that are locked, or that the delegate wants left alone, keep
    // their size; the others share the change in proportion to their size.
    // A collapsed pane stays collapsed: given the pixel the shares leave
    // over, it would open at its minimum size.
    QList<bool> fixed;
    int fixedTotal = 0, freeTotal = 0;
    for (int i = 0; i < count(); ++i) {
        QWidget* w = widget(i);
        bool keep = m_locked.contains(w) || (m_delegate && !m_delegate->shouldAdjustSizeOfSubview(this, w));
        if (w->isHidden() || before[i] == 0)
            keep = true;
        fixed.append(keep);
        (keep ? fixedTotal : freeTotal) += before[i];
    }
    // With nothing to hold fixed and no delegate, QSplitter's own layout stands.
    if (fixedTotal == 0 && !m_delegate) {
        announce(-1);
        return;
    }
    int visibleHandles = 0;
    for (int i = 1; i < count(); ++i)
        visibleHandles += handle(i)->isVisibleTo(this) ? 1 : 0;
    const int available = (horizontal ? width() : height()) - dividerThickness() * visibleHandles;
    const int freeSpace = available - fixedTotal;
    QList<int> after = before;
    // If the fixed panes alone need more than the room there is, the sizes from QSplitter's layout
    // are left as they are.
    if (freeTotal > 0 && freeSpace >= 0) {
        int assigned = 0, lastFree = -1;
        for (int i = 0; i < count(); ++i) {
            if (fixed[i])
                continue;
            // Rounding down never hands out too much, and the last free pane takes the rest. Panes
            // of 100 and 201 sharing 400 get 132 and 267, and the pixel left over makes the second
            // 268.
            after[i] = int(std::floor(double(before[i]) * freeSpace / freeTotal));
            assigned += after[i];
            lastFree = i;
        }
        if (lastFree >= 0)
            after[lastFree] += freeSpace - assigned;
        m_inResize = true;
        setSizes(after);
        m_inResize = false;
    }
    announce(-1);
}

} // namespace plat

namespace plat {

void SplitView::setDividerPainter(DividerPainter painter)
{
    m_painter = std::move(painter);
    for (int i = 0; i < count(); ++i) {
        if (QSplitterHandle* h = handle(i))
            h->update();
    }
}

} // namespace plat
