#include "inspectors/InspectorCommit.h"

#include "platform/undo/UndoManager.h"

VRL_InspectorCommit::VRL_InspectorCommit(QString actionName)
    : m_actionName(std::move(actionName))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

void VRL_InspectorCommit::addText(const QString& key, std::function<QString()> objectValue,
    std::function<QString()> fieldText, std::function<void(const QString&)> undoableSet)
{
    Entry e;
    e.key = key;
    // Null and empty compare equal as QStrings.
    e.changed = [objectValue, fieldText] { return objectValue() != fieldText(); };
    e.commit = [fieldText, undoableSet] {
        const QString text = fieldText();
        undoableSet(text.isEmpty() ? QString() : text);
    };
    m_entries.push_back(std::move(e));
}

QStringList VRL_InspectorCommit::changedKeys() const
{
    QStringList keys;
    for (const Entry& e : m_entries)
        if (e.changed())
            keys << e.key;
    return keys;
}

void VRL_InspectorCommit::restoreOriginals()
{
    for (const Entry& e : m_entries)
        if (e.restore && e.changed())
            e.restore();
}

QStringList VRL_InspectorCommit::commit(plat::UndoManager* undoManager)
{
    if (m_committed)
        return {};
    m_committed = true;
    // Decide every entry before committing any: a commit may change what
    // another entry reads.
    std::vector<const Entry*> changed;
    QStringList keys;
    for (const Entry& e : m_entries)
        if (e.changed()) {
            changed.push_back(&e);
            keys << e.key;
        }
    if (changed.empty())
        return {};
    if (undoManager)
        undoManager->beginUndoGrouping();
    if (m_prelude)
        m_prelude();
    for (const Entry* e : changed)
        e->commit();
    if (m_stamper)
        m_stamper(m_clock(), !m_userNameKey.isEmpty() && keys.contains(m_userNameKey));
    if (undoManager) {
        undoManager->setActionName(m_actionName);
        undoManager->endUndoGrouping();
    }
    return keys;
}
