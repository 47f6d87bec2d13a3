// Small views of the Bookmarks window: a text cell with an image at its left
// (folder rows), a cell that draws a separator rule and never edits, tinted
// copies of an image, a path bar that keeps its height, and list views that
// turn the arrow, Return, Enter and Delete keys into calls to their delegate.
#pragma once

#include "platform/ui/PathBar.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

class QKeyEvent;

// A copy of the image with the colour composited over it (source-atop by
// default: the colour replaces the image's colours where it is opaque and
// leaves transparent parts transparent).
QPixmap tintedImageWithColor(const QPixmap& image, const QColor& color,
    QPainter::CompositionMode operation = QPainter::CompositionMode_SourceAtop);

// Text with the cell's image at its left. W is the image's width (0 without).
class ImageAndTextCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setImage(const QPixmap& image) { m_image = image; }
    QPixmap image() const { return m_image; }

    // A slice of W + 3 off the left; the rest moved by (2, 2), 4 lower.
    QRectF titleRectForBounds(const QRectF& bounds) const;
    // The image's frame and the text's frame for drawing in `frame`: the
    // image frame is W wide at the left; the text frame is centred on a
    // text of height textHeight.
    void frames(const QRectF& frame, qreal textHeight, QRectF* imageFrame, QRectF* textFrame) const;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPixmap m_image;
};

// Draws a two-line horizontal rule across the row; never text, never an editor.
class SeparatorCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The two rules for a frame: the blue one above, the light one below.
    static QRectF upperRule(const QRectF& frame);
    static QRectF lowerRule(const QRectF& frame);
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }
};

// A path bar of fixed height with no size wish of its own; components are
// titles added one by one.
class ITPathbar : public plat::PathBar
{
    Q_OBJECT
public:
    explicit ITPathbar(QWidget* parent = nullptr);
    // Keeps the bar at its present height.
    void pinHeight();
    void addItemWithTitle(const QString& title) { addItem(title); }
    void insertItemWithTitle(const QString& title, int index) { insertItem(title, index); }
    void removeItemAtIndex(int index) { removeItem(index); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The key handling shared by both list classes. The delegate may have any of
// these slots (each looked up before use), taking the list as QObject*:
// goLeftFromTableView, goRightFromTableView, preventEnterEditingTableView
// (returns bool: true stops editing), deleteSelectionFromTableView.
// Returns true when the key was handled.
bool LT_performKeyPressFromKeyDown(QAbstractItemView* table, QObject* delegate, QKeyEvent* event);

class LTKeyPressTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
    void setKeyPressDelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* keyPressDelegate() const { return m_delegate; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QObject> m_delegate;
};

class LTKeyPressOutlineView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    void setKeyPressDelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* keyPressDelegate() const { return m_delegate; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QObject> m_delegate;
};
