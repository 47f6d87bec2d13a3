/*
 * Keeps a text document's undo stack and an undo manager in step by position: a registered call
 * takes back or repeats whatever level is next in the document, then registers its opposite. New
 * levels come in through commandAdded() and the editor's keys through eventFilter(); the manager
 * decides when a call runs.
 */
#include "platform/undo/TextUndoBridge.h"

#include "platform/undo/UndoManager.h"

#include <QKeyEvent>
#include <QTextDocument>

namespace plat {

TextUndoBridge::TextUndoBridge(QTextDocument* document, UndoManager* manager, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_target(document)
    , m_manager(manager)
{
    if (document)
        connect(document, &QTextDocument::undoCommandAdded, this, &TextUndoBridge::commandAdded);
}

TextUndoBridge::~TextUndoBridge()
{
    // The registered calls capture this bridge.
    if (m_manager)
        m_manager->removeAllActionsWithTarget(m_target);
}

void TextUndoBridge::setUndoManager(UndoManager* manager)
{
    // Steps left in the old manager are dropped, not carried over. Setting the same manager again
    // keeps them.
    if (m_manager && m_manager != manager)
        m_manager->removeAllActionsWithTarget(m_target);
    m_manager = manager;
}

void TextUndoBridge::commandAdded()
{
    if (!m_manager || !m_document)
        return;
    registerUndoStep();
    // The name follows the registration, since with no group open it would go to the previous
    // step.
    if (!m_manager->isUndoing() && !m_manager->isRedoing())
        m_manager->setActionName(m_actionName);
}

void TextUndoBridge::registerUndoStep()
{
    m_manager->registerUndo(m_target, [this] {
        if (!m_document || !m_manager)
            return;
        m_document->undo();
        registerRedoStep();
        emit stepTaken();
    });
}

void TextUndoBridge::registerRedoStep()
{
    m_manager->registerUndo(m_target, [this] {
        if (!m_document || !m_manager)
            return;
        m_document->redo();
        registerUndoStep();
        emit stepTaken();
    });
}

void TextUndoBridge::interceptShortcuts(QObject* editor)
{
    if (editor)
        editor->installEventFilter(this);
}

bool TextUndoBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool isUndo = key->matches(QKeySequence::Undo);
        const bool isRedo = key->matches(QKeySequence::Redo);
        if (isUndo || isRedo) {
            // Qt offers the key as a ShortcutOverride first; once accepted, it comes again as the
            // KeyPress that runs the undo below.
            if (event->type() == QEvent::ShortcutOverride) {
                // Keep the key for us instead of a window shortcut.
                event->accept();
                return true;
            }
            if (m_manager) {
                if (isUndo)
                    m_manager->undo();
                else
                    m_manager->redo();
            }
            // The key is consumed even without a manager, so the editor does not run the
            // document's own undo.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
