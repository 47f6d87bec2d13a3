/*
 * Shows a path as a row of titled components and reports clicks on them by index. The components
 * come from a URL split into its prefixes or from a list set by the caller, and can be edited one
 * at a time. Painting and hit testing both use layoutComponents(), so what is drawn and what is
 * clickable agree. The pressed, hovered and clicked states are indexes into the component list,
 * with -1 for none.
 */
#include "platform/ui/PathBar.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace plat {

namespace {
constexpr int kPad = 6;
constexpr int kSeparator = 14;
constexpr int kIcon = 16;
} // namespace

PathBar::PathBar(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // highlight anything.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

PathBar::~PathBar() = default;

void PathBar::setUrl(const QUrl& url)
{
    m_url = url;
    QList<Component> parts;
    if (url.isEmpty()) {
        setComponents(parts);
        return;
    }
    if (url.isLocalFile()) {
        // Cleaning the path first resolves ".." and doubled slashes. "/home/docs" then gives "/",
        // "home" and "docs", each carrying the URL of the path up to itself.
        const QString path = QDir::cleanPath(url.toLocalFile());
        QString sofar;
        const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        parts.append({ QStringLiteral("/"), QUrl::fromLocalFile(QStringLiteral("/")), {} });
        for (const QString& seg : segments) {
            sofar += QLatin1Char('/') + seg;
            parts.append({ seg, QUrl::fromLocalFile(sofar), {} });
        }
    } else {
        // The base keeps scheme and host only, so no component's URL carries the original query or
        // fragment.
        QUrl base = url;
        base.setPath(QString());
        base.setQuery(QString());
        base.setFragment(QString());
        parts.append({ url.host().isEmpty() ? url.scheme() : url.host(), base, {} });
        QString sofar;
        for (const QString& seg : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            sofar += QLatin1Char('/') + seg;
            QUrl u = base;
            u.setPath(sofar);
            parts.append({ seg, u, {} });
        }
    }
    m_components = parts;
    m_clicked = -1;
    updateGeometry();
    update();
}

void PathBar::setComponents(const QList<Component>& components)
{
    m_components = components;
    m_clicked = -1;
    m_hover = -1;
    updateGeometry();
    update();
}

void PathBar::addItem(const QString& title)
{
    insertItem(title, count());
}

void PathBar::insertItem(const QString& title, int index)
{
    // Out-of-range positions are clamped: -1 inserts at the front, a large index appends. The new
    // component has a title but no URL or icon.
    index = qBound(0, index, count());
    m_components.insert(index, Component { title, {}, {} });
    updateGeometry();
    update();
}

void PathBar::removeItem(int index)
{
    // Also covers removeLastItem() on an empty bar, which passes -1.
    if (index < 0 || index >= count())
        return;
    m_components.removeAt(index);
    // Later indexes shift after a removal, so the remembered click could point to a different
    // component.
    m_clicked = -1;
    updateGeometry();
    update();
}

void PathBar::removeLastItem()
{
    removeItem(count() - 1);
}

PathBar::Component PathBar::clickedComponent() const
{
    return m_clicked >= 0 && m_clicked < count() ? m_components.at(m_clicked) : Component {};
}

// Natural width before any shrinking: a 50 pixel title takes 62, or 82 with an icon. The index
// must be valid.
int PathBar::componentWidth(int index) const
{
    const Component& c = m_components.at(index);
    int w = 2 * kPad + fontMetrics().horizontalAdvance(c.title);
    if (!c.icon.isNull())
        w += kIcon + 4;
    return w;
}

QList<QRect> PathBar::layoutComponents() const
{
    QList<QRect> rects;
    int x = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = componentWidth(i);
        rects.append(QRect(x, 0, w, height()));
        x += w + kSeparator;
    }
    // When the bar is too narrow, the leading components shrink first so the
    // last one (the item itself) stays readable.
    const int overflow = x - kSeparator - width();
    // Three components 100 wide need 328 with two separators; in a bar of 250 the overflow is 78.
    // The first gives up 76, down to the floor of 24, the second gives up 2, and the last keeps
    // its 100 and ends at the bar's edge. If all the leading ones reach the floor, the last may
    // still run past it.
    if (overflow > 0 && rects.size() > 1) {
        int remaining = overflow;
        for (int i = 0; i < rects.size() - 1 && remaining > 0; ++i) {
            const int cut = qMin(remaining, qMax(0, rects[i].width() - 2 * kPad - 12));
            rects[i].setWidth(rects[i].width() - cut);
            remaining -= cut;
            // Narrowing moves only the right edge, so everything after it must slide left by the
            // same amount.
            for (int j = i + 1; j < rects.size(); ++j)
                rects[j].translate(-cut, 0);
        }
    }
    return rects;
}

