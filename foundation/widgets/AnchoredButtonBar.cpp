/*
 * Paints a gradient bar for a split view pane and turns presses on its handle into moves of the
 * neighbouring divider. setupSplitViewDelegate() links the bars of one split view into a chain:
 * the first bar is the split view's delegate, m_splitViewDelegate leads to the next, and the
 * delegate found there earlier comes last. A question enters at the first bar and travels on until
 * something answers or a default is returned. Buttons read their inset from a flag shared by all
 * bars, so setIsAtBottom() must run before the buttons are made.
 */
#include "foundation/widgets/AnchoredButtonBar.h"

#include "foundation/widgets/PixelLines.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Shared by all bars: the last setIsAtBottom() call on any of them decides the inset of buttons
// created afterwards.
bool g_lastBordered = false;

QColor white(double w, double alpha = 1.0)
{
    return QColor::fromRgbF(float(w), float(w), float(w), float(alpha));
}

struct BarColors
{
    QColor topAtBottom = white(202.0 / 255);
    QColor topBordered = white(190.0 / 255);
    QColor border = white(170.0 / 255);
    QColor lastButtonInset = white(1.0, 0.5);
    QColor handleDark = white(0.0, 0.598);
    QColor handleLight = white(1.0, 0.55);
};

const BarColors& colors()
{
    static const BarColors c;
    return c;
}

} // namespace

// Virtual calls made while the base class is being constructed cannot reach event() here, so a
// parent passed in is handled by the direct call below.
TQAnchoredButtonBar::TQAnchoredButtonBar(QWidget* parent)
    : QWidget(parent)
{
    // The pointer turns into the divider's over the handle's drag area.
    setMouseTracking(true);
    TQBringSubviewToFront(this);
    if (parent)
        viewDidMoveToSuperview();
}

TQAnchoredButtonBar::~TQAnchoredButtonBar()
{
    // Leave no split view or bar pointing at this bar.
    plat::SplitView* s = m_installedIn;
    // Null when the bar never joined a chain, or when the split view was destroyed first and the
    // QPointer cleared itself.
    if (!s)
        return;
    // The first bar hands the split view back to whatever it was passing questions to.
    if (s->delegate() == this) {
        s->setDelegate(m_splitViewDelegate);
        return;
    }
    // Further down the chain, the bar in front is linked past this one: with A, B, D in a row,
    // removing B makes A point to D. The walk ends at the first delegate that is not a bar.
    for (auto* bar = dynamic_cast<TQAnchoredButtonBar*>(s->delegate()); bar;
         bar = dynamic_cast<TQAnchoredButtonBar*>(bar->m_splitViewDelegate)) {
        if (bar->m_splitViewDelegate == this) {
            bar->m_splitViewDelegate = m_splitViewDelegate;
            break;
        }
    }
}

void TQAnchoredButtonBar::setResizable(bool resizable)
{
    // setupSplitViewDelegate() looks at this flag only when called, so set it before that call.
    m_resizable = resizable;
    update();
}

void TQAnchoredButtonBar::setAtBottom(bool atBottom)
{
    m_atBottom = atBottom;
}

void TQAnchoredButtonBar::setHandleIsRightAligned(bool rightAligned)
{
    m_handleIsRightAligned = rightAligned;
    update();
}

void TQAnchoredButtonBar::setSmallButtonBar(bool small)
{
    // The height is not touched here; setIsAtBottom() picks it from this flag, so set the flag
    // first.
    m_small = small;
    update();
}

void TQAnchoredButtonBar::setSelectedIndex(std::int32_t index)
{
    // This goes through setAtBottom(), not setIsAtBottom(), so neither the bar's height nor the
    // shared bordered flag changes.
    switch (index) {
    case 0:
        setAtBottom(true);
        setResizable(true);
        break;
    case 1:
        setAtBottom(true);
        setResizable(false);
        break;
    case 2:
        setAtBottom(false);
        setResizable(false);
        break;
    default:
        break;
    }
    m_selectedIndex = index;
    update();
}

void TQAnchoredButtonBar::setIsAtBottom(bool atBottom)
{
    m_atBottom = atBottom;
    // The bordered look is one pixel taller, which leaves a row under the gradient for its bottom
    // line.
    const int height = atBottom ? (m_small ? 15 : 23) : (m_small ? 16 : 24);
    resize(width(), height);
    g_lastBordered = !atBottom;
    update();
}

bool TQAnchoredButtonBar::wasBorderedBar()
{
    return g_lastBordered;
}

plat::SplitView* TQAnchoredButtonBar::splitView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* s = qobject_cast<plat::SplitView*>(w))
            return s;
    return nullptr;
}

