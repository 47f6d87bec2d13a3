// A colour well: a button that shows a colour and, when clicked, becomes the
// one active well that receives the shared colour panel's picks.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace plat {

class ColorWell : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged USER true)
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit ColorWell(QWidget* parent = nullptr);
    ~ColorWell() override;

    QColor color() const { return m_color; }
    // Shows a colour (no colorChanged; the panel follows while active).
    void setColor(const QColor& color);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Makes this the active well (any other stops being active), shows the
    // shared colour panel with this well's colour.
    void activate();
    void deactivate();
    bool isActive() const { return m_active; }

    QSize sizeHint() const override { return { 44, 23 }; }

signals:
    // The user picked a colour for this well in the panel.
    void colorChanged(const QColor& color);
    void activeChanged(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class ColorPanel;
    void takeColorFromPanel(const QColor& color);

    QColor m_color { Qt::black };
    int m_tag = 0;
    bool m_active = false;
};

} // namespace plat
