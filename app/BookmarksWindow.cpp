/*
 * Shows the user's bookmark tree in an outline window and lets the user rename, add, remove, drag
 * and open its items. The model keeps no copy of the tree: it asks the controller for the
 * top-level list and puts raw item pointers into its indexes, so the tree, the model and the view
 * must stay in step. Edits flow one way: the controller changes the tree, reloads the outline so
 * that new indexes are made, then writes the file; a rename skips the reload and only signals the
 * changed row. Drags carry visible row numbers, which the controller turns back into items before
 * it moves anything.
 */
#include "app/BookmarksWindow.h"

#include "app/AppDelegate.h"
#include "app/BookmarkCells.h"

#include "platform/base/Beep.h"
#include "platform/l10n/Strings.h"
#include "platform/ui/Alert.h"

#include <QApplication>
#include <QDataStream>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString localized(const char* key)
{
    return plat::tr(plat::kDefaultStringsTable, key);
}

// The number goes in after translation, so a translated string has to keep the "%ld" mark. With
// the text "Page %ld" and 5 the result is "Page 5"; a text without the mark comes back with no
// number.
QString withNumber(const char* format, qint64 n)
{
    return localized(format).replace(QLatin1String("%ld"), QString::number(n));
}

// The values are used as plain numbers too: columnCount() returns 2, setData() signals columns 0
// to 1, and index() takes PageColumn as the last column. A new column means changing all of these.
enum Column { NameColumn = 0, PageColumn = 1 };

// Chooses the cell of a row: the separator cell across a separator row, the
// folder cell in the name column of a folder, the bookmark cell otherwise.
class CellChooser : public QStyledItemDelegate
{
public:
    CellChooser(const VRL_BookmarksOutlineModel* model, QStyledItemDelegate* separator,
        QStyledItemDelegate* folder, QStyledItemDelegate* bookmark, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_separator(separator)
        , m_folder(folder)
        , m_bookmark(bookmark)
    {
    }

    // The choice is made afresh on each call from the item's present kind. All editor calls go
    // through it, so the cell that made an editor also fills it, reads it and places it, as long
    // as the item's kind does not change during the edit.
    QStyledItemDelegate* cellFor(const QModelIndex& index) const
    {
        const VRL_BookmarksTreeItem* item = m_model->itemFor(index);
        if (item && item->isSeparator())
            return m_separator;
        if (item && item->isFolder() && index.column() == NameColumn)
            return m_folder;
        return m_bookmark;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        cellFor(i)->paint(p, o, i);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return cellFor(i)->sizeHint(o, i);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return cellFor(i)->createEditor(parent, o, i);
    }
    void setEditorData(QWidget* e, const QModelIndex& i) const override { cellFor(i)->setEditorData(e, i); }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override
    {
        cellFor(i)->setModelData(e, m, i);
    }
    void updateEditorGeometry(QWidget* e, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        cellFor(i)->updateEditorGeometry(e, o, i);
    }

private:
    // None of these pointers is owned here; the controller is the parent of the model and of the
    // three cells, and they must outlive the painting.
    const VRL_BookmarksOutlineModel* m_model;
    QStyledItemDelegate* m_separator;
    QStyledItemDelegate* m_folder;
    QStyledItemDelegate* m_bookmark;
};

} // namespace

// ---------------------------------------------------------------------------
// The outline's model

VRL_BookmarksOutlineModel::VRL_BookmarksOutlineModel(
    std::function<VRL_BookmarkList*()> topLevel, QObject* parent)
    : QAbstractItemModel(parent)
    , m_topLevel(std::move(topLevel))
{
}

// Gives the live list, not a copy, so the pointer should not be kept across a change of the tree.
// An invalid index stands for the top level; a bookmark or separator gives null, which callers
// treat as no rows.
const VRL_BookmarkList* VRL_BookmarksOutlineModel::listOf(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_topLevel ? m_topLevel() : nullptr;
    const VRL_BookmarksTreeItem* item = itemFor(parent);
    return item && item->isFolder() ? &item->children() : nullptr;
}

