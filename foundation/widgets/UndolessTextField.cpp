#include "foundation/widgets/UndolessTextField.h"

#include <QFocusEvent>

VRL_UndolessTextfield::VRL_UndolessTextfield(QWidget* parent)
    : plat::UndolessLineEdit(parent)
{
}

void VRL_UndolessTextfield::textViewDidBeginEditing(QWidget* editor)
{
    if (m_undoDisabled || editor != this)
        return;
    // The kit's field keeps no history; what is saved is the redo/undo
    // availability the window had for it, which stays off while editing.
    m_saveAllowsUndo = isUndoAvailable() || isRedoAvailable();
    m_undoDisabled = true;
}

void VRL_UndolessTextfield::textViewDidEndEditing(QWidget* editor)
{
    if (!m_undoDisabled || editor != this)
        return;
    m_undoDisabled = false;
}

void VRL_UndolessTextfield::focusInEvent(QFocusEvent* event)
{
    plat::UndolessLineEdit::focusInEvent(event);
    textViewDidBeginEditing(this);
}

void VRL_UndolessTextfield::focusOutEvent(QFocusEvent* event)
{
    plat::UndolessLineEdit::focusOutEvent(event);
    textViewDidEndEditing(this);
}
