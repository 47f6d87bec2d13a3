// Small reusable views with one behaviour each.
#pragma once

#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

// A view with a faint top edge line, a darkening towards the top and an inner
// shadow along its left and bottom edges.
class VRL_RightAndUpFacingInnerShadowView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit VRL_RightAndUpFacingInnerShadowView(QWidget* parent = nullptr);
    // Alpha of the dark middle part of the top edge line (0 at first).
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The view's own content, drawn between the shades and the inner shadow.
    virtual void drawContent(QPainter&) { }

private:
    double m_opacity = 0;
};

// A table with an inner shadow along its top and right edges.
class VRL_InnerShadowTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that lets every click through to what lies behind it.
class VRL_ClickThroughLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VRL_ClickThroughLabel(QWidget* parent = nullptr);
    explicit VRL_ClickThroughLabel(const QString& text, QWidget* parent = nullptr);
};

// A view that paints itself white.
class TQWhiteView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Item delegate for light text on dark backgrounds: the pop-up that shows a
// truncated text in full uses dark text (white 0.2).
class VRL_DarkBackgroundCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    // The text of the expansion pop-up for `text` (rich text in the dark colour).
    static QString expansionText(const QString& text);
};

// The colour of the inner shadows of these views.
QColor TQInnerShadowColor();
