/*
 * Shows a content widget in an arrowed frame laid over a window and takes it down again. show()
 * records the anchor, then either moves a frame already up or reaches showNow(), at once or on a
 * later turn, which builds the frame, registers the popover for its window and installs the event
 * filters. place() chooses the edge, geometry and arrow offset, and runs again when the window is
 * resized or laid out. Closing by the user passes through requestClose(), which can be refused,
 * into close(); finishClose() then hands back the focus and emits the last signals.
 */
#include "platform/ui/Popover.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace plat {

namespace {

constexpr int kRadius = 6;
constexpr int kPadding = 8;
constexpr int kFadeMs = 120;

// Maps a top-level window to the popover it shows. showNow() adds the entry; close() and the
// destructor take it out only if it still names the popover at hand, so that another's entry is
// left alone.
QHash<const QWidget*, Popover*>& shownByHost()
{
    static QHash<const QWidget*, Popover*> h;
    return h;
}

} // namespace

// The drawn part: rounded body, arrow towards the anchor, the content inside.
class PopoverFrame : public QWidget
{
public:
    explicit PopoverFrame(QWidget* host)
        : QWidget(host)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
        setObjectName(QStringLiteral("plat_PopoverFrame"));
        auto* layout = new QVBoxLayout(this);
        // The frame follows the layout's size hint, so it cannot be resized away from what its
        // content and margins need.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        setLayout(layout);
    }

    // Widens the margin on the arrow's side, from 8 to 18 pixels, so the content keeps clear of
    // the arrow. The size hint therefore depends on the edge, and the layout is activated at once
    // because place() reads that hint straight afterwards.
    void setEdge(Popover::Edge edge)
    {
        m_edge = edge;
        QMargins m(kPadding, kPadding, kPadding, kPadding);
        // The arrow sits on the side that faces the anchor.
        switch (edge) {
        case Popover::Edge::MaxX:
            m.setLeft(m.left() + Popover::ArrowLength);
            break;
        case Popover::Edge::MinX:
            m.setRight(m.right() + Popover::ArrowLength);
            break;
        case Popover::Edge::MaxY:
            m.setTop(m.top() + Popover::ArrowLength);
            break;
        case Popover::Edge::MinY:
            m.setBottom(m.bottom() + Popover::ArrowLength);
            break;
        }
        layout()->setContentsMargins(m);
        layout()->activate();
        adjustSize();
    }

    // Arrow tip offset along the edge, in this widget's coordinates.
    void setArrowOffset(int offset)
    {
        m_arrowOffset = offset;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int a = Popover::ArrowLength;
        // The half-pixel inset centres a one-pixel pen on whole pixels and keeps the outline
        // within the widget.
        QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPolygonF arrow;
        const qreal o = m_arrowOffset;
        switch (m_edge) {
        case Popover::Edge::MaxX:
            body.setLeft(body.left() + a);
            // ArrowLength serves as both the length and half the base, so the arrow is 10 pixels
            // long and 20 wide. Its base reaches one pixel into the body so that united() below
            // joins the two into a single outline with no line between them.
            arrow << QPointF(body.left() + 1, o - a) << QPointF(0.5, o) << QPointF(body.left() + 1, o + a);
            break;
        case Popover::Edge::MinX:
            body.setRight(body.right() - a);
            arrow << QPointF(body.right() - 1, o - a) << QPointF(width() - 0.5, o)
                  << QPointF(body.right() - 1, o + a);
            break;
        case Popover::Edge::MaxY:
            body.setTop(body.top() + a);
            arrow << QPointF(o - a, body.top() + 1) << QPointF(o, 0.5) << QPointF(o + a, body.top() + 1);
            break;
        case Popover::Edge::MinY:
            body.setBottom(body.bottom() - a);
            arrow << QPointF(o - a, body.bottom() - 1) << QPointF(o, height() - 0.5)
                  << QPointF(o + a, body.bottom() - 1);
            break;
        }
        QPainterPath path;
        path.addRoundedRect(body, kRadius, kRadius);
        QPainterPath tip;
        tip.addPolygon(arrow);
        tip.closeSubpath();
        path = path.united(tip);

        // A soft edge in place of a shadow: two wider translucent outlines.
        for (int i = 2; i >= 1; --i) {
            // The first pass is 4 pixels wide with alpha 36, the second 2 pixels wide with alpha
            // 18. No brush is set yet, so these passes only stroke; the fill comes with the last
            // drawing, over their inner halves.
            p.setPen(QPen(QColor(0, 0, 0, 18 * i), 2.0 * i));
            p.drawPath(path);
        }
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.setBrush(palette().color(QPalette::Window));
        p.drawPath(path);
    }

private:
    Popover::Edge m_edge = Popover::Edge::MaxX;
    int m_arrowOffset = 0;
};

