/*
 * Draws a colour swatch button and keeps its active state in step with the shared panel. A click
 * toggles between activate() and deactivate(), and while active the well receives picks through
 * takeColorFromPanel(). Colours set by code go the other way, from setColor() to the panel,
 * without a signal.
 */
#include "platform/ui/ColorWell.h"

#include "platform/ui/ColorPanel.h"

#include <QEvent>
#include <QPainter>

namespace plat {

ColorWell::ColorWell(QWidget* parent)
    : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_active)
            deactivate();
        else
            activate();
    });
}

ColorWell::~ColorWell()
{
    // The existence test comes first because shared() would otherwise create a panel.
    // setActiveWell() calls back deactivate(), which emits activeChanged(false) while this object
    // is still a ColorWell.
    if (m_active && ColorPanel::sharedExists())
        ColorPanel::shared()->setActiveWell(nullptr);
}

void ColorWell::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    if (m_active && ColorPanel::sharedExists())
        ColorPanel::shared()->setColor(color);
}

void ColorWell::activate()
{
    if (m_active || !isEnabled())
        return;
    ColorPanel* panel = ColorPanel::shared();
    m_active = true;
    // The previous well is deactivated inside this call, so its activeChanged(false) comes before
    // this well's activeChanged(true).
    panel->setActiveWell(this);
    panel->setColor(m_color);
    panel->orderFront();
    update();
    emit activeChanged(true);
}

void ColorWell::deactivate()
{
    if (!m_active)
        return;
    // Cleared first because setActiveWell(nullptr) calls deactivate() on this well again; that
    // inner call then returns at once and activeChanged is emitted once.
    m_active = false;
    if (ColorPanel::sharedExists() && ColorPanel::shared()->activeWell() == this)
        ColorPanel::shared()->setActiveWell(nullptr);
    update();
    emit activeChanged(false);
}

void ColorWell::takeColorFromPanel(const QColor& color)
{
    // Set directly rather than through setColor(), which would send the colour back to the panel
    // and emit nothing.
    m_color = color;
    update();
    emit colorChanged(color);
}

void ColorWell::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        deactivate();
    QAbstractButton::changeEvent(event);
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), palette().color(m_active ? QPalette::Highlight : QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(outer);
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    // A checkerboard under translucent colours.
    if (m_color.alpha() < 255) {
        const int s = 4;
        for (int y = swatch.top(); y <= swatch.bottom(); y += s) {
            for (int x = swatch.left(); x <= swatch.right(); x += s) {
                const bool dark = ((x - swatch.left()) / s + (y - swatch.top()) / s) % 2;
                // Cells at the right and bottom edges are clipped to the swatch. At the 44 by 23
                // size hint the swatch is 36 by 15, so the fourth row of cells is only 3 pixels
                // high.
                p.fillRect(QRect(x, y, s, s).intersected(swatch), dark ? QColor(200, 200, 200) : Qt::white);
            }
        }
    }
    p.fillRect(swatch, isEnabled() ? m_color : m_color.lighter(150));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace plat
