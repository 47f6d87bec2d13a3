// An indeterminate progress indicator: a ring of spokes that turns while a
// task runs.
#pragma once

#include <QWidget>

class QTimer;

namespace plat {

class Spinner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)
public:
    explicit Spinner(QWidget* parent = nullptr);
    ~Spinner() override;

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animating; }

    // Whether the spinner is drawn while stopped (false by default).
    void setDisplayedWhenStopped(bool displayed);
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }

    // Time between two frames (about 12 frames a second by default).
    void setFrameInterval(int ms);
    int frame() const { return m_frame; }
    static constexpr int Spokes = 12;

    QSize sizeHint() const override { return { 16, 16 }; }

signals:
    void animatingChanged(bool animating);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_frame = 0;
    bool m_animating = false;
    bool m_displayedWhenStopped = false;
};

} // namespace plat
