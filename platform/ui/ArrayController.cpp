/*
 * Presents a list of objects as a filtered, sorted table model whose selection follows the objects
 * when rows move. Content comes from a to-many key of a KVObject or from m_ownContent; rebuild()
 * reads it, fills m_arranged, observes the rows and finds the selected objects again.
 * m_lastSelection holds the controller's selection: applySelection() copies it to the selection
 * model used by views, and selectionModelChanged() brings their changes back. The flags m_editing
 * and m_applyingSelection stop the controller from reacting to its own changes.
 */
#include "platform/ui/ArrayController.h"

#include "platform/kv/KVObject.h"

#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>

namespace plat {

namespace {

// The object a variant stands for, when it holds one.
const void* identity(const QVariant& v)
{
    // KVObject is tried first, then any other QObject pointer. Plain values and null pointers give
    // null and have no identity.
    if (KVObject* kv = KVObject::fromVariant(v))
        return kv;
    if (v.metaType().flags() & QMetaType::PointerToQObject)
        return v.value<QObject*>();
    return nullptr;
}

bool sameObject(const QVariant& a, const QVariant& b)
{
    const void* ia = identity(a);
    const void* ib = identity(b);
    // Objects match by address, and an object does not match a plain value. Two plain values match
    // when equal, so of two equal strings in a list the searches find the first.
    if (ia || ib)
        return ia == ib;
    return a == b;
}

} // namespace

ArrayController::ArrayController(QObject* parent)
    : QAbstractTableModel(parent)
{
    m_selection = new QItemSelectionModel(this, this);
    connect(
        m_selection, &QItemSelectionModel::selectionChanged, this, &ArrayController::selectionModelChanged);
}

ArrayController::~ArrayController() = default;

void ArrayController::setContent(KVObject* owner, const QString& toManyKey)
{
    // Old observations end before the owner changes, so none of their callbacks runs against the
    // new content.
    m_rowObservations.clear();
    m_contentObservation.reset();
    m_ownContent.clear();
    m_owner = owner;
    m_key = toManyKey;
    if (owner) {
        m_contentObservation
            = std::make_unique<Observation>(owner->addObserver(toManyKey, [this](const KVChange&) {
                  // Skipped while the controller edits the content itself, because the editing
                  // methods update m_arranged on their own.
                  if (!m_editing)
                      contentChanged();
              }));
    }
    // Nothing is kept selected: the selection becomes empty, or row 0 when m_avoidsEmpty is set
    // and there are rows.
    rebuild({}, true);
}

void ArrayController::setContent(const QVariantList& objects)
{
    m_rowObservations.clear();
    m_contentObservation.reset();
    m_owner = nullptr;
    m_key.clear();
    m_ownContent = objects;
    rebuild({}, true);
}

QVariantList ArrayController::readContent() const
{
    if (m_owner) {
        // The observation tells whether m_owner may still be read. Once it is inactive the content
        // counts as empty and m_owner is not touched.
        if (!m_contentObservation || !m_contentObservation->isActive())
            return {};
        return m_owner->valueForKey(m_key).toList();
    }
    return m_ownContent;
}

QVariantList ArrayController::content() const
{
    return readContent();
}

void ArrayController::setColumns(const QStringList& keyPaths, const QStringList& titles)
{
    beginResetModel();
    m_columns = keyPaths;
    m_titles = titles;
    endResetModel();
    // The reset empties the selection model without a signal, so m_lastSelection still holds the
    // rows to put back. As they are unchanged, selectionIndexesChanged is not emitted.
    applySelection(m_lastSelection);
    // The observed keys derive from the columns, so they are collected again.
    observeRows();
}

QVariant ArrayController::arrangedObject(int row) const
{
    return row >= 0 && row < m_arranged.size() ? m_arranged.at(row) : QVariant();
}

int ArrayController::arrangedIndexOf(const QVariant& object) const
{
    for (int i = 0; i < m_arranged.size(); ++i) {
        if (sameObject(m_arranged.at(i), object))
            return i;
    }
    return -1;
}

int ArrayController::contentIndexOf(const QVariant& object) const
{
    const QVariantList c = readContent();
    for (int i = 0; i < c.size(); ++i) {
        if (sameObject(c.at(i), object))
            return i;
    }
    return -1;
}

void ArrayController::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    m_sort = descriptors;
    rearrangeObjects();
}