// The index holds a bare pointer that does not keep the item alive. An index made before a change
// may be used only while something still holds its item.
VRL_BookmarksTreeItem* VRL_BookmarksOutlineModel::itemFor(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<VRL_BookmarksTreeItem*>(index.internalPointer()) : nullptr;
}

// shared_from_this() works only for items that are already owned by a shared pointer, as the
// entries of the tree's lists are.
VRL_BookmarkPtr VRL_BookmarksOutlineModel::sharedItemFor(const QModelIndex& index) const
{
    VRL_BookmarksTreeItem* item = itemFor(index);
    return item ? item->shared_from_this() : nullptr;
}

// The item's parent link decides which list is searched; without a parent it is the top-level
// list. An item taken out with removeFromParent() keeps its link, so it is looked for in its old
// folder, not found there, and gives an invalid index.
QModelIndex VRL_BookmarksOutlineModel::indexFor(const VRL_BookmarksTreeItem* item, int column) const
{
    if (!item)
        return {};
    const VRL_BookmarkPtr parent = item->parent();
    const VRL_BookmarkList* list = parent ? &parent->children() : (m_topLevel ? m_topLevel() : nullptr);
    if (!list)
        return {};
    for (int row = 0; row < list->size(); ++row)
        if (list->at(row).get() == item)
            return createIndex(row, column, const_cast<VRL_BookmarksTreeItem*>(item));
    return {};
}

QModelIndex VRL_BookmarksOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    const VRL_BookmarkList* list = listOf(parent);
    if (!list || row < 0 || row >= list->size() || column < 0 || column > PageColumn)
        return {};
    return createIndex(row, column, list->at(row).get());
}

QModelIndex VRL_BookmarksOutlineModel::parent(const QModelIndex& child) const
{
    const VRL_BookmarksTreeItem* item = itemFor(child);
    if (!item)
        return {};
    const VRL_BookmarkPtr parent = item->parent();
    return parent ? indexFor(parent.get()) : QModelIndex();
}

int VRL_BookmarksOutlineModel::rowCount(const QModelIndex& parent) const
{
    // Children hang under the name column only, as Qt's tree views expect. Without this test the
    // page cell of a folder would report the same children a second time.
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    const VRL_BookmarkList* list = listOf(parent);
    return list ? int(list->size()) : 0;
}

int VRL_BookmarksOutlineModel::columnCount(const QModelIndex&) const
{
    return 2;
}

bool VRL_BookmarksOutlineModel::hasChildren(const QModelIndex& parent) const
{
    // A folder is expandable even when it is empty.
    if (!parent.isValid())
        return rowCount(parent) > 0;
    const VRL_BookmarksTreeItem* item = itemFor(parent);
    return parent.column() == NameColumn && item && item->isFolder();
}

QVariant VRL_BookmarksOutlineModel::data(const QModelIndex& index, int role) const
{
    const VRL_BookmarksTreeItem* item = itemFor(index);
    if (!item)
        return {};
    if (role == Qt::EditRole)
        return item->name().value_or(QString());
    if (role != Qt::DisplayRole)
        return {};
    if (item->isSeparator())
        return QString();
    if (index.column() == NameColumn)
        return item->name().value_or(QString());
    if (index.column() == PageColumn) {
        if (item->isFolder()) {
            const int n = item->numberOfBookmarkChildren();
            // One has its own string because only the number is replaced in the other: 0 gives "0
            // items", 1 gives "1 item", 3 gives "3 items". Separators are not in the count.
            return n == 1 ? localized("1 item") : withNumber("%ld items", n);
        }
        // Page indexes are stored from 0 and shown from 1, so index 0 reads "Page 1".
        return withNumber("Page %ld", qint64(item->pageIndex()) + 1);
    }
    return QString();
}

QVariant VRL_BookmarksOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? localized("Bookmark Name") : QString();
}

