// VRL_GradientbarView: a bar filled with a vertical grey gradient and a black
// outline, lighter while its window is not the active window.
#pragma once

#include <QColor>
#include <QWidget>

class VRL_GradientbarView : public QWidget
{
    Q_OBJECT
public:
    explicit VRL_GradientbarView(QWidget* parent = nullptr);

    // Whether the application is active and the bar's window is the key window.
    bool isActiveBar() const;
    // The gradient's colours (bottom, top) for the active or inactive look.
    static QColor bottomColor(bool active);
    static QColor topColor(bool active);

    void markForRedraw() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
};
