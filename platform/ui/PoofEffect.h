// The puff of smoke shown where something was taken away (a vertex taken
// back, an item dragged off): a small cloud that swells and fades over a
// third of a second at a point of a widget, then goes by itself. It takes
// no input and never blocks what lies under it.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace plat {

class PoofEffect : public QWidget
{
    Q_OBJECT
public:
    // Shows the effect centred at a point of the widget (its coordinates);
    // the effect is the widget's child and deletes itself when done.
    static PoofEffect* show(QWidget* widget, const QPoint& at);

    static constexpr int DurationMs = 330;
    static constexpr int Size = 48;

    // How far it has played, 0 to 1.
    double progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit PoofEffect(QWidget* parent);
    double m_progress = 0;
};

} // namespace plat