Popover::Popover(QWidget* content, QObject* parent)
    : QObject(parent)
{
    setContentWidget(content);
}

// Takes the popover down without going through close(), so neither aboutToClose nor closed is
// emitted. The content is deleted before the frame; as a child it leaves its parent on deletion,
// and the frame does not delete it a second time.
Popover::~Popover()
{
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
    if (m_host && shownByHost().value(m_host) == this)
        shownByHost().remove(m_host);
    if (m_content) {
        m_content->hide();
        delete m_content.data();
    }
    delete m_frame.data();
}

// Replaces the content and deletes the old one; passing the current widget again changes nothing.
// While a frame is up the new content goes straight into it and the frame is placed again, since
// its size may differ. Otherwise the content is kept hidden and without a parent, owned through
// m_content alone.
void Popover::setContentWidget(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content)
        delete m_content.data();
    m_content = content;
    if (!content)
        return;
    if (m_frame) {
        m_frame->layout()->addWidget(content);
        content->show();
        place();
    } else {
        content->hide();
        content->setParent(nullptr);
    }
}

// Any widget of the window will do, because the lookup goes by its top-level window.
Popover* Popover::shownPopover(QWidget* window)
{
    return window ? shownByHost().value(window->window()) : nullptr;
}

QRect Popover::frameGeometry() const
{
    return m_frame ? m_frame->geometry() : QRect();
}

QWidget* Popover::frameWidget() const
{
    return m_frame;
}

void Popover::show(const QRect& rect, QWidget* view, Edge preferredEdge)
{
    Q_ASSERT(view);
    if (!view)
        return;
    QWidget* host = view->window();
    m_anchorInView = rect;
    m_view = view;
    m_preferred = preferredEdge;

    // The new anchor and edge are already stored, so for the same window it is enough to place the
    // frame again. No signals are emitted and the focus stays put. A change of window needs a full
    // close, because the frame and the filters belong to the old one.
    if (m_shown && host == m_host) {
        place();
        return;
    }
    if (m_shown)
        close();

    m_host = host;
    Popover* other = shownByHost().value(host);
    if (other && other != this) {
        // One popover per window: the one shown goes first, this one opens on
        // a later turn so that the other's closing work has finished.
        other->close();
        m_pendingShow = true;
        // The flag is read again when the timer fires: close() may have cancelled the show, or
        // another show() may have completed it. With this popover as the timer's context, nothing
        // runs once it has been destroyed.
        QTimer::singleShot(0, this, [this] {
            if (m_pendingShow)
                showNow();
        });
        return;
    }
    showNow();
}

