// VRL_UndolessTextfield: a text field whose typing stays out of every undo
// history: while an editing session is open its own undo is off, and when the
// session ends the field's previous setting is back.
#pragma once

#include "platform/ui/UndolessLineEdit.h"

class VRL_UndolessTextfield : public plat::UndolessLineEdit
{
    Q_OBJECT
public:
    explicit VRL_UndolessTextfield(QWidget* parent = nullptr);

    // True while this field has switched undo off for the editing in progress.
    bool undoDisabled() const { return m_undoDisabled; }
    void setUndoDisabled(bool disabled) { m_undoDisabled = disabled; }
    // The undo setting from before that editing, restored when it ends.
    bool saveAllowsUndo() const { return m_saveAllowsUndo; }
    void setSaveAllowsUndo(bool allows) { m_saveAllowsUndo = allows; }

    // Begin and end of an editing session of `editor` (this field's editing
    // when `editor` is this field; others are ignored).
    void textViewDidBeginEditing(QWidget* editor);
    void textViewDidEndEditing(QWidget* editor);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_undoDisabled = false;
    bool m_saveAllowsUndo = false;
};
