#include "platform/undo/ChangeCounter.h"

#include "platform/undo/UndoManager.h"

namespace plat {

ChangeCounter::ChangeCounter(UndoManager* manager, QObject* parent)
    : QObject(parent)
{
    setUndoManager(manager);
}

void ChangeCounter::setUndoManager(UndoManager* manager)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_manager = manager;
    if (!manager)
        return;
    m_connections << connect(
        manager, &UndoManager::didRecordChange, this, [this] { updateChangeCount(Change::Done); });
    m_connections << connect(
        manager, &UndoManager::didUndo, this, [this] { updateChangeCount(Change::Undone); });
    m_connections << connect(
        manager, &UndoManager::didRedo, this, [this] { updateChangeCount(Change::Redone); });
}

void ChangeCounter::updateChangeCount(Change change)
{
    const bool before = isDocumentEdited();
    switch (change) {
    case Change::Done:
        // A new change after undoing past the clean state: the clean state is
        // gone from the redo history, so no count can lead back to it.
        if (m_count < 0)
            m_unreachable = true;
        ++m_count;
        break;
    case Change::Undone:
        --m_count;
        break;
    case Change::Redone:
        ++m_count;
        break;
    case Change::Cleared:
        m_count = 0;
        m_unreachable = false;
        break;
    }
    if (before != isDocumentEdited())
        emit editedChanged(isDocumentEdited());
}

} // namespace plat