void Popover::showNow()
{
    m_pendingShow = false;
    // After a deferred show the window, the view or the content may have been destroyed; the
    // guarded pointers are then null and the show is dropped without signals.
    if (!m_host || !m_view || !m_content)
        return;
    // Another popover may have opened in the window between show() and a deferred call, so the
    // rule of one per window is enforced again here.
    if (Popover* other = shownByHost().value(m_host); other && other != this)
        other->close();

    emit aboutToShow();
    // This has to be read before the content takes the focus, or finishClose() would have nothing
    // outside the popover to return to.
    m_previousFocus = QApplication::focusWidget();
    m_frame = new PopoverFrame(m_host);
    // Adding the content to the layout also reparents it, which takes it out of an earlier frame
    // that is still fading.
    m_frame->layout()->addWidget(m_content);
    m_content->show();
    m_shown = true;
    shownByHost().insert(m_host, this);
    // Placing comes before showing, so the frame does not appear first at the window's corner.
    place();
    m_frame->show();
    m_frame->raise();

    if (!m_filterInstalled) {
        // Presses elsewhere go to other widgets, so a filter on the application is needed to see
        // them. The flag keeps installation and removal paired.
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    m_host->installEventFilter(this);

    // The first control of the content takes the keyboard.
    QWidget* first = m_content;
    // Content that accepts focus itself is used directly. Otherwise the search covers nested
    // children too and takes the first enabled one with a focus policy; if there is none, the
    // content is still the one asked.
    if (m_content->focusPolicy() == Qt::NoFocus) {
        for (QWidget* w : m_content->findChildren<QWidget*>()) {
            if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
                first = w;
                break;
            }
        }
    }
    first->setFocus(Qt::PopupFocusReason);

    if (m_animates) {
        // Window opacity works only on top-level windows and the frame is a child, so the fade
        // uses a graphics effect. It starts at zero to avoid a flash at full strength.
        auto* effect = new QGraphicsOpacityEffect(m_frame);
        effect->setOpacity(0.0);
        m_frame->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", effect);
        anim->setDuration(kFadeMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        QObject::connect(anim, &QPropertyAnimation::finished, m_frame, [f = m_frame] {
            if (f)
                f->setGraphicsEffect(nullptr);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit shownChanged(true);
    emit didShow();
}

void Popover::place()
{
    if (!m_frame || !m_host || !m_view)
        return;
    // The anchor is kept in the view's coordinates and mapped anew at each placement, so it
    // follows a view that has moved within the window.
    const QRect anchor(m_view->mapTo(m_host, m_anchorInView.topLeft()), m_anchorInView.size());
    const QRect bounds = m_host->rect();

    Edge order[4];
    // The order is the preferred edge, its opposite, then the other axis with its Max edge ahead
    // of its Min edge.
    order[0] = m_preferred;
    switch (m_preferred) {
    case Edge::MaxX:
        order[1] = Edge::MinX, order[2] = Edge::MaxY, order[3] = Edge::MinY;
        break;
    case Edge::MinX:
        order[1] = Edge::MaxX, order[2] = Edge::MaxY, order[3] = Edge::MinY;
        break;
    case Edge::MaxY:
        order[1] = Edge::MinY, order[2] = Edge::MaxX, order[3] = Edge::MinX;
        break;
    case Edge::MinY:
        order[1] = Edge::MaxY, order[2] = Edge::MaxX, order[3] = Edge::MinX;
        break;
    }

    // Measures the frame for one edge. It changes the frame's margins as it goes, since the size
    // hint depends on the arrow's side, so the last edge tried is the one the frame is left with.
    auto geometryFor = [&](Edge e) {
        m_frame->setEdge(e);
        const QSize s = m_frame->sizeHint().expandedTo(m_frame->minimumSizeHint());
        QRect r(QPoint(0, 0), s);
        switch (e) {
        case Edge::MaxX:
            // QRect::right() is the last pixel inside the rectangle, hence the added 1: an anchor
            // at x 100 with width 20 ends at 119 and the frame starts at 120. For MinX,
            // subtracting the width alone is enough: a frame 80 wide starts at 20 and ends at 99.
            r.moveTopLeft(QPoint(anchor.right() + 1, anchor.center().y() - s.height() / 2));
            break;
        case Edge::MinX:
            r.moveTopLeft(QPoint(anchor.left() - s.width(), anchor.center().y() - s.height() / 2));
            break;
        case Edge::MaxY:
            r.moveTopLeft(QPoint(anchor.center().x() - s.width() / 2, anchor.bottom() + 1));
            break;
        case Edge::MinY:
            r.moveTopLeft(QPoint(anchor.center().x() - s.width() / 2, anchor.top() - s.height()));
            break;
        }
        return r;
    };
    auto fitsAcross = [&](Edge e, const QRect& r) {
        // Only the side facing away from the anchor must fit; the other axis
        // is clamped afterwards.
        switch (e) {
        case Edge::MaxX:
            return r.right() <= bounds.right();
        case Edge::MinX:
            return r.left() >= bounds.left();
        case Edge::MaxY:
            return r.bottom() <= bounds.bottom();
        case Edge::MinY:
            return r.top() >= bounds.top();
        }
        return false;
    };

    Edge chosen = m_preferred;
    QRect geom;
    bool found = false;
    for (Edge e : order) {
        QRect r = geometryFor(e);
        if (fitsAcross(e, r)) {
            chosen = e;
            geom = r;
            found = true;
            break;
        }
    }
    // With no room on any side the preferred edge wins. Measuring it again also restores its
    // margins, which the trials of the other edges replaced.
    if (!found)
        geom = geometryFor(chosen);
    else
        m_frame->setEdge(chosen);

    // Clamp into the window.
    if (geom.right() > bounds.right())
        geom.moveRight(bounds.right());
    if (geom.bottom() > bounds.bottom())
        geom.moveBottom(bounds.bottom());
    // Left and top are clamped last so that they win when the frame is larger than the window. A
    // frame 340 wide in a window of 300 is first moved to x -40 and then to 0, keeping its start
    // visible.
    if (geom.left() < bounds.left())
        geom.moveLeft(bounds.left());
    if (geom.top() < bounds.top())
        geom.moveTop(bounds.top());

    m_edge = chosen;
    m_frame->setGeometry(geom);
    // The arrow's half base of 10 plus the corner radius of 6 gives 16, which keeps the arrow on
    // the straight part of the side. In a frame 120 high the offset stays within 16 to 104. The
    // qMax() keeps the upper bound from falling below the lower one in a frame under 32, as
    // qBound() requires.
    const int minOffset = kRadius + ArrowLength;
    if (chosen == Edge::MaxX || chosen == Edge::MinX) {
        const int o = anchor.center().y() - geom.top();
        m_frame->setArrowOffset(qBound(minOffset, o, qMax(minOffset, geom.height() - minOffset)));
    } else {
        const int o = anchor.center().x() - geom.left();
        m_frame->setArrowOffset(qBound(minOffset, o, qMax(minOffset, geom.width() - minOffset)));
    }
}

// The path for closing by the user: the handler, if set, may refuse. Calling close() directly
// skips that question.
bool Popover::requestClose()
{
    if (m_shouldClose && !m_shouldClose())
        return false;
    close();
    return true;
}

void Popover::close()
{
    // A pending show has emitted nothing yet, so cancelling it emits nothing either.
    if (m_pendingShow) {
        m_pendingShow = false;
        return;
    }
    if (!m_shown || m_closing)
        return;
    // Ending the editing and aboutToClose both run outside code that may call close() again; the
    // flag makes such a call return at once. m_shown stays true until they are done, so handlers
    // still find the popover shown.
    m_closing = true;

    // End editing in the popover first, so that fields commit what was typed.
    QWidget* focus = QApplication::focusWidget();
    // If no widget has the focus at all, the remembered one is kept and gets it back.
    const bool focusInside = focus && m_frame && m_frame->isAncestorOf(focus);
    if (focusInside)
        focus->clearFocus();
    // The keyboard goes back to where it was only from the popover: a view
    // that took it meanwhile (an editor opened beside the popover) keeps it.
    if (!focusInside && focus)
        m_previousFocus = nullptr;

    emit aboutToClose();

    m_shown = false;
    // The window is released before the fade starts, so another popover can be shown there while
    // this one is still disappearing.
    if (m_host && shownByHost().value(m_host) == this)
        shownByHost().remove(m_host);
    if (m_host)
        m_host->removeEventFilter(this);
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }

    if (m_animates && m_frame && m_frame->isVisible()) {
        auto* effect = new QGraphicsOpacityEffect(m_frame);
        // Installing an effect deletes the one already set, and with it a fade-in animation still
        // running as its child.
        m_frame->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", effect);
        anim->setDuration(kFadeMs);
        anim->setStartValue(1.0);
        anim->setEndValue(0.0);
        // The content stays in the fading frame until the fade ends, unless
        // the popover is shown again meanwhile (a new frame takes it then).
        PopoverFrame* fading = m_frame;
        // Letting go of the frame now means that frameWidget() is null during the fade and a new
        // show builds its own frame. The fading frame is deleted by the handler below, and closed
        // is emitted without waiting for the fade.
        m_frame = nullptr;
        QObject::connect(
            anim, &QPropertyAnimation::finished, fading, [self = QPointer<Popover>(this), fading] {
                // The content must leave the frame before the frame is deleted, or it would be
                // deleted as its child.
                if (self && self->m_content && self->m_content->parentWidget() == fading) {
                    self->m_content->hide();
                    self->m_content->setParent(nullptr);
                }
                fading->deleteLater();
            });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        finishClose();
        return;
    }
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
    }
    if (m_frame) {
        m_frame->hide();
        // Deletion is deferred because close() may be running inside an event handler of a widget
        // in this frame.
        m_frame->deleteLater();
        m_frame = nullptr;
    }
    finishClose();
}

void Popover::finishClose()
{
    if (m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    m_previousFocus = nullptr;
    // Cleared before the signals, so that a handler may show the popover again and a later close()
    // is not turned away.
    m_closing = false;
    emit shownChanged(false);
    emit closed();
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_shown)
        return false;
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            place();
            break;
        case QEvent::Hide:
            // A spontaneous hide comes from the window system, for example on minimizing, and
            // leaves the popover open. Only a hide made by the program closes it.
            if (!event->spontaneous())
                close();
            break;
        default:
            break;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin: {
        auto* w = qobject_cast<QWidget*>(watched);
        // The application filter also sees the press on its way to the QWindow, which is not a
        // QWidget and is skipped here. Presses on the frame or inside it leave the popover open.
        if (!w || !m_frame || w == m_frame || m_frame->isAncestorOf(w))
            return false;
        if (m_behavior == Behavior::ApplicationDefined)
            return false;
        const bool sameWindow = w->window() == m_host;
        // Presses in menus and other popups opened from the popover don't count.
        if (w->window()->windowType() == Qt::Popup || w->window()->windowType() == Qt::ToolTip)
            return false;
        // A press in the popover's own window closes both remaining behaviors; one in another
        // window closes only Transient.
        if (sameWindow || m_behavior == Behavior::Transient)
            requestClose();
        return false; // the press still reaches its target
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // Behavior is not consulted, so Escape works for ApplicationDefined too. Accepting the
        // ShortcutOverride makes Qt send the key as an ordinary KeyPress, which does the closing.
        // The key is consumed even when the handler refuses to close.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && w
            && w->window() == m_host) {
            // Escape closes the popover ahead of a window shortcut on the key.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                requestClose();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace plat
