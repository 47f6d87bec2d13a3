/*
 * Draws list rows and turns key presses into edits or calls on a delegate. ImageAndTextCell lays
 * out its painting with frames() and its editor with titleRectForBounds(), both starting from the
 * image's width. The two list views share LT_performKeyPressFromKeyDown(), which finds the
 * delegate's slots by name at run time; a key it does not take goes on to the Qt base class.
 */
#include "app/BookmarkCells.h"

#include "platform/base/Beep.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>

QPixmap tintedImageWithColor(const QPixmap& image, const QColor& color, QPainter::CompositionMode operation)
{
    QPixmap tinted(image.size());
    // With the ratio copied, painting runs in device-independent units: a 32 x 32 pixel image at
    // ratio 2 is filled over 16 x 16.
    tinted.setDevicePixelRatio(image.devicePixelRatio());
    // A new pixmap's content is undefined, and source-atop depends on the alpha already there, so
    // it has to start out transparent.
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawPixmap(0, 0, image);
    p.setCompositionMode(operation);
    p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
    p.end();
    return tinted;
}

// ---------------------------------------------------------------------------
// ImageAndTextCell

namespace {
qreal imageWidth(const QPixmap& image)
{
    return image.isNull() ? 0 : image.deviceIndependentSize().width();
}
} // namespace

QRectF ImageAndTextCell::titleRectForBounds(const QRectF& bounds) const
{
    // With an image 16 wide, bounds (0, 0, 200, 20) lose 19 at the left and give the title (21, 2,
    // 181, 16).
    const qreal slice = imageWidth(m_image) + 3;
    QRectF rest(bounds.x() + slice, bounds.y(), qMax<qreal>(0, bounds.width() - slice), bounds.height());
    return QRectF(rest.x() + 2, rest.y() + 2, rest.width(), qMax<qreal>(0, rest.height() - 4));
}

void ImageAndTextCell::frames(
    const QRectF& frame, qreal textHeight, QRectF* imageFrame, QRectF* textFrame) const
{
    const qreal w = imageWidth(m_image);
    QRectF text = frame;
    QRectF image;
    if (w > 0) {
        image = QRectF(frame.x(), frame.y(), w, frame.height());
        text = QRectF(frame.x() + w, frame.y(), frame.width() - w, frame.height());
    }
    // Half the spare height, rounded down, comes off above and below: a row of 20 and a text of 15
    // give d = 2 and a frame 16 high. A text taller than the row makes d negative, so 14 and 17
    // give -2 and the frame grows to 18.
    const qreal d = std::floor((text.height() - textHeight) * 0.5);
    text = QRectF(text.x(), text.y() + d, text.width(), qMax<qreal>(0, text.height() - 2 * d));
    if (imageFrame)
        *imageFrame = image;
    if (textFrame)
        *textFrame = text;
}

void ImageAndTextCell::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    // Selection and background across the whole cell, then the image and the
    // text in their frames.
    QStyleOptionViewItem background = opt;
    // Without text and icon the style draws just the row's background and selection; otherwise its
    // own text would show under the text drawn below.
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, opt.widget);

    QRectF imageFrame, textFrame;
    frames(opt.rect, opt.fontMetrics.height(), &imageFrame, &textFrame);
    if (!m_image.isNull())
        painter->drawPixmap(QPointF(imageFrame.x(), imageFrame.y() + 1), m_image);
    const QPalette::ColorRole role
        = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(role));
    painter->drawText(textFrame.adjusted(3, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignTop),
        opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, int(textFrame.width()) - 3));
    painter->restore();
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += int(std::ceil(imageWidth(m_image))) + 3;
    return size;
}

void ImageAndTextCell::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Editing runs in the title's rectangle, to the right of the image.
    editor->setGeometry(titleRectForBounds(QRectF(option.rect)).toRect());
}

// ---------------------------------------------------------------------------
// SeparatorCell

QRectF SeparatorCell::upperRule(const QRectF& frame)
{
    // The rules are centred as a pair 2 high: a frame 20 high at y = 0 puts them at 9.5 and 10.5.
    // The 16 stays free at the right end, and a narrower frame gives rules of width 0.
    const qreal y1 = frame.y() + (frame.height() - 2) * 0.5 + 0.5;
    return QRectF(frame.x(), y1, qMax<qreal>(0, frame.width() - 16), 1);
}

QRectF SeparatorCell::lowerRule(const QRectF& frame)
{
    return upperRule(frame).translated(0, 1);
}

void SeparatorCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QRectF frame(option.rect);
    painter->fillRect(upperRule(frame), QColor::fromRgbF(0.349f, 0.6f, 0.898f, 0.6f));
    painter->fillRect(lowerRule(frame), QColor::fromRgbF(0.976f, 1.0f, 1.0f, 1.0f));
}

// ---------------------------------------------------------------------------
// ITPathbar

ITPathbar::ITPathbar(QWidget* parent)
    : plat::PathBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
    pinHeight();
}

void ITPathbar::pinHeight()
{
    // A bar that was given a size keeps it; one never resized takes the base class's hint. The
    // call names plat::PathBar because this class's own sizeHint() just returns the present
    // height.
    setFixedHeight(testAttribute(Qt::WA_Resized) ? height() : plat::PathBar::sizeHint().height());
}

QSize ITPathbar::sizeHint() const
{
    return QSize(-1, height());
}

QSize ITPathbar::minimumSizeHint() const
{
    return QSize(-1, height());
}

// ---------------------------------------------------------------------------
// Key presses

namespace {

QMetaMethod delegateMethod(QObject* delegate, const char* name)
{
    if (!delegate)
        return {};
    const QMetaObject* meta = delegate->metaObject();
    // The lookup needs the exact signature, so the delegate must declare a slot or invokable
    // method taking QObject*; the return type plays no part. A null delegate and a missing method
    // both give an invalid QMetaMethod.
    const int index = meta->indexOfMethod(QByteArray(name) + "(QObject*)");
    return index >= 0 ? meta->method(index) : QMetaMethod();
}

} // namespace

bool LT_performKeyPressFromKeyDown(QAbstractItemView* table, QObject* delegate, QKeyEvent* event)
{
    const QModelIndex current = table->selectionModel() && table->selectionModel()->hasSelection()
        ? table->currentIndex()
        : QModelIndex();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QMetaMethod m = delegateMethod(
            delegate, event->key() == Qt::Key_Left ? "goLeftFromTableView" : "goRightFromTableView");
        if (!m.isValid())
            return false;
        m.invoke(delegate, Qt::DirectConnection, Q_ARG(QObject*, table));
        return true;
    }
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        const QMetaMethod prevent = delegateMethod(delegate, "preventEnterEditingTableView");
        if (prevent.isValid()) {
            bool stop = false;
            // The direct call runs the slot before the next line, so stop already holds its
            // answer. When it is true the key is not consumed and the view's base class receives
            // it.
            prevent.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, stop), Q_ARG(QObject*, table));
            if (stop)
                return false;
        }
        if (!current.isValid()) {
            plat::Beep::play();
            return true;
        }
        // The first editable column, in the order the columns are shown.
        const QAbstractItemModel* model = table->model();
        const int columns = model->columnCount(current.parent());
        auto* tree = qobject_cast<QTreeView*>(table);
        auto* grid = qobject_cast<QTableView*>(table);
        for (int visual = 0; visual < columns; ++visual) {
            int column = visual;
            // Header sections can be reordered, so the shown position is mapped to the model's
            // column: if column 2 was moved to the front, it is tried first.
            if (tree)
                column = tree->header()->logicalIndex(visual);
            else if (grid)
                column = grid->horizontalHeader()->logicalIndex(visual);
            const QModelIndex cell = model->index(current.row(), column, current.parent());
            if (cell.isValid() && (model->flags(cell) & Qt::ItemIsEditable)) {
                table->edit(cell);
                return true;
            }
        }
        return false;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        const QMetaMethod remove = delegateMethod(delegate, "deleteSelectionFromTableView");
        // Tested before the selection: without the slot the key is left to the base class, with no
        // beep even when nothing is selected.
        if (!remove.isValid())
            return false;
        if (!current.isValid())
            plat::Beep::play();
        else
            remove.invoke(delegate, Qt::DirectConnection, Q_ARG(QObject*, table));
        return true;
    }
    default:
        return false;
    }
}

void LTKeyPressTableView::keyPressEvent(QKeyEvent* event)
{
    // While a cell is being edited, keys go straight to the base class, so Delete or an arrow
    // cannot reach the delegate. A destroyed delegate reads as null through the QPointer; Return
    // can still start editing without one.
    if (state() != QAbstractItemView::EditingState
        && LT_performKeyPressFromKeyDown(this, m_delegate, event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void LTKeyPressOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState
        && LT_performKeyPressFromKeyDown(this, m_delegate, event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