QRect PathBar::componentRect(int index) const
{
    const auto rects = layoutComponents();
    return index >= 0 && index < rects.size() ? rects.at(index) : QRect();
}

// The gaps holding the chevrons belong to no component and give -1.
int PathBar::componentAt(const QPoint& pos) const
{
    const auto rects = layoutComponents();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(pos))
            return i;
    }
    return -1;
}

QSize PathBar::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w += componentWidth(i) + (i ? kSeparator : 0);
    return QSize(qMax(w, 40), qMax(22, fontMetrics().height() + 8));
}

// Lets a layout squeeze the bar below its natural width, which layoutComponents() then absorbs.
QSize PathBar::minimumSizeHint() const
{
    return QSize(40, sizeHint().height());
}

void PathBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    // The half pixel inset centres the outline on whole pixels, keeping it sharp under
    // antialiasing.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const auto rects = layoutComponents();
    for (int i = 0; i < rects.size(); ++i) {
        const Component& c = m_components.at(i);
        const QRect r = rects.at(i);
        if (i == m_pressed || i == m_hover)
            p.fillRect(
                r.adjusted(1, 2, -1, -2), pal.color(i == m_pressed ? QPalette::Dark : QPalette::Midlight));
        int x = r.left() + kPad;
        if (!c.icon.isNull()) {
            c.icon.paint(&p, QRect(x, r.top() + (r.height() - kIcon) / 2, kIcon, kIcon));
            x += kIcon + 4;
        }
        p.setPen(pal.color(QPalette::Text));
        // The + 1 makes up for QRect's inclusive right edge: a component 62 wide leaves exactly 50
        // for its title, so nothing is elided at natural width.
        const QRect tr(x, r.top(), r.right() - kPad - x + 1, r.height());
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(c.title, Qt::ElideMiddle, tr.width()));
        if (i + 1 < rects.size()) {
            // A chevron between components.
            const qreal cx = r.right() + kSeparator / 2.0 + 1;
            const qreal cy = r.center().y() + 0.5;
            p.setPen(QPen(pal.color(QPalette::Mid), 1.2));
            p.drawLine(QPointF(cx - 2, cy - 4), QPointF(cx + 2, cy));
            p.drawLine(QPointF(cx + 2, cy), QPointF(cx - 2, cy + 4));
        }
    }
}

void PathBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = componentAt(event->position().toPoint());
        update();
    }
}

void PathBar::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_pressed;
    // Cleared before the checks, so the pressed look goes away even when the release does not
    // count as a click.
    m_pressed = -1;
    update();
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    if (componentAt(event->position().toPoint()) != pressed)
        return;
    // Set before the signal, so clickedComponent() is already right inside a slot.
    m_clicked = pressed;
    emit clicked(pressed);
}

// Qt sends this in place of the second press, so m_pressed stays -1 and the second release emits
// no further clicked(). A double click thus gives one clicked() and one doubleClicked().
void PathBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int i = componentAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i >= 0) {
        m_clicked = i;
        emit doubleClicked(i);
    }
}

void PathBar::mouseMoveEvent(QMouseEvent* event)
{
    const int i = componentAt(event->position().toPoint());
    // Repaints only when the pointer crosses into another component or a gap, not on every move.
    if (i != m_hover) {
        m_hover = i;
        update();
    }
}

void PathBar::leaveEvent(QEvent*)
{
    // No move event follows once the pointer has left, so the highlight has to be removed here.
    m_hover = -1;
    update();
}

} // namespace plat
