/*
 * Binds two actions to whichever undo manager is current. Triggering an action calls the manager,
 * and the manager's changed() signal leads back to update(), which reads names and availability
 * afresh instead of tracking them.
 */
#include "platform/undo/UndoActions.h"

#include "platform/undo/UndoManager.h"

#include <QAction>
#include <QKeySequence>

namespace plat {

UndoActions::UndoActions(UndoManager* manager, QObject* parent)
    : QObject(parent)
    , m_undo(new QAction(this))
    , m_redo(new QAction(this))
{
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo->setShortcut(QKeySequence::Redo);
    // The manager is looked up when the action fires, so switching managers needs no new
    // connection here.
    connect(m_undo, &QAction::triggered, this, [this] {
        if (m_manager)
            m_manager->undo();
    });
    connect(m_redo, &QAction::triggered, this, [this] {
        if (m_manager)
            m_manager->redo();
    });
    setUndoManager(manager);
}

void UndoActions::setUndoManager(UndoManager* manager)
{
    // Without this, the previous manager would go on triggering update().
    disconnect(m_connection);
    m_manager = manager;
    if (manager)
        m_connection = connect(manager, &UndoManager::changed, this, &UndoActions::update);
    update();
}

void UndoActions::setTitles(
    const QString& undo, const QString& undoWithName, const QString& redo, const QString& redoWithName)
{
    m_undoTitle = undo;
    m_undoNamed = undoWithName;
    m_redoTitle = redo;
    m_redoNamed = redoWithName;
    update();
}

void UndoActions::update()
{
    const UndoManager* m = m_manager.data();
    const QString undoName = m ? m->undoActionName() : QString();
    const QString redoName = m ? m->redoActionName() : QString();
    // With the name "Typing", "Undo %1" becomes "Undo Typing"; an empty name selects the plain
    // title.
    m_undo->setText(undoName.isEmpty() ? m_undoTitle : m_undoNamed.arg(undoName));
    m_redo->setText(redoName.isEmpty() ? m_redoTitle : m_redoNamed.arg(redoName));
    m_undo->setEnabled(m && m->canUndo());
    m_redo->setEnabled(m && m->canRedo());
}

} // namespace plat
