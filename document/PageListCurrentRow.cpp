/*
 * Keeps and draws the mark of one row: setCurrentRow stores the row and asks the view to update
 * the old and the new one, and the paint and style methods then ask marks() whether a cell belongs
 * to it.
 */
#include "document/PageListCurrentRow.h"

#include <QAbstractItemView>
#include <QPainter>

VRL_PageListCurrentRowDelegate::VRL_PageListCurrentRowDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void VRL_PageListCurrentRowDelegate::setCurrentRow(int row)
{
    if (row == m_row)
        return;
    const int old = m_row;
    m_row = row;
    // The new row is stored first, so a repaint of the old row finds it unmarked.
    updateRow(old);
    updateRow(row);
}

void VRL_PageListCurrentRowDelegate::updateRow(int row)
{
    // A row of -1, or one the model no longer has, is passed over, as is a view without a model.
    const QAbstractItemModel* model = m_view ? m_view->model() : nullptr;
    if (!model || row < 0 || row >= model->rowCount())
        return;
    for (int column = 0; column < model->columnCount(); ++column)
        m_view->update(model->index(row, column));
}

void VRL_PageListCurrentRowDelegate::initStyleOption(
    QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (marks(index))
        option->font.setBold(true);
}

void VRL_PageListCurrentRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!marks(index) || index.column() != 0)
        return;
    // Along the row's left edge, in the colour of selections but narrow, so
    // that it reads as "here", never as a selected row.
    painter->save();
    painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()),
        option.palette.color(QPalette::Active, QPalette::Highlight));
    painter->restore();
}