void ArrayController::setFilterPredicate(std::function<bool(const QVariant&)> predicate)
{
    m_filter = std::move(predicate);
    rearrangeObjects();
}

void ArrayController::rearrangeObjects()
{
    rebuild(selectedObjects(), true);
}

void ArrayController::contentChanged()
{
    rebuild(selectedObjects(), true);
}

// The selection is carried over by object because rows move. With c, a, b arranged and a selected
// at row 1, an ascending sort puts a at row 0 and the selection becomes {0}. Selected objects that
// the filter removes drop out. The callers' selectedObjects() is evaluated before m_arranged is
// replaced.
void ArrayController::rebuild(const QVariantList& keepSelected, bool forceReset)
{
    Q_UNUSED(forceReset);
    QVariantList arranged;
    for (const QVariant& o : readContent()) {
        if (!m_filter || m_filter(o))
            arranged.append(o);
    }
    if (!m_sort.isEmpty())
        SortDescriptor::sort(arranged, m_sort);

    const QList<int> before = m_lastSelection;
    beginResetModel();
    m_arranged = arranged;
    endResetModel();
    observeRows();

    QList<int> rows;
    for (const QVariant& o : keepSelected) {
        const int r = arrangedIndexOf(o);
        if (r >= 0 && !rows.contains(r))
            rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && m_avoidsEmpty && !m_arranged.isEmpty())
        rows.append(0);
    m_lastSelection = before; // so applySelection sees a change when there is one
    applySelection(rows);
    emit arrangedObjectsChanged();
}

void ArrayController::observeRows()
{
    m_rowObservations.clear();
    QSet<QString> keys;
    // Only the first part of a path is observed: "address.city" watches "address" on the row's
    // object.
    for (const QString& c : m_columns)
        keys.insert(c.section(QLatin1Char('.'), 0, 0));
    for (const SortDescriptor& d : m_sort)
        keys.insert(d.key().section(QLatin1Char('.'), 0, 0));
    // An empty column path stands for the object itself and has no key to observe.
    keys.remove(QString());
    for (const QVariant& o : m_arranged) {
        KVObject* kv = KVObject::fromVariant(o);
        if (!kv)
            continue;
        for (const QString& k : keys) {
            m_rowObservations.push_back(kv->addObserver(k, [this, kv](const KVChange&) {
                // The row is looked up when the change arrives, since it may have moved since the
                // observer was added. The whole row is announced because one key can feed several
                // columns. A changed sort key does not move the row here; that takes
                // rearrangeObjects().
                const int row = arrangedIndexOf(KVObject::toVariant(kv));
                if (row >= 0 && !m_columns.isEmpty())
                    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
            }));
        }
    }
}

QList<int> ArrayController::selectionIndexes() const
{
    return m_lastSelection;
}

int ArrayController::selectionIndex() const
{
    return m_lastSelection.isEmpty() ? -1 : m_lastSelection.first();
}

// Cleans the request before comparing: with three rows, {2, 0, 2, 7} becomes {0, 2}. Returns false
// only when the hook refuses; a request for the current selection succeeds without asking it.
bool ArrayController::setSelectionIndexes(const QList<int>& requested)
{
    QList<int> rows;
    for (int r : requested) {
        if (r >= 0 && r < m_arranged.size() && !rows.contains(r))
            rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && m_avoidsEmpty && !m_arranged.isEmpty())
        rows.append(0);
    if (rows == m_lastSelection)
        return true;
    if (m_selectionHook && !m_selectionHook(rows))
        return false;
    applySelection(rows);
    return true;
}

QVariantList ArrayController::selectedObjects() const
{
    QVariantList out;
    for (int r : m_lastSelection) {
        if (r >= 0 && r < m_arranged.size())
            out.append(m_arranged.at(r));
    }
    return out;
}