Qt::ItemFlags VRL_BookmarksOutlineModel::flags(const QModelIndex& index) const
{
    const VRL_BookmarksTreeItem* item = itemFor(index);
    if (!item)
        return Qt::ItemIsDropEnabled; // the top level
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Only folders accept a drop onto themselves. A drop between two rows is offered with their
    // common parent as the target, so it depends on that parent's flag or, at the top, on the
    // invalid index.
    if (item->isFolder())
        f |= Qt::ItemIsDropEnabled;
    if (!item->isSeparator() && index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool VRL_BookmarksOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    VRL_BookmarksTreeItem* item = itemFor(index);
    // A separator is recognised by having no name. Setting even an empty name would turn it into a
    // bookmark, so the edit is refused here as well as in flags().
    if (!item || role != Qt::EditRole || item->isSeparator())
        return false;
    // The controller's hook sets the name and saves the file; without a hook the name changes in
    // memory only.
    if (rename)
        rename(item, value.toString());
    else
        item->setName(value.toString());
    emit dataChanged(
        this->index(index.row(), 0, index.parent()), this->index(index.row(), 1, index.parent()));
    return true;
}

// Packs the dragged rows as outline row numbers, counted over the visible rows and not within a
// parent. The numbers hold only while the outline stays unchanged, so the receiver must turn them
// into items before the first move.
QMimeData* VRL_BookmarksOutlineModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        // The view passes one index for each column of a selected row; taking the name column
        // alone gives each row once.
        if (index.column() != NameColumn)
            continue;
        const int row = rowOfIndex ? rowOfIndex(index) : -1;
        if (row >= 0 && !rows.contains(row))
            rows.append(row);
    }
    // Indexes arrive in selection order; sorting puts the rows in the order seen on screen.
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The model's identity: a drag is accepted only by the outline it came from.
    out << quint64(reinterpret_cast<quintptr>(this)) << rows;
    auto* data = new QMimeData;
    data->setData(kMovedRowsType, bytes);
    return data;
}

// Reads in the order mimeData() wrote: identity first, then rows. Foreign data, a broken stream
// and a drag from another outline all give an empty list, which both callers treat as a refusal.
QList<int> VRL_BookmarksOutlineModel::rowsFrom(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kMovedRowsType))
        return {};
    QDataStream in(data->data(kMovedRowsType));
    quint64 source = 0;
    QList<int> rows;
    in >> source >> rows;
    if (in.status() != QDataStream::Ok || source != quint64(reinterpret_cast<quintptr>(this)))
        return {};
    return rows;
}

bool VRL_BookmarksOutlineModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    const QList<int> rows = rowsFrom(data);
    if (rows.isEmpty())
        return false;
    // QObject::parent() is spelled out because the model's own parent(index) hides it. The cast
    // works because the controller passes itself as the parent when it creates the model; under
    // another parent every drop would be refused.
    auto* controller = qobject_cast<VRL_BookmarksWindowController*>(QObject::parent());
    // Over the page column the target is still the row's item, hence the step to column 0. An
    // invalid parent stays invalid and gives a null item, meaning the top level.
    return controller && controller->validateDrop(rows, sharedItemFor(parent.siblingAtColumn(0)));
}

bool VRL_BookmarksOutlineModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    Q_UNUSED(action);
    Q_UNUSED(column);
    const QList<int> rows = rowsFrom(data);
    if (rows.isEmpty() || !acceptDrop)
        return false;
    // Qt passes row -1 when the drop is on an item itself and not between rows; it goes on
    // unchanged as the child index, and moveItems() tells the two cases apart by it.
    return acceptDrop(rows, parent.siblingAtColumn(0), row);
}

// ---------------------------------------------------------------------------
// The window controller

VRL_BookmarksWindowController::VRL_BookmarksWindowController(VRL_AppDelegate* delegate, QObject* parent)
    : plat::WindowController(parent)
    , m_delegate(delegate)
    , m_model(new VRL_BookmarksOutlineModel([this] { return userBookmarks(); }, this))
    , m_path(VRL_UserBookmarksFile::defaultPath())
{
    // The delegate keeps the controller for the run; closing only hides.
    setKeepAfterClose(true);
    m_model->rowOfIndex = [this](const QModelIndex& index) { return rowForItem(m_model->itemFor(index)); };
    // No reload is needed here: the row stays where it is and setData() sends dataChanged after
    // this hook returns.
    m_model->rename = [this](VRL_BookmarksTreeItem* item, const QString& name) {
        item->setName(name);
        saveChanges();
    };
    m_model->acceptDrop = [this](const QList<int>& rows, const QModelIndex& target, int childIndex) {
        return acceptDrop(rows, m_model->sharedItemFor(target), childIndex);
    };
}