bool TQAnchoredButtonBar::isInLastSubview() const
{
    plat::SplitView* s = splitView();
    // Only a bar placed directly in the pane counts; one nested deeper has another parent and gets
    // false.
    return s && s->count() > 0 && parentWidget() == s->widget(s->count() - 1);
}

std::int64_t TQAnchoredButtonBar::dividerIndexNearestToHandle() const
{
    plat::SplitView* s = splitView();
    if (!s)
        return TQNotFound;
    // Divider i lies after pane i, and the last pane has none after it, so it uses the one before.
    // With three panes, panes 0, 1 and 2 give dividers 0, 1 and 1.
    if (isInLastSubview())
        return s->count() - 2;
    const int index = s->indexOf(parentWidget());
    return index < 0 ? TQNotFound : index;
}

// Puts the handle on the side where the divider is. A later change of parent overwrites what
// setHandleIsRightAligned() stored, provided there is a split view above.
void TQAnchoredButtonBar::viewDidMoveToSuperview()
{
    if (splitView())
        m_handleIsRightAligned = isInLastSubview();
}

bool TQAnchoredButtonBar::event(QEvent* event)
{
    // Qt sends this event once the new parent is in place, so the search for the split view
    // already starts from it.
    if (event->type() == QEvent::ParentChange)
        viewDidMoveToSuperview();
    return QWidget::event(event);
}

// Joins the chain at most once. With delegate D in place, bar A gives A, D; bar B then gives A, B,
// D, so D stays last and still hears what the bars pass on.
void TQAnchoredButtonBar::setupSplitViewDelegate()
{
    plat::SplitView* s = splitView();
    if (!s || s->orientation() != Qt::Horizontal || !m_resizable)
        return;
    if (auto* first = dynamic_cast<TQAnchoredButtonBar*>(s->delegate())) {
        if (first == this)
            return;
        TQAnchoredButtonBar* last = first;
        while (auto* next = dynamic_cast<TQAnchoredButtonBar*>(last->m_splitViewDelegate)) {
            if (next == this)
                return;
            last = next;
        }
        // Take over the last bar's link before overwriting it; in the other order this bar would
        // point to itself and passed-on questions would never end.
        m_splitViewDelegate = last->m_splitViewDelegate;
        last->m_splitViewDelegate = this;
    } else {
        m_splitViewDelegate = s->delegate();
        s->setDelegate(this);
    }
    // Reached only when the bar was really added; the destructor relies on it to find the chain.
    m_installedIn = s;
}

// The link may hold a delegate with only the basic interface. The result is then null, and the
// callers for the extended questions return their defaults.
TQSplitViewDelegate* TQAnchoredButtonBar::chained() const
{
    return dynamic_cast<TQSplitViewDelegate*>(m_splitViewDelegate);
}

QRectF TQAnchoredButtonBar::additionalEffectiveRectOfDividerAtIndex(plat::SplitView* s, int divider)
{
    if (s && divider == dividerIndexNearestToHandle() && parentWidget()) {
        const QRect pane = parentWidget()->geometry();
        // Despite the flag's name, true puts the area at the pane's left edge. For a pane at x 100
        // that is 200 wide, the 15 pixel area starts at 100 when true and at 285 when false.
        const double x = m_handleIsRightAligned ? pane.x() : pane.x() + pane.width() - 15;
        const double y = mapTo(s, QPoint(0, 0)).y();
        return QRectF(x, y, 15, height());
    }
    if (TQSplitViewDelegate* d = chained())
        return d->additionalEffectiveRectOfDividerAtIndex(s, divider);
    return QRectF();
}

QRectF TQAnchoredButtonBar::resizeHandleRect() const
{
    // As with the drag area, true means the left end. Vertically, a bar 23 high gets a handle from
    // 23 - 6 - 10 = 7 to 17, and a small one 15 high from 3 to 11.
    const double x = m_handleIsRightAligned ? 4 : width() - 11;
    const double fromBottom = m_small ? 4 : 6;
    const double h = m_small ? 8 : 10;
    return QRectF(x, height() - fromBottom - h, 6, h);
}

double TQAnchoredButtonBar::constrainMinCoordinate(plat::SplitView* s, double proposed, int divider)
{
    // This question belongs to the basic interface, so the link is used without chained(). With no
    // delegate the proposed position stands.
    return m_splitViewDelegate ? m_splitViewDelegate->constrainMinCoordinate(s, proposed, divider) : proposed;
}

double TQAnchoredButtonBar::constrainMaxCoordinate(plat::SplitView* s, double proposed, int divider)
{
    return m_splitViewDelegate ? m_splitViewDelegate->constrainMaxCoordinate(s, proposed, divider) : proposed;
}

