/*
 * Makes a table show one whole widget per row in a chosen column while a delegate answers for the
 * remaining cells. The controller owns a small model that forwards the table's questions to the
 * delegate, and keeps a list of the cell widgets it placed. A reload runs in a fixed order: hand
 * the row views back, reset the model, then ask the delegate for each row's view and host it in a
 * new cell. Without a delegate the model reports no rows.
 */
#include "foundation/widgets/SubviewTable.h"

#include "foundation/Localized.h"

#include <QHeaderView>
#include <QItemSelectionModel>

class SubviewTableModel : public QAbstractTableModel
{
public:
    explicit SubviewTableModel(TQSubviewTableViewController* c)
        : QAbstractTableModel(c)
        , controller(c)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || !controller->m_delegate)
            return 0;
        return std::max(0, controller->m_delegate->numberOfRowsInTableView(controller->m_table).value_or(0));
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : controller->m_columnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The hosting column has no value, so no text is painted under the hosted view.
        if (!index.isValid() || index.column() == controller->m_column || !controller->m_delegate)
            return {};
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return controller->m_delegate->tableViewObjectValue(controller->m_table, index.column(), index.row())
            .value_or(QVariant());
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || index.column() == controller->m_column
            || !controller->m_delegate)
            return false;
        const bool taken = controller->m_delegate->tableViewSetObjectValue(
            controller->m_table, value, index.column(), index.row());
        if (taken)
            emit dataChanged(index, index);
        return taken;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        auto* d = controller->m_delegate;
        if (!d || d->tableViewShouldSelectRow(controller->m_table, index.row()).value_or(true))
            f |= Qt::ItemIsSelectable;
        // The hosting column shows views, not values: never edited.
        if (index.column() != controller->m_column && d
            && d->tableViewShouldEditTableColumn(controller->m_table, index.column(), index.row())
                   .value_or(true))
            f |= Qt::ItemIsEditable;
        return f;
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    TQSubviewTableViewController* controller;
};

SubviewTableViewCell::SubviewTableViewCell(QWidget* parent)
    : QWidget(parent)
{
}

// A QWidget deletes its children, so the view has to leave before the base destructor runs.
SubviewTableViewCell::~SubviewTableViewCell()
{
    releaseSubview();
}

void SubviewTableViewCell::addSubview(QWidget* view)
{
    if (view == m_view)
        return;
    releaseSubview();
    m_view = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

void SubviewTableViewCell::releaseSubview()
{
    // A view that has since been given another parent is left alone. Hiding comes first, as a
    // widget without a parent is a window of its own.
    if (m_view && m_view->parent() == this) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
    m_view = nullptr;
}

void SubviewTableViewCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

// The column count is made to cover the hosting column: hosting column 2 with a count of 1 gives 3
// columns. The model is made before the table is set, since setting the table installs it.
TQSubviewTableViewController::TQSubviewTableViewController(
    QTableView* tableView, int hostingColumn, int columnCount)
    : QObject(tableView)
    , m_column(hostingColumn)
    , m_columnCount(std::max(columnCount, hostingColumn + 1))
{
    m_model = new SubviewTableModel(this);
    setSubviewTableView(tableView);
}

TQSubviewTableViewController* TQSubviewTableViewController::controllerWithViewColumn(
    QTableView* tableView, int hostingColumn, int columnCount)
{
    return new TQSubviewTableViewController(tableView, hostingColumn, columnCount);
}

TQSubviewTableViewController::~TQSubviewTableViewController()
{
    // The row views belong to the delegate: hand them back before the cells go.
    detachViews();
}

void TQSubviewTableViewController::setSubviewTableView(QTableView* tableView)
{
    detachViews();
    m_table = tableView;
    if (!m_table)
        return;
    // setModel gives the table a new selection model, so the connection is made only after it.
    m_table->setModel(m_model);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this]() {
        if (m_delegate && m_table)
            m_delegate->tableViewSelectionDidChange(m_table);
    });
}

bool TQSubviewTableViewController::setDelegate(SubviewTableViewControllerDataSourceProtocol* delegate)
{
    if (!delegate) {
        TQLog(QStringLiteral("Invalid parameter not satisfying: %1")
                  .arg(QStringLiteral(
                      "the delegate conforms to SubviewTableViewControllerDataSourceProtocol")));
        return false;
    }
    // The delegate is kept as a plain pointer and not deleted here, so it has to outlive its use
    // by the controller.
    m_delegate = delegate;
    reloadTableView();
    return true;
}

void TQSubviewTableViewController::detachViews()
{
    // The table owns the cells once they are set and may already have deleted some; their
    // QPointers then read null and are skipped.
    for (auto it = m_cells.rbegin(); it != m_cells.rend(); ++it)
        if (SubviewTableViewCell* cell = *it)
            cell->releaseSubview();
    m_cells.clear();
}

void TQSubviewTableViewController::reloadTableView()
{
    // The views leave their cells before the reset, because the table drops its index widgets on a
    // reset and a view still inside would go with its cell.
    detachViews();
    static_cast<SubviewTableModel*>(m_model)->reset();
    hostViews();
}

void TQSubviewTableViewController::hostViews()
{
    if (!m_table || !m_delegate)
        return;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        QWidget* view = m_delegate->tableViewViewForRow(m_table, row);
        auto* cell = new SubviewTableViewCell;
        // A row without a view still gets a cell, but its height is left alone.
        m_cells.append(cell);
        cell->addSubview(view);
        m_table->setIndexWidget(m_model->index(row, m_column), cell);
        if (view)
            m_table->verticalHeader()->resizeSection(
                row, std::max(view->height(), view->sizeHint().height()));
    }
}
