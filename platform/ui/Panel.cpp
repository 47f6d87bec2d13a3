/*
 * Wraps a Qt tool window whose visibility changes are reported once each. Whichever way the panel
 * is shown or hidden, the show and hide events lead to announce(), which compares the state with
 * the last one reported and emits only on a difference. Application state changes can hide the
 * panel and later restore it, with a flag recording that the hiding was done here.
 */
#include "platform/ui/Panel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace plat {

Panel::Panel(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // An open panel does not keep the application running once its last ordinary window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &Panel::applicationStateChanged);
}

Panel::~Panel() = default;

void Panel::setFloatingPanel(bool floating)
{
    if (floating == m_floating)
        return;
    m_floating = floating;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    // Changing window flags hides the window; bring it back.
    if (wasVisible)
        show();
}

void Panel::setHidesOnDeactivate(bool hides)
{
    m_hidesOnDeactivate = hides;
}

void Panel::orderFront()
{
    show();
    raise();
}

void Panel::orderOut()
{
    hide();
}

void Panel::toggle()
{
    if (isVisible())
        orderOut();
    else
        orderFront();
}

void Panel::placeBeside(const QWidget* window, Qt::Edge side, int gap)
{
    if (!window)
        return;
    const QRect w = window->frameGeometry();
    const QSize s = frameGeometry().size().isValid() ? frameGeometry().size() : sizeHint();
    QScreen* screen = window->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();

    // QRect::right() is left + width - 1, hence the + 1: a window at x 100, 400 wide, with gap 8
    // puts the panel at 508, leaving pixels 500 to 507 free.
    auto candidate = [&](Qt::Edge e) {
        switch (e) {
        case Qt::LeftEdge:
            return QPoint(w.left() - gap - s.width(), w.top());
        case Qt::TopEdge:
            return QPoint(w.left(), w.top() - gap - s.height());
        case Qt::BottomEdge:
            return QPoint(w.left(), w.bottom() + 1 + gap);
        case Qt::RightEdge:
        default:
            return QPoint(w.right() + 1 + gap, w.top());
        }
    };
    auto opposite = [](Qt::Edge e) {
        switch (e) {
        case Qt::LeftEdge:
            return Qt::RightEdge;
        case Qt::RightEdge:
            return Qt::LeftEdge;
        case Qt::TopEdge:
            return Qt::BottomEdge;
        default:
            return Qt::TopEdge;
        }
    };
    // The opposite side is taken only if the panel fits there entirely; otherwise the requested
    // side stays and the clamp below may push the panel over the window.
    QPoint p = candidate(side);
    if (avail.isValid() && !avail.contains(QRect(p, s))) {
        const QPoint q = candidate(opposite(side));
        if (avail.contains(QRect(q, s)))
            p = q;
    }
    if (avail.isValid()) {
        // The inner qMax keeps the upper bound from falling below the lower one when the panel is
        // larger than the screen; it is then pinned to the left or top edge.
        p.setX(qBound(avail.left(), p.x(), qMax(avail.left(), avail.right() - s.width() + 1)));
        p.setY(qBound(avail.top(), p.y(), qMax(avail.top(), avail.bottom() - s.height() + 1)));
    }
    move(p);
}

void Panel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    announce();
}

void Panel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    announce();
}

void Panel::closeEvent(QCloseEvent* event)
{
    // Closing a panel only hides it; its owner keeps it for the next time.
    event->accept();
}

void Panel::announce()
{
    const bool v = isVisible();
    if (v == m_lastAnnounced)
        return;
    // Stored before emitting, so a slot that shows or hides the panel again is compared with the
    // current state.
    m_lastAnnounced = v;
    emit visibleChanged(v);
}

void Panel::applicationStateChanged(Qt::ApplicationState state)
{
    if (!m_hidesOnDeactivate)
        return;
    // Only a panel hidden here sets the flag, so one the user had already put away stays hidden on
    // activation.
    if (state != Qt::ApplicationActive) {
        if (isVisible()) {
            m_hiddenByDeactivation = true;
            hide();
        }
    } else if (m_hiddenByDeactivation) {
        m_hiddenByDeactivation = false;
        show();
    }
}

} // namespace plat
