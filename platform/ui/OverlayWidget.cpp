/*
 * Paints a translucent rectangle in a child widget stacked above the covered one. Opacity and top
 * margin each have their own value and animation; an opacity change ends in a repaint, a margin
 * change in fit(), which derives the geometry from the covered widget's rectangle. An event filter
 * on that widget refits the veil on resize and, while it is visible, raises it above children
 * added later.
 */
#include "platform/ui/OverlayWidget.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace plat {

OverlayWidget::OverlayWidget(QWidget* covered, QWidget* content)
    : QWidget(covered)
    , m_covered(covered)
{
    Q_ASSERT(covered);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (content)
        content->setParent(this);
    covered->installEventFilter(this);
    fit();
    show();
    raise();
}

OverlayWidget::~OverlayWidget() = default;

void OverlayWidget::setVeilColor(const QColor& color)
{
    m_veil = color;
    update();
}

void OverlayWidget::setOpacity(qreal opacity)
{
    opacity = qBound<qreal>(0.0, opacity, 1.0);
    // Adding 1 keeps the comparison meaningful near 0, where qFuzzyCompare's relative tolerance
    // shrinks to nothing.
    if (qFuzzyCompare(opacity + 1.0, m_opacity + 1.0))
        return;
    m_opacity = opacity;
    // At 0 the veil lets every click through, as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_opacity <= 0.0);
    if (m_opacity > 0.0)
        raise();
    update();
    emit opacityChanged(m_opacity);
}

void OverlayWidget::animateOpacity(qreal to)
{
    // A stopped fade does not emit finished, so an interrupted one never reports
    // animationFinished; the new fade starts from the opacity reached so far.
    if (m_opacityAnim) {
        m_opacityAnim->stop();
        m_opacityAnim->deleteLater();
        m_opacityAnim = nullptr;
    }
    if (m_durationMs <= 0) {
        setOpacity(to);
        emit animationFinished();
        return;
    }
    m_opacityAnim = new QVariantAnimation(this);
    m_opacityAnim->setDuration(m_durationMs);
    m_opacityAnim->setEasingCurve(QEasingCurve::InOutQuad);
    m_opacityAnim->setStartValue(m_opacity);
    m_opacityAnim->setEndValue(qBound<qreal>(0.0, to, 1.0));
    connect(m_opacityAnim, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& v) { setOpacity(v.toReal()); });
    // The pointer is cleared before the signal, so a slot can start another fade without touching
    // the finished one.
    connect(m_opacityAnim, &QVariantAnimation::finished, this, [this] {
        m_opacityAnim->deleteLater();
        m_opacityAnim = nullptr;
        emit animationFinished();
    });
    m_opacityAnim->start();
}

void OverlayWidget::resizeWithTopMargin(int margin, bool animated)
{
    margin = qMax(0, margin);
    if (m_marginAnim) {
        m_marginAnim->stop();
        m_marginAnim->deleteLater();
        m_marginAnim = nullptr;
    }
    if (!animated || m_durationMs <= 0) {
        m_topMargin = margin;
        fit();
        return;
    }
    m_marginAnim = new QVariantAnimation(this);
    m_marginAnim->setDuration(m_durationMs);
    m_marginAnim->setEasingCurve(QEasingCurve::InOutQuad);
    m_marginAnim->setStartValue(m_topMargin);
    m_marginAnim->setEndValue(margin);
    connect(m_marginAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_topMargin = v.toInt();
        fit();
    });
    connect(m_marginAnim, &QVariantAnimation::finished, this, [this, margin] {
        m_topMargin = margin;
        fit();
        m_marginAnim->deleteLater();
        m_marginAnim = nullptr;
        emit animationFinished();
    });
    m_marginAnim->start();
}

void OverlayWidget::parentDidResize()
{
    if (m_marginAnim) {
        m_marginAnim->stop();
        m_marginAnim->deleteLater();
        m_marginAnim = nullptr;
    }
    m_topMargin = 0;
    fit();
}

bool OverlayWidget::isAnimating() const
{
    return m_opacityAnim || m_marginAnim;
}

QRect OverlayWidget::targetGeometry(int margin) const
{
    if (!m_covered)
        return {};
    QRect r = m_covered->rect();
    // Only the top edge moves. For a widget 100 high, margin 30 leaves 70 rows covered; margin 150
    // stops at top 100, giving height 0 rather than a negative one.
    r.setTop(qMin(r.bottom() + 1, r.top() + margin));
    return r;
}

void OverlayWidget::fit()
{
    setGeometry(targetGeometry(m_topMargin));
}

void OverlayWidget::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0.0)
        return;
    QPainter p(this);
    QColor c = m_veil;
    // The veil's own alpha is scaled: the default of about 0.5 at opacity 0.5 paints at about
    // 0.25.
    c.setAlphaF(m_veil.alphaF() * m_opacity);
    p.fillRect(rect(), c);
}

bool OverlayWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_covered) {
        if (event->type() == QEvent::Resize)
            fit();
        else if (event->type() == QEvent::ChildAdded && m_opacity > 0.0)
            raise();
    }
    // Returning false lets the covered widget still handle its events.
    return false;
}

} // namespace plat
