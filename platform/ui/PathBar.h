// A path bar: a breadcrumb of components (folders of a file path, parts of a
// web address, or titles given one by one), each clickable.
#pragma once

#include <QIcon>
#include <QList>
#include <QUrl>
#include <QWidget>

namespace plat {

class PathBar : public QWidget
{
    Q_OBJECT
public:
    struct Component
    {
        QString title;
        QUrl url; // the location up to this component (may be empty)
        QIcon icon;
    };

    explicit PathBar(QWidget* parent = nullptr);
    ~PathBar() override;

    // Components from a location: a local file's folders from the root down,
    // or a web address's host followed by its path segments. An empty URL
    // leaves no component.
    void setUrl(const QUrl& url);
    QUrl url() const { return m_url; }

    void setComponents(const QList<Component>& components);
    QList<Component> components() const { return m_components; }
    int count() const { return int(m_components.size()); }

    void addItem(const QString& title);
    void insertItem(const QString& title, int index);
    void removeItem(int index);
    void removeLastItem();

    // The component last clicked (-1 before any click).
    int clickedIndex() const { return m_clicked; }
    Component clickedComponent() const;

    QRect componentRect(int index) const;
    int componentAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked(int index);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QList<QRect> layoutComponents() const;
    int componentWidth(int index) const;

    QList<Component> m_components;
    QUrl m_url;
    int m_clicked = -1;
    int m_pressed = -1;
    int m_hover = -1;
};

} // namespace plat
