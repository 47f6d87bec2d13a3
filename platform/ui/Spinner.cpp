/*
 * Draws a ring of spokes whose darkest one moves round with a timer. Starting and stopping switch
 * the timer and m_animating together, each timeout advances m_frame and asks for a repaint, and
 * paintEvent derives the picture from that state alone.
 */
#include "platform/ui/Spinner.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace plat {

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(83);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % Spokes;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Spinner::~Spinner() = default;

void Spinner::startAnimation()
{
    if (m_animating)
        return;
    m_animating = true;
    m_timer->start();
    update();
    emit animatingChanged(true);
}

void Spinner::stopAnimation()
{
    if (!m_animating)
        return;
    m_animating = false;
    m_timer->stop();
    update();
    emit animatingChanged(false);
}

void Spinner::setDisplayedWhenStopped(bool displayed)
{
    m_displayedWhenStopped = displayed;
    update();
}

void Spinner::setFrameInterval(int ms)
{
    m_timer->setInterval(qMax(1, ms));
}

void Spinner::paintEvent(QPaintEvent*)
{
    if (!m_animating && !m_displayedWhenStopped)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 0.5;
    const qreal inner = outer * 0.45;
    QColor base = palette().color(QPalette::WindowText);
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidthF(qMax(1.0, side / 10.0));
    for (int i = 0; i < Spokes; ++i) {
        // The spoke at the current frame is darkest; the others fade behind it.
        const int age = (m_frame - i + Spokes) % Spokes;
        QColor col = base;
        // With 12 spokes the current one has age 0 and alpha 1.0, and the one behind it 11/12. Age
        // 11 would give about 0.08, so the floor of 0.15 keeps it visible.
        col.setAlphaF(m_animating ? qMax(0.15, 1.0 - age / qreal(Spokes)) : 0.3);
        pen.setColor(col);
        p.setPen(pen);
        // Subtracting a quarter turn puts spoke 0 at the top. As y grows downward, spoke 3 points
        // right and rising frames turn clockwise.
        const qreal a = 2 * M_PI * i / Spokes - M_PI / 2;
        p.drawLine(QPointF(c.x() + inner * std::cos(a), c.y() + inner * std::sin(a)),
            QPointF(c.x() + outer * std::cos(a), c.y() + outer * std::sin(a)));
    }
}

} // namespace plat
