#include "canvas/DragUndo.h"

#include "platform/undo/UndoManager.h"

#include <algorithm>

bool VRL_DragUndo::changed() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.changed(); });
}

void VRL_DragUndo::restore()
{
    // Last tracked first, so that values depending on earlier ones come back in order.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        it->restore();
    m_entries.clear();
}

bool VRL_DragUndo::commit(plat::UndoManager* undoManager, const QString& actionName)
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
    std::vector<Entry*> changedEntries;
    for (auto& e : entries) {
        if (e.changed())
            changedEntries.push_back(&e);
    }
    if (changedEntries.empty())
        return false;
    if (!undoManager || !undoManager->isUndoRegistrationEnabled())
        return true;
    // All final values are read before any start value comes back, since
    // values of one object may depend on each other (a line's ends and bounds).
    for (auto* e : changedEntries)
        e->keepFinal();
    for (auto it = changedEntries.rbegin(); it != changedEntries.rend(); ++it)
        (*it)->restore();
    undoManager->beginUndoGrouping();
    for (auto* e : changedEntries)
        e->applyFinal();
    undoManager->setActionName(actionName);
    undoManager->endUndoGrouping();
    return true;
}