VRL_BookmarksWindowController::~VRL_BookmarksWindowController()
{
    // The window's views ask the model, and the model asks this controller:
    // both go now, while the controller is whole (the base class would
    // delete the window only after this part of the object is gone).
    if (isWindowLoaded()) {
        // The window is detached first so that the base class no longer refers to it. Should it be
        // deleted during that call, the QPointer turns null and the delete does nothing.
        QPointer<QWidget> w = window();
        setWindow(nullptr);
        delete w.data();
    }
    delete m_model;
    m_model = nullptr;
}

// May be null, when there is no delegate or the delegate has no list. Code that only reads uses
// this; code that adds or moves items calls ensureUserBookmarks() instead, to get a list to work
// on.
VRL_BookmarkList* VRL_BookmarksWindowController::userBookmarks() const
{
    return m_delegate ? m_delegate->userBookmarks() : nullptr;
}

QWidget* VRL_BookmarksWindowController::makeWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("VRL_BookmarksWindowController"));
    window->setWindowTitle(localized("Bookmarks"));

    outlineView = new LTKeyPressOutlineView(window);
    outlineView->setObjectName(QStringLiteral("outlineView"));
    outlineView->setModel(m_model);
    outlineView->setKeyPressDelegate(this);
    outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double-click is left out of the edit triggers because it opens the bookmark. Names are
    // edited with the edit key or a click on a row already selected.
    outlineView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    outlineView->setDragEnabled(true);
    outlineView->setAcceptDrops(true);
    outlineView->setDropIndicatorShown(true);
    outlineView->setDragDropMode(QAbstractItemView::DragDrop);
    outlineView->setDefaultDropAction(Qt::MoveAction);
    outlineView->setDragDropOverwriteMode(false);
    outlineView->header()->setStretchLastSection(false);
    outlineView->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    outlineView->header()->setSectionResizeMode(PageColumn, QHeaderView::ResizeToContents);

    addFolderButton = new QPushButton(window);
    addSeparatorButton = new QPushButton(window);
    removeButton = new QPushButton(window);
    pathbar = new ITPathbar(window);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addFolderButton);
    buttons->addWidget(addSeparatorButton);
    buttons->addStretch();
    buttons->addWidget(removeButton);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(outlineView, 1);
    layout->addWidget(pathbar);
    layout->addLayout(buttons);

    localize();

    // The cells; the folder cell and the bookmark cell edit names.
    m_separatorCell = new SeparatorCell(this);
    m_folderCell = new ImageAndTextCell(this);
    m_bookmarkCell = new QStyledItemDelegate(this);
    const QIcon folderIcon
        = QIcon::fromTheme(QStringLiteral("folder"), window->style()->standardIcon(QStyle::SP_DirIcon));
    const QPixmap folder
        = tintedImageWithColor(folderIcon.pixmap(16, 16), QColor::fromRgbF(0.25f, 0.25f, 0.25f, 1.0f));
    m_folderCell->setImage(folder);
    addFolderButton->setIcon(QIcon(folder));
    outlineView->setItemDelegate(
        new CellChooser(m_model, m_separatorCell, m_folderCell, m_bookmarkCell, this));

    pathbar->addItemWithTitle(localized(""));

    connect(addFolderButton, &QPushButton::clicked, this, [this] { addFolder(addFolderButton); });
    connect(addSeparatorButton, &QPushButton::clicked, this, [this] { addSeparator(addSeparatorButton); });
    connect(removeButton, &QPushButton::clicked, this, [this] { remove(removeButton); });
    connect(outlineView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // The clicked row is set only for the length of the call. Back at -1, a later click in the
        // path bar falls through to the selected item.
        m_clickedRow = rowForItem(m_model->itemFor(index));
        doubleClickAction(outlineView);
        m_clickedRow = -1;
    });
    connect(pathbar, &plat::PathBar::clicked, this, [this] { doubleClickAction(pathbar); });
    connect(outlineView, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const VRL_BookmarkPtr item = m_model->sharedItemFor(index)) {
            // Each open folder is listed once, by weak pointer, so the record does not keep a
            // deleted folder alive.
            for (const auto& weak : m_expanded)
                if (weak.lock() == item)
                    return;
            m_expanded.append(item);
        }
    });
    connect(outlineView, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const VRL_BookmarkPtr item = m_model->sharedItemFor(index);
        m_expanded.removeIf([&](const std::weak_ptr<VRL_BookmarksTreeItem>& w) { return w.lock() == item; });
    });
    // Must come after setModel(), which gives the view a new selection model; a connection made to
    // the earlier one would not report later selections.
    connect(outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &VRL_BookmarksWindowController::selectionDidChange);
    reloadOutline();
    window->resize(480, 420);
    return window;
}

