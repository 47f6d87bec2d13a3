// A stepper: two small arrow buttons that step a value up and down between
// a minimum and a maximum, optionally wrapping around.
//
// Steppers of destination coordinates use three special values: 99999 stands
// for 0, and 99998 or -1 for "unspecified" (the largest finite float); see
// coordinateForValue. The stepper itself reports its raw value.
#pragma once

#include <QWidget>

class QToolButton;

namespace plat {

class Stepper : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit Stepper(QWidget* parent = nullptr);
    ~Stepper() override;

    double value() const { return m_value; }
    // Clamped into the range (no wrapping here).
    void setValue(double value);

    void setMinimum(double minimum);
    double minimum() const { return m_min; }
    void setMaximum(double maximum);
    double maximum() const { return m_max; }
    void setRange(double minimum, double maximum);
    void setIncrement(double increment) { m_increment = increment > 0 ? increment : 1.0; }
    double increment() const { return m_increment; }
    // Stepping past an end continues at the other end (true by default).
    void setValueWraps(bool wraps) { m_wraps = wraps; }
    bool valueWraps() const { return m_wraps; }
    // Holding a button repeats the step (true by default).
    void setAutorepeat(bool autorepeat);
    bool autorepeat() const { return m_autorepeat; }

    // One step as the arrow buttons make it; emits stepped and valueChanged.
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    // The largest finite single-precision value, which stands for
    // "unspecified" in destination coordinates.
    static constexpr double UnspecifiedValue = 3.4028234663852886e38;
    // A coordinate stepper's value as a coordinate: 99999 gives 0; 99998 and
    // -1 give UnspecifiedValue; any other value is itself.
    static double coordinateForValue(double value);

signals:
    void valueChanged(double value);
    // The user stepped (not emitted by setValue).
    void stepped(double value);

private:
    void step(double delta);

    QToolButton* m_up;
    QToolButton* m_down;
    double m_value = 0;
    double m_min = 0;
    double m_max = 59;
    double m_increment = 1;
    bool m_wraps = true;
    bool m_autorepeat = true;
};

} // namespace plat
