#include "foundation/widgets/GradientBarView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

VRL_GradientbarView::VRL_GradientbarView(QWidget* parent)
    : QWidget(parent)
{
}

bool VRL_GradientbarView::isActiveBar() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive && isActiveWindow();
}

QColor VRL_GradientbarView::bottomColor(bool active)
{
    const float w = active ? 0.74f : 0.86f;
    return QColor::fromRgbF(w, w, w, 1);
}

QColor VRL_GradientbarView::topColor(bool active)
{
    const float w = active ? 0.92f : 0.96f;
    return QColor::fromRgbF(w, w, w, 1);
}

void VRL_GradientbarView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const bool active = isActiveBar();
    const QRectF r = event->rect();
    // Darker at the bottom, lighter towards the top.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, bottomColor(active));
    gradient.setColorAt(1, topColor(active));
    p.fillRect(r, gradient);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void VRL_GradientbarView::changeEvent(QEvent* event)
{
    // The bar's own window became or stopped being the active (key) window.
    if (event->type() == QEvent::ActivationChange)
        markForRedraw();
    QWidget::changeEvent(event);
}

bool VRL_GradientbarView::event(QEvent* event)
{
    // A bar inside a window hears of its window's activation this way (the
    // activation change goes to the window alone).
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        markForRedraw();
    return QWidget::event(event);
}