void VRL_BookmarksWindowController::localize()
{
    if (QWidget* w = isWindowLoaded() ? window() : nullptr)
        w->setWindowTitle(localized("Bookmarks"));
    // The buttons are created together in makeWindow(), so one test covers all three. Before the
    // window is built there is nothing to relabel.
    if (addFolderButton) {
        addFolderButton->setText(localized("Add Folder"));
        addSeparatorButton->setText(localized("Add Separator"));
        removeButton->setText(localized("Remove"));
    }
}

// ---- rows

VRL_BookmarkPtr VRL_BookmarksWindowController::itemAtRow(int row) const
{
    if (!outlineView || row < 0)
        return nullptr;
    QModelIndex index = m_model->index(0, 0);
    for (int r = 0; index.isValid() && r < row; ++r)
        index = outlineView->indexBelow(index);
    return m_model->sharedItemFor(index);
}

// The reverse of itemAtRow(), with the same count over visible rows. An item inside a closed
// folder has no row and gives -1.
int VRL_BookmarksWindowController::rowForItem(const VRL_BookmarksTreeItem* item) const
{
    if (!outlineView || !item)
        return -1;
    int row = 0;
    for (QModelIndex index = m_model->index(0, 0); index.isValid();
         index = outlineView->indexBelow(index), ++row)
        if (m_model->itemFor(index) == item)
            return row;
    return -1;
}

int VRL_BookmarksWindowController::selectedRow() const
{
    if (!outlineView || !outlineView->selectionModel()->hasSelection())
        return -1;
    const QModelIndex current = outlineView->currentIndex();
    // The current row can be unselected, for example after a Ctrl-click that takes it out of the
    // selection. Then the first of the selected rows is used.
    if (current.isValid() && outlineView->selectionModel()->isRowSelected(current.row(), current.parent()))
        return rowForItem(m_model->itemFor(current));
    const QModelIndexList rows = outlineView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rowForItem(m_model->itemFor(rows.first()));
}

VRL_BookmarkPtr VRL_BookmarksWindowController::selectedItem() const
{
    return itemAtRow(selectedRow());
}

// Must run after every change to the tree's structure, and before indexFor() results are handed to
// the view. Before the window exists only the model is reloaded.
void VRL_BookmarksWindowController::reloadOutline()
{
    if (!outlineView) {
        m_model->reload();
        return;
    }
    // Folders stay open across the reload (the outline's own record of open
    // rows goes stale as soon as the tree changes, so the items are kept).
    const QList<std::weak_ptr<VRL_BookmarksTreeItem>> expanded = m_expanded;
    m_model->reload();
    // The loop below runs over the copy because each setExpanded() fires the expanded handler,
    // which adds the folder to m_expanded again. Folders that are gone from the tree are not
    // reopened and so drop out of the record.
    m_expanded.clear();
    for (const auto& weak : expanded) {
        const VRL_BookmarkPtr item = weak.lock();
        const QModelIndex index = item ? m_model->indexFor(item.get()) : QModelIndex();
        if (index.isValid())
            outlineView->setExpanded(index, true);
    }
    // Separators are drawn across the whole row.
    std::function<void(const QModelIndex&)> span = [&](const QModelIndex& parent) {
        for (int r = 0; r < m_model->rowCount(parent); ++r) {
            const QModelIndex index = m_model->index(r, 0, parent);
            const VRL_BookmarksTreeItem* item = m_model->itemFor(index);
            // The view keeps the span by row and parent, not by item, so it is set again for the
            // whole tree, closed folders included, and set to false for rows that are not
            // separators.
            outlineView->setFirstColumnSpanned(r, parent, item && item->isSeparator());
            span(index);
        }
    };
    span({});
    // Called directly so that the path bar is brought up to date even if the reload sends no
    // selection signal.
    selectionDidChange();
}

