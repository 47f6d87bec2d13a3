// The page list's mark of the page the canvas shows: the row's texts in bold
// and a bar in the highlight colour along its left edge. The mark is not a
// selection: while the user has several rows picked, they stay the rows the
// list's commands act on, and the mark still shows where the canvas is.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

class VRL_PageListCurrentRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit VRL_PageListCurrentRowDelegate(QAbstractItemView* view);

    // The marked row, -1 for none.
    int currentRow() const { return m_row; }
    void setCurrentRow(int row);
    bool marks(const QModelIndex& index) const { return index.isValid() && index.row() == m_row; }

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void updateRow(int row);

    QAbstractItemView* m_view;
    int m_row = -1;
};