bool ArrayController::setSelectedObjects(const QVariantList& objects)
{
    QList<int> rows;
    for (const QVariant& o : objects) {
        const int r = arrangedIndexOf(o);
        // Objects that are not arranged are dropped, and the remaining rows still pass through the
        // hook.
        if (r >= 0)
            rows.append(r);
    }
    return setSelectionIndexes(rows);
}

void ArrayController::setSelectionShouldChange(std::function<bool(const QList<int>&)> hook)
{
    m_selectionHook = std::move(hook);
}

// Sets the selection without asking the hook, so callers that need its consent ask first.
void ArrayController::applySelection(const QList<int>& rows)
{
    const bool changed = rows != m_lastSelection;
    // select() emits selectionChanged synchronously; the flag keeps selectionModelChanged() from
    // treating that as a user's change.
    m_applyingSelection = true;
    QItemSelection sel;
    // Without key paths the model still has one column, so the range ends at column 0.
    const int lastColumn = qMax(0, int(m_columns.size()) - 1);
    for (int r : rows)
        sel.select(index(r, 0), index(r, lastColumn));
    m_selection->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current item without altering the selection just made.
    if (!rows.isEmpty())
        m_selection->setCurrentIndex(index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    m_applyingSelection = false;
    // Stored before the signal, so listeners already read the new rows.
    m_lastSelection = rows;
    if (changed)
        emit selectionIndexesChanged();
}

void ArrayController::selectionModelChanged()
{
    if (m_applyingSelection)
        return;
    QList<int> rows;
    for (const QModelIndex& i : m_selection->selectedRows())
        rows.append(i.row());
    // Views without columns select single cells.
    if (m_columns.isEmpty()) {
        for (const QModelIndex& i : m_selection->selectedIndexes())
            if (!rows.contains(i.row()))
                rows.append(i.row());
    }
    std::sort(rows.begin(), rows.end());
    if (rows == m_lastSelection)
        return;
    if (m_selectionHook && !m_selectionHook(rows)) {
        // Put the old selection back in the view.
        const QList<int> keep = m_lastSelection;
        // Emptied so that applySelection() sees a change when keep has rows and emits
        // selectionIndexesChanged, which lets listeners go back to the old selection too.
        m_lastSelection = {};
        applySelection(keep);
        return;
    }
    m_lastSelection = rows;
    emit selectionIndexesChanged();
}

void ArrayController::insertIntoContent(const QVariant& object, int contentIndex)
{
    // Keeps the content observer from rebuilding in the middle of the edit; the caller updates
    // m_arranged afterwards.
    m_editing = true;
    if (m_owner) {
        if (m_contentObservation && m_contentObservation->isActive())
            m_owner->insertObject(object, contentIndex, m_key);
    } else {
        // The index is clamped: with three objects, 9 inserts at 3.
        m_ownContent.insert(qBound(0, contentIndex, int(m_ownContent.size())), object);
    }
    m_editing = false;
}

void ArrayController::removeFromContent(int contentIndex)
{
    m_editing = true;
    if (m_owner) {
        if (m_contentObservation && m_contentObservation->isActive())
            m_owner->removeObjectAtIndex(contentIndex, m_key);
    } else if (contentIndex >= 0 && contentIndex < m_ownContent.size()) {
        m_ownContent.removeAt(contentIndex);
    }
    m_editing = false;
}

void ArrayController::addObject(const QVariant& object)
{
    insertIntoContent(object, int(readContent().size()));
    // m_arranged is not rebuilt yet, so selectedObjects() still matches the old rows. The rebuild
    // then filters and sorts, so the new object may land anywhere or stay hidden.
    const QVariantList keep = m_selectsInserted ? QVariantList { object } : selectedObjects();
    rebuild(keep, true);
}

void ArrayController::insertObjectAtArrangedIndex(const QVariant& object, int row)
{
    row = qBound(0, row, int(m_arranged.size()));
    // Translates the row into a content position. With content a, b, c and b filtered out, row 1
    // is c at content index 2, so the content becomes a, b, new, c. A row past the last one
    // appends to the content.
    const int contentIndex
        = row < m_arranged.size() ? contentIndexOf(m_arranged.at(row)) : int(readContent().size());
    const QVariantList previouslySelected = selectedObjects();
    insertIntoContent(object, contentIndex < 0 ? int(readContent().size()) : contentIndex);
    // The object goes exactly where it was asked to, without sorting again.
    beginInsertRows({}, row, row);
    m_arranged.insert(row, object);
    endInsertRows();
    observeRows();
    QList<int> rows;
    if (m_selectsInserted) {
        rows.append(row);
    } else {
        for (const QVariant& o : previouslySelected)
            rows.append(arrangedIndexOf(o));
    }
    // Row numbers alone can hide a change: inserting at row 0 while row 0 is selected gives {0}
    // again for another object. Clearing first makes any non-empty selection count as changed.
    m_lastSelection = {};
    applySelection(rows);
    emit arrangedObjectsChanged();
}

void ArrayController::removeObjectAtArrangedIndex(int row)
{
    if (row < 0 || row >= m_arranged.size())
        return;
    const QVariant object = m_arranged.at(row);
    // Taken before the removal, because beginRemoveRows() can make the selection model drop the
    // row and so alter m_lastSelection.
    QVariantList keep = selectedObjects();
    keep.erase(
        std::remove_if(keep.begin(), keep.end(), [&](const QVariant& o) { return sameObject(o, object); }),
        keep.end());
    removeFromContent(contentIndexOf(object));
    beginRemoveRows({}, row, row);
    m_arranged.removeAt(row);
    endRemoveRows();
    observeRows();
    QList<int> rows;
    for (const QVariant& o : keep)
        rows.append(arrangedIndexOf(o));
    std::sort(rows.begin(), rows.end());
    // Selects the neighbour that moved up, or the new last row. Removing row 1 of four selects row
    // 1; removing row 3 selects min(3, 2) = 2.
    if (rows.isEmpty() && m_avoidsEmpty && !m_arranged.isEmpty())
        rows.append(qMin(row, int(m_arranged.size()) - 1));
    m_lastSelection = {};
    applySelection(rows);
    emit arrangedObjectsChanged();
}

void ArrayController::removeSelectedObjects()
{
    // A copy, since each removal rewrites m_lastSelection. Going from the highest row down keeps
    // the remaining numbers valid: removing row 4 does not shift row 2.
    QList<int> rows = m_lastSelection;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        removeObjectAtArrangedIndex(r);
}

int ArrayController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

int ArrayController::columnCount(const QModelIndex& parent) const
{
    // At least one column, so a view without key paths can show the objects themselves.
    return parent.isValid() ? 0 : qMax(1, int(m_columns.size()));
}

QVariant ArrayController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_arranged.size())
        return {};
    const QVariant& object = m_arranged.at(index.row());
    if (role == ObjectRole)
        return object;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (index.column() >= m_columns.size() || m_columns.at(index.column()).isEmpty())
        return object;
    return KeyValue::valueForKeyPath(object, m_columns.at(index.column()));
}

bool ArrayController::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= m_columns.size()
        || index.row() >= m_arranged.size())
        return false;
    const QString keyPath = m_columns.at(index.column());
    if (keyPath.isEmpty())
        return false;
    if (!KeyValue::setValueForKeyPath(m_arranged.at(index.row()), value, keyPath))
        return false;
    // Rows that are not KVObjects have no observer, so the change is announced here as well.
    emit dataChanged(index, index);
    return true;
}

QVariant ArrayController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < m_titles.size())
        return m_titles.at(section);
    // A column without a title falls back to its key path.
    return section < m_columns.size() ? QVariant(m_columns.at(section)) : QVariant();
}

Qt::ItemFlags ArrayController::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Matches setData(), which refuses columns without a key path.
    if (index.column() < m_columns.size() && !m_columns.at(index.column()).isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

void ArrayController::sort(int column, Qt::SortOrder order)
{
    // Qt passes -1 for "no sort column"; the current descriptors then stay.
    if (column < 0 || column >= m_columns.size())
        return;
    setSortDescriptors({ SortDescriptor(m_columns.at(column), order == Qt::AscendingOrder) });
}

} // namespace plat
