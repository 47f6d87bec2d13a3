// A document's change count, driven by its undo manager: a new step counts
// +1, undo -1, redo +1; markClean() (after open, save or revert) sets 0. The
// document is edited while the count is not 0. Undoing past the clean state
// and then making a new change leaves the document edited until the next
// markClean(): no undo or redo can bring the saved state back.
#pragma once

#include <QObject>
#include <QPointer>

namespace plat {

class UndoManager;

class ChangeCounter : public QObject
{
    Q_OBJECT
public:
    enum class Change { Done, Undone, Redone, Cleared };

    explicit ChangeCounter(UndoManager* manager = nullptr, QObject* parent = nullptr);

    void setUndoManager(UndoManager* manager);
    UndoManager* undoManager() const { return m_manager; }

    // For changes made outside the undo manager.
    void updateChangeCount(Change change);
    void markClean() { updateChangeCount(Change::Cleared); }

    int changeCount() const { return m_count; }
    bool isDocumentEdited() const { return m_unreachable || m_count != 0; }

signals:
    void editedChanged(bool edited);

private:
    QPointer<UndoManager> m_manager;
    QList<QMetaObject::Connection> m_connections;
    int m_count = 0;
    bool m_unreachable = false;
};

} // namespace plat