void VRL_BookmarksWindowController::selectionDidChange()
{
    if (!pathbar)
        return;
    const VRL_BookmarkPtr item = selectedItem();
    if (item && !item->isFolder() && !item->isSeparator() && item->url().isLocalFile())
        pathbar->setUrl(item->url());
    else
        pathbar->setUrl(QUrl());
}

// ---- editing

void VRL_BookmarksWindowController::addFolder(QObject*)
{
    addItem(VRL_BookmarksTreeItem::folder(localized("Folder")));
}

void VRL_BookmarksWindowController::addSeparator(QObject*)
{
    addItem(VRL_BookmarksTreeItem::separator());
}

// The place depends on the selection. An open folder takes the new item as its first child; after
// any other selected item, a closed folder included, it becomes the next sibling; with no
// selection it goes to the end of the top level. With the second of four siblings selected (index
// 1), it lands at index 2.
void VRL_BookmarksWindowController::addItem(const VRL_BookmarkPtr& item)
{
    if (!item || !m_delegate)
        return;
    VRL_BookmarkList& topLevel = m_delegate->ensureUserBookmarks();
    const VRL_BookmarkPtr s = selectedItem();
    if (s && s->isFolder() && outlineView && outlineView->isExpanded(m_model->indexFor(s.get()))) {
        s->insertChild(item, 0);
    } else if (s) {
        if (const VRL_BookmarkPtr parent = s->parent()) {
            parent->insertChild(item, s->index() + 1);
        } else {
            const qsizetype at = topLevel.indexOf(s);
            topLevel.insert(at < 0 ? topLevel.size() : at + 1, item);
            // insertChild() sets the parent, but a plain list insert does not. At the top level
            // the link must be empty, since indexFor() picks the list to search by it.
            item->setParent(nullptr);
        }
    } else {
        topLevel.append(item);
        item->setParent(nullptr);
    }
    reloadOutline();
    if (outlineView) {
        // The index can be found only now that the item is in the tree, and the view knows the row
        // only after the reload. Selecting it makes the next added item follow this one.
        const QModelIndex index = m_model->indexFor(item.get());
        outlineView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    saveChanges();
}

void VRL_BookmarksWindowController::remove(QObject*)
{
    VRL_BookmarkList* topLevel = userBookmarks();
    if (!outlineView || !topLevel)
        return;
    QList<int> rows;
    for (const QModelIndex& index : outlineView->selectionModel()->selectedRows())
        rows.append(rowForItem(m_model->itemFor(index)));
    std::sort(rows.begin(), rows.end());
    // Rows are turned into items before anything is removed, because the first removal would shift
    // the rows below it. The list also keeps the removed items alive while the view still holds
    // indexes with their bare pointers, until the reload is done.
    VRL_BookmarkList items;
    for (int row : rows)
        if (VRL_BookmarkPtr item = itemAtRow(row))
            items.append(item);
    for (const VRL_BookmarkPtr& item : items) {
        // Top-level items have no parent and are taken from the top-level list itself. A folder
        // and a bookmark inside it may both be selected; each is then taken out of its own list.
        if (item->parent())
            item->removeFromParent();
        else
            topLevel->removeAll(item);
    }
    outlineView->selectionModel()->clearSelection();
    reloadOutline();
    saveChanges();
}

void VRL_BookmarksWindowController::deleteSelectionFromTableView(QObject*)
{
    remove(outlineView);
}

void VRL_BookmarksWindowController::doubleClickAction(QObject*)
{
    VRL_BookmarkPtr item = itemAtRow(m_clickedRow);
    if (!item)
        item = selectedItem();
    if (!item || item->isFolder() || item->isSeparator() || !m_delegate)
        return;
    m_delegate->openUserBookmark(item);
}

// ---- moves

bool VRL_BookmarksWindowController::validateDrop(
    const QList<int>& rows, const VRL_BookmarkPtr& proposedParent) const
{
    if (proposedParent && rows.contains(rowForItem(proposedParent.get())))
        return false;
    if (proposedParent && !proposedParent->isFolder())
        return false;
    // No folder goes into itself or one of its descendants.
    for (int row : rows) {
        const VRL_BookmarkPtr item = itemAtRow(row);
        if (!item)
            return false;
        if (proposedParent && item->isSelfOrAncestorOf(proposedParent.get()))
            return false;
    }
    return true;
}

bool VRL_BookmarksWindowController::acceptDrop(
    const QList<int>& rows, const VRL_BookmarkPtr& target, int childIndex)
{
    if (!validateDrop(rows, target)) {
        plat::Beep::play();
        return false;
    }
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // All rows become items before the first move, since each move reloads the outline and can
    // change the row numbers of the rest.
    VRL_BookmarkList items;
    for (int row : sorted)
        if (VRL_BookmarkPtr item = itemAtRow(row))
            items.append(item);
    moveItems(items, target, childIndex);
    return true;
}

// A negative index is a drop on the target itself, and the items go in first to last. At a fixed
// index the order is reversed to keep them as they were: for A and B from another folder dropped
// at 2, B goes to 2, then A goes to 2 and pushes B to 3.
void VRL_BookmarksWindowController::moveItems(
    const VRL_BookmarkList& items, const VRL_BookmarkPtr& target, int childIndex)
{
    if (childIndex < 0) {
        for (const VRL_BookmarkPtr& item : items)
            moveBookmark(item, target, childIndex);
    } else {
        for (auto it = items.crbegin(); it != items.crend(); ++it)
            moveBookmark(*it, target, childIndex);
    }
}

// Each item is reloaded and saved on its own, so a drop of three items writes the file three
// times. The result tells whether the tree changed; the reload and the save happen either way.
bool VRL_BookmarksWindowController::moveBookmark(
    const VRL_BookmarkPtr& item, const VRL_BookmarkPtr& target, int childIndex)
{
    if (!target)
        return moveBookmarkToTopLevel(item, childIndex);
    if (!m_delegate)
        return false;
    const bool moved = VRL_BookmarkMoves::moveBookmarkToFolder(
        item, target, childIndex, m_delegate->ensureUserBookmarks());
    reloadOutline();
    saveChanges();
    return moved;
}

bool VRL_BookmarksWindowController::moveBookmarkToTopLevel(const VRL_BookmarkPtr& item, int index)
{
    if (!m_delegate)
        return false;
    const bool moved
        = VRL_BookmarkMoves::moveBookmarkToTopLevel(item, index, m_delegate->ensureUserBookmarks());
    reloadOutline();
    saveChanges();
    return moved;
}

bool VRL_BookmarksWindowController::saveChanges()
{
    const VRL_BookmarkList* topLevel = userBookmarks();
    QString error;
    // Having no list is saved as an empty one, and the whole file is replaced each time.
    if (VRL_UserBookmarksFile::save(topLevel ? *topLevel : VRL_BookmarkList {}, m_path, &error))
        return true;
    // The tree in memory stays as it is; the user learns that the file did not.
    auto* alert = new plat::Alert(this);
    alert->setTitle(QStringLiteral("PDF Varnel"));
    alert->setMessageText(localized("The bookmarks could not be saved."));
    alert->setInformativeText(error);
    // The sheet is attached to the window when it has been built; a failed save before that shows
    // the alert without one.
    alert->beginSheet(isWindowLoaded() ? window() : nullptr, [](int) {});
    return false;
}
