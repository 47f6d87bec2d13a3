// TQSubviewTableViewController: one column of a table shows a whole view per
// row; every other table question goes to the delegate.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <optional>

// What the delegate of a subview table answers. Only the view of a row is
// required; an answer left as none takes the table's default.
class SubviewTableViewControllerDataSourceProtocol
{
public:
    virtual ~SubviewTableViewControllerDataSourceProtocol() = default;
    // The view shown in `row` of the hosting column (owned by the delegate).
    virtual QWidget* tableViewViewForRow(QTableView* tableView, int row) = 0;

    virtual std::optional<int> numberOfRowsInTableView(QTableView*) { return std::nullopt; }
    virtual std::optional<QVariant> tableViewObjectValue(QTableView*, int /*column*/, int /*row*/)
    {
        return std::nullopt;
    }
    // True when the value was taken.
    virtual bool tableViewSetObjectValue(QTableView*, const QVariant&, int /*column*/, int /*row*/)
    {
        return false;
    }
    virtual std::optional<bool> tableViewShouldSelectRow(QTableView*, int /*row*/) { return std::nullopt; }
    virtual std::optional<bool> tableViewShouldEditTableColumn(QTableView*, int /*column*/, int /*row*/)
    {
        return std::nullopt;
    }
    virtual void tableViewSelectionDidChange(QTableView*) { }
};

// The cell of the hosting column: holds one view at a time (the view is not
// owned; replacing it or destroying the cell gives it back unparented).
class SubviewTableViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit SubviewTableViewCell(QWidget* parent = nullptr);
    ~SubviewTableViewCell() override;
    void addSubview(QWidget* view);
    QWidget* subview() const { return m_view; }
    // Gives the hosted view back (unparented) and holds none.
    void releaseSubview();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_view;
};

class TQSubviewTableViewController : public QObject
{
    Q_OBJECT
public:
    // The controller becomes the table's model; `hostingColumn` shows the views.
    TQSubviewTableViewController(QTableView* tableView, int hostingColumn, int columnCount = 1);
    static TQSubviewTableViewController* controllerWithViewColumn(
        QTableView* tableView, int hostingColumn, int columnCount = 1);
    ~TQSubviewTableViewController() override;

    QTableView* subviewTableView() const { return m_table; }
    void setSubviewTableView(QTableView* tableView);
    int subviewTableColumn() const { return m_column; }
    void setSubviewTableColumn(int column) { m_column = column; }

    // A null delegate is refused (logged) and the delegate left unchanged.
    bool setDelegate(SubviewTableViewControllerDataSourceProtocol* delegate);
    SubviewTableViewControllerDataSourceProtocol* delegate() const { return m_delegate; }

    // Takes every row view out of the table, then reloads the rows and hosts
    // their views again.
    void reloadTableView();

    QAbstractTableModel* model() const { return m_model; }

private:
    friend class SubviewTableModel;
    void hostViews();
    void detachViews();

    QPointer<QTableView> m_table;
    // The cells this controller hosted views in. Handing the views back goes
    // through them, never through the table: the controller is the table's
    // child, so it may go while the table itself is being destroyed.
    QList<QPointer<SubviewTableViewCell>> m_cells;
    int m_column = 0;
    int m_columnCount = 1;
    SubviewTableViewControllerDataSourceProtocol* m_delegate = nullptr;
    QAbstractTableModel* m_model = nullptr;
};
