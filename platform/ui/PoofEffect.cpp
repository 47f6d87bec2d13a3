/*
 * Plays a short smoke animation as a child widget. show() builds the effect, centres it on the
 * given point and starts a value animation; each tick stores the progress and asks for a repaint,
 * and paintEvent() derives the whole picture from that one number.
 */
#include "platform/ui/PoofEffect.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <cmath>

namespace plat {

PoofEffect::PoofEffect(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("poofEffect"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(Size, Size);
}

PoofEffect* PoofEffect::show(QWidget* widget, const QPoint& at)
{
    if (!widget)
        return nullptr;
    auto* effect = new PoofEffect(widget);
    // The widget's centre must land on the point, so half of Size goes off each axis: at (100, 60)
    // gives a corner of (76, 36).
    effect->move(at - QPoint(Size / 2, Size / 2));
    // The static show() hides the inherited one, so the base call needs its class name.
    effect->QWidget::show();
    effect->raise();
    auto* animation = new QVariantAnimation(effect);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(DurationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& value) {
        effect->m_progress = value.toDouble();
        effect->update();
    });
    connect(animation, &QVariantAnimation::finished, effect, &QObject::deleteLater);
    animation->start();
    return effect;
}

void PoofEffect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Five puffs around the centre drift outwards, swell and fade.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double t = m_progress;
    const double fade = 1.0 - t;
    for (int i = 0; i < 5; ++i) {
        const double angle = (i * 72.0 + 18.0) * M_PI / 180.0;
        // Halfway, at t = 0.5, a puff sits 10 pixels out with a radius of 8.5 and a centre alpha
        // of 115.
        const double reach = 4 + 12 * t;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * reach;
        const double radius = 5 + 7 * t;
        QRadialGradient puff(at, radius);
        puff.setColorAt(0, QColor(250, 250, 250, int(230 * fade)));
        puff.setColorAt(0.7, QColor(200, 200, 200, int(160 * fade)));
        puff.setColorAt(1, QColor(160, 160, 160, 0));
        painter.setBrush(puff);
        painter.drawEllipse(at, radius, radius);
    }
}

} // namespace plat
