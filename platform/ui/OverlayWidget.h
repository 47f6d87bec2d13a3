// A veil over the content of a window: a child widget that covers the
// widget it is made for (less an uncovered band at the top) and dims it with
// an animated opacity, for example while a ribbon slides in or a long task
// runs. Invisible and click-through at opacity 0.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace plat {

class OverlayWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(int topMargin READ topMargin WRITE setTopMargin)
public:
    // Covers covered (a window or its content widget). content, when given,
    // is placed in the overlay keeping its own geometry.
    explicit OverlayWidget(QWidget* covered, QWidget* content = nullptr);
    ~OverlayWidget() override;

    // Colour of the veil at opacity 1 (black at 50 % by default).
    void setVeilColor(const QColor& color);
    QColor veilColor() const { return m_veil; }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Animates the opacity over animationDuration() (at once when it is 0).
    void animateOpacity(qreal to);

    int topMargin() const { return m_topMargin; }
    void setTopMargin(int margin) { resizeWithTopMargin(margin, false); }
    // Leaves a band of margin pixels at the top uncovered.
    void resizeWithTopMargin(int margin, bool animated);

    // Covers the whole area again, dropping any top margin.
    void parentDidResize();

    void setAnimationDuration(int ms) { m_durationMs = ms; }
    int animationDuration() const { return m_durationMs; }
    bool isAnimating() const;

signals:
    void opacityChanged(qreal opacity);
    void animationFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    QRect targetGeometry(int margin) const;

    QPointer<QWidget> m_covered;
    QColor m_veil { 0, 0, 0, 128 };
    qreal m_opacity = 0.0;
    int m_topMargin = 0;
    int m_durationMs = 250;
    QVariantAnimation* m_opacityAnim = nullptr;
    QVariantAnimation* m_marginAnim = nullptr;
};

} // namespace plat
