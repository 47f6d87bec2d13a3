/*
 * Keeps a value inside a range and moves it by an increment from two arrow buttons. The buttons,
 * stepUp and stepDown all end in step, which wraps or stops at the ends. setValue clamps instead,
 * and setRange uses it to pull the current value into a new range.
 */
#include "platform/ui/Stepper.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace plat {

Stepper::Stepper(QWidget* parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : { m_up, m_down }) {
        b->setFixedSize(15, 11);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, &Stepper::stepUp);
    connect(m_down, &QToolButton::clicked, this, &Stepper::stepDown);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Stepper::~Stepper() = default;

void Stepper::setValue(double value)
{
    value = qBound(m_min, value, m_max);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void Stepper::setMinimum(double minimum)
{
    // A minimum above the maximum takes the maximum along: 70 on a range of 0 to 59 gives 70 to
    // 70.
    setRange(minimum, qMax(minimum, m_max));
}

void Stepper::setMaximum(double maximum)
{
    setRange(qMin(m_min, maximum), maximum);
}

void Stepper::setRange(double minimum, double maximum)
{
    m_min = qMin(minimum, maximum);
    m_max = qMax(minimum, maximum);
    setValue(m_value);
}

void Stepper::setAutorepeat(bool autorepeat)
{
    m_autorepeat = autorepeat;
    m_up->setAutoRepeat(autorepeat);
    m_down->setAutoRepeat(autorepeat);
}

void Stepper::stepUp()
{
    step(m_increment);
}

void Stepper::stepDown()
{
    step(-m_increment);
}

void Stepper::step(double delta)
{
    double v = m_value + delta;
    // Wrapping lands on the opposite end and drops the overshoot: in 0 to 59, 58 plus 5 gives 0.
    if (v > m_max)
        v = m_wraps ? m_min : m_max;
    else if (v < m_min)
        v = m_wraps ? m_max : m_min;
    const bool changed = v != m_value;
    m_value = v;
    if (changed)
        emit valueChanged(m_value);
    // Sent even when the value stayed put, as at an end without wrapping, and after valueChanged.
    emit stepped(m_value);
}

double Stepper::coordinateForValue(double value)
{
    if (value == 99999.0)
        return 0.0;
    if (value == 99998.0 || value == -1.0)
        return UnspecifiedValue;
    return value;
}

} // namespace plat