double TQAnchoredButtonBar::constrainSplitPosition(plat::SplitView* s, double proposed, int divider)
{
    return m_splitViewDelegate ? m_splitViewDelegate->constrainSplitPosition(s, proposed, divider) : proposed;
}

bool TQAnchoredButtonBar::canCollapseSubview(plat::SplitView* s, QWidget* pane)
{
    return m_splitViewDelegate ? m_splitViewDelegate->canCollapseSubview(s, pane) : false;
}

bool TQAnchoredButtonBar::shouldAdjustSizeOfSubview(plat::SplitView* s, QWidget* pane)
{
    // Without a delegate to ask, every pane follows the split view's size
    // (answering no would keep all panes from resizing at all).
    return m_splitViewDelegate ? m_splitViewDelegate->shouldAdjustSizeOfSubview(s, pane) : true;
}

bool TQAnchoredButtonBar::tracksAnimation() const
{
    return m_splitViewDelegate && m_splitViewDelegate->tracksAnimation();
}

void TQAnchoredButtonBar::setSplitViewIsAnimating(bool animating)
{
    if (m_splitViewDelegate)
        m_splitViewDelegate->setSplitViewIsAnimating(animating);
}

void TQAnchoredButtonBar::splitViewDidResizeSubviews(plat::SplitView* s, int divider)
{
    if (m_splitViewDelegate)
        m_splitViewDelegate->splitViewDidResizeSubviews(s, divider);
}

QRectF TQAnchoredButtonBar::effectiveRectForDrawnRect(
    plat::SplitView* s, const QRectF& proposedEffective, const QRectF& drawn, int divider)
{
    // An extended question: a delegate with only the basic interface cannot answer it, and the
    // proposed rectangle is kept.
    if (TQSplitViewDelegate* d = chained())
        return d->effectiveRectForDrawnRect(s, proposedEffective, drawn, divider);
    return proposedEffective;
}

bool TQAnchoredButtonBar::shouldCollapseSubviewForDoubleClickOnDividerAtIndex(
    plat::SplitView* s, QWidget* pane, int divider)
{
    if (TQSplitViewDelegate* d = chained())
        return d->shouldCollapseSubviewForDoubleClickOnDividerAtIndex(s, pane, divider);
    return false;
}

bool TQAnchoredButtonBar::shouldHideDividerAtIndex(plat::SplitView* s, int divider)
{
    if (TQSplitViewDelegate* d = chained())
        return d->shouldHideDividerAtIndex(s, divider);
    return false;
}

bool TQAnchoredButtonBar::resizeSubviewsWithOldSize(plat::SplitView* s, const QSize& oldSize)
{
    // Not answered: the split view lays its panes out the standard way.
    if (TQSplitViewDelegate* d = chained())
        return d->resizeSubviewsWithOldSize(s, oldSize);
    return false;
}

void TQAnchoredButtonBar::drawResizeHandleInRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    for (double position : { 0.0, 3.0, 6.0 })
        TQDrawPixelLine(painter, color, position, 0, rect, false, false);
}

// Besides drawing, this updates the edge flags of the buttons, so the flags are as fresh as the
// last paint.
void TQAnchoredButtonBar::drawLastButtonInsetInRect(QPainter& painter, const QRectF& rect)
{
    const QObjectList& children = this->children();
    QWidget* candidate = nullptr;
    for (QObject* child : children) {
        auto* view = qobject_cast<QWidget*>(child);
        if (!view)
            continue;
        // The first child widget of whatever class is the starting candidate. If it is no button
        // and no button reaches further right, nothing is drawn.
        if (!candidate)
            candidate = view;
        // Only the button class itself counts, not its subclasses.
        const QByteArray className = view->metaObject()->className();
        if (className != "TQAnchoredButton")
            continue;
        auto* button = static_cast<TQAnchoredButton*>(view);
        const QRect frame = button->geometry();
        // The rightmost edge wins: buttons at 0 and 30 with widths 30 and 40 end at 30 and 70, so
        // the line goes to 70. On a tie the earlier child stays.
        if (frame.x() + frame.width() > candidate->geometry().x() + candidate->geometry().width())
            candidate = view;
        button->setIsAtLeftEdgeOfBar(frame.x() == 0);
        button->setIsAtRightEdgeOfBar(frame.x() + frame.width() == width());
    }
    // The QByteArray makes this a comparison of the text; two plain char pointers would be
    // compared by address.
    if (candidate && QByteArray(candidate->metaObject()->className()) == "TQAnchoredButton") {
        const QRect frame = candidate->geometry();
        TQDrawPixelLine(painter, colors().lastButtonInset, double(frame.x() + frame.width()), 0,
            rect.translated(0, 1), false, false);
    }
}

void TQAnchoredButtonBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF bounds = rect();
    // The top row, and in the bordered look the bottom row too, is left out for the lines drawn
    // below.
    const QRectF gradientRect = m_atBottom ? bounds.adjusted(0, 1, 0, 0) : bounds.adjusted(0, 1, 0, -1);
    QLinearGradient gradient(0, gradientRect.top(), 0, gradientRect.bottom());
    gradient.setColorAt(0.0, white(253.0 / 255));
    gradient.setColorAt(0.45454, white(242.0 / 255));
    // A second stop at exactly the same position would replace the first, so a tiny gap gives the
    // hard step. In a gradient 22 pixels high it falls at about 10.
    gradient.setColorAt(0.45454 + 1e-6, white(230.0 / 255));
    gradient.setColorAt(1.0, white(230.0 / 255));
    p.fillRect(gradientRect, gradient);

    TQDrawPixelLine(p, m_atBottom ? colors().topAtBottom : colors().topBordered, 0, 0, bounds, true, true);
    if (m_resizable) {
        const QRectF handle = resizeHandleRect();
        drawResizeHandleInRect(p, handle, colors().handleDark);
        // The light copy, one pixel right and down, goes over the dark one and gives the handle
        // its relief.
        drawResizeHandleInRect(p, handle.translated(1, 1), colors().handleLight);
    }
    // Qt paints a parent before its children, so the buttons find their edge flags already
    // updated.
    drawLastButtonInsetInRect(p, bounds);
    if (!m_atBottom) {
        TQDrawPixelLine(p, colors().border, 0, 0, bounds, true, false);
        TQDrawPixelLine(p, colors().border, 0, 1, bounds, false, false);
        TQDrawPixelLine(p, colors().border, 0, 1, bounds, false, true);
    }
}

void TQAnchoredButtonBar::mousePressEvent(QMouseEvent* event)
{
    plat::SplitView* s = splitView();
    const std::int64_t divider = dividerIndexNearestToHandle();
    if (m_resizable && s && divider != TQNotFound && event->button() == Qt::LeftButton) {
        const QRectF area = additionalEffectiveRectOfDividerAtIndex(s, int(divider));
        // Split view coordinates are used because the bar itself can move with the divider during
        // a drag.
        const QPointF inSplit = mapTo(s, event->position().toPoint());
        if (area.contains(inSplit)) {
            m_dragging = true;
            const double pos = s->orientation() == Qt::Horizontal ? inSplit.x() : inSplit.y();
            // Keeps the divider from jumping to the pointer: with the divider at 200 and a press
            // at 192 the offset is -8, and moving to 212 asks for 212 + 8 = 220.
            m_dragOffset = pos - s->positionOfDivider(int(divider));
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TQAnchoredButtonBar::mouseMoveEvent(QMouseEvent* event)
{
    plat::SplitView* s = splitView();
    if (m_dragging && s) {
        const QPointF inSplit = mapTo(s, event->position().toPoint());
        const double pos = s->orientation() == Qt::Horizontal ? inSplit.x() : inSplit.y();
        s->dragDivider(int(dividerIndexNearestToHandle()), pos - m_dragOffset);
        event->accept();
        return;
    }
    // Without a drag, moves arrive because mouse tracking is on, and they only choose the cursor.
    const std::int64_t divider = dividerIndexNearestToHandle();
    const bool overHandle = m_resizable && s && divider != TQNotFound
        && additionalEffectiveRectOfDividerAtIndex(s, int(divider))
               .contains(mapTo(s, event->position().toPoint()));
    if (overHandle)
        setCursor(s->orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void TQAnchoredButtonBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a press inside the handle's area sets the flag; other releases go to the base class.
    if (m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

TQAnchoredButton::TQAnchoredButton(QWidget* parent)
    : QPushButton(parent)
    , m_inset(TQAnchoredButtonBar::wasBorderedBar() ? QPointF(0, 0) : QPointF(1, 1))
{
}

TQAnchoredButton::TQAnchoredButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_inset(TQAnchoredButtonBar::wasBorderedBar() ? QPointF(0, 0) : QPointF(1, 1))
{
}

QRect TQAnchoredButton::frame() const
{
    QRect g = geometry();
    g.setHeight(24);
    return g;
}

QSize TQAnchoredButton::sizeHint() const
{
    // The style decides the width, while the height is fixed to that of a bordered bar of normal
    // size.
    return QSize(QPushButton::sizeHint().width(), 24);
}

void TQAnchoredButton::mousePressEvent(QMouseEvent* event)
{
    TQBringSubviewToFront(this);
    QPushButton::mousePressEvent(event);
}
