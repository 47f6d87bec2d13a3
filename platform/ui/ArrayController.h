// An array controller: the objects of a to-many key of a model object (or a
// list it owns), arranged by sort descriptors and a filter, with a selection,
// shown to item views as a table model with one column per key path.
//
// Objects are variants holding a KVObject*, a QObject* or a map; rows are
// indexes into the arranged objects. A header click sorts by that column's
// key path. Inserting through the controller changes the content (the
// model's to-many key) and selects what was inserted.
#pragma once

#include "platform/kv/SortDescriptor.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QItemSelectionModel;

namespace plat {

class KVObject;
class Observation;

class ArrayController : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ArrayController(QObject* parent = nullptr);
    ~ArrayController() override;

    // Content: the to-many key of owner (observed), or a list of its own.
    void setContent(KVObject* owner, const QString& toManyKey);
    void setContent(const QVariantList& objects);
    QVariantList content() const;

    // Columns shown to views: a key path per column, with header titles.
    void setColumns(const QStringList& keyPaths, const QStringList& titles = {});
    QStringList columnKeyPaths() const { return m_columns; }

    QVariantList arrangedObjects() const { return m_arranged; }
    QVariant arrangedObject(int row) const;
    int arrangedCount() const { return int(m_arranged.size()); }
    // Row of object among the arranged objects, or -1.
    int arrangedIndexOf(const QVariant& object) const;

    void setSortDescriptors(const QList<SortDescriptor>& descriptors);
    QList<SortDescriptor> sortDescriptors() const { return m_sort; }
    // Only objects the predicate accepts are arranged (null: all).
    void setFilterPredicate(std::function<bool(const QVariant&)> predicate);
    // Arranges the content again (sorting and filtering); keeps the selection.
    void rearrangeObjects();

    // Selection (arranged rows, ascending).
    QItemSelectionModel* selectionModel() const { return m_selection; }
    QList<int> selectionIndexes() const;
    int selectionIndex() const;
    // False when the veto hook refused the change.
    bool setSelectionIndexes(const QList<int>& rows);
    QVariantList selectedObjects() const;
    bool setSelectedObjects(const QVariantList& objects);
    // Asked before the selection changes; false keeps the old selection.
    void setSelectionShouldChange(std::function<bool(const QList<int>& proposed)> hook);
    void setSelectsInsertedObjects(bool selects) { m_selectsInserted = selects; }
    void setAvoidsEmptySelection(bool avoids) { m_avoidsEmpty = avoids; }

    // Editing the content.
    void addObject(const QVariant& object);
    void insertObjectAtArrangedIndex(const QVariant& object, int row);
    void removeObjectAtArrangedIndex(int row);
    void removeSelectedObjects();

    // Table model.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The arranged object in a view's item data.
    static constexpr int ObjectRole = Qt::UserRole + 1;

signals:
    void arrangedObjectsChanged();
    void selectionIndexesChanged();

private:
    void contentChanged();
    void rebuild(const QVariantList& keepSelected, bool forceReset);
    void observeRows();
    QVariantList readContent() const;
    void insertIntoContent(const QVariant& object, int contentIndex);
    void removeFromContent(int contentIndex);
    int contentIndexOf(const QVariant& object) const;
    void applySelection(const QList<int>& rows);
    void selectionModelChanged();

    KVObject* m_owner = nullptr;
    QString m_key;
    std::unique_ptr<Observation> m_contentObservation;
    std::vector<Observation> m_rowObservations;
    QVariantList m_ownContent;
    QVariantList m_arranged;
    QStringList m_columns;
    QStringList m_titles;
    QList<SortDescriptor> m_sort;
    std::function<bool(const QVariant&)> m_filter;
    std::function<bool(const QList<int>&)> m_selectionHook;
    QItemSelectionModel* m_selection = nullptr;
    QList<int> m_lastSelection;
    bool m_selectsInserted = true;
    bool m_avoidsEmpty = false;
    bool m_applyingSelection = false;
    bool m_editing = false;
};

} // namespace plat
