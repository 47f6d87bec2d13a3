// The commands of the menu bar that reach the text being edited on the
// canvas. While a text box or a free-text annotation is edited in place, its
// editor is its window's focus widget, so the responder chain of every menu
// item and shortcut starts at the editor: the commands registered here are
// answered (run and validated) by the editor before the canvas, the window or
// the document see them, as in any text editor.
//
// A command is registered once, by name, with what it does to the editor and
// when it is available; every editor answers every command registered, made
// before the registration or after it. A command whose validator answers no
// is disabled while text is edited: it never falls through to the objects
// under the editor (Delete never deletes the box being edited).
//
// The libraries that bring text commands register them at start-up from an
// install function of their own, called by VRL_TextBoxEditor::install().
// Main thread only.
#pragma once

#include <QString>

#include <functional>

class QObject;
class VRL_TextBoxEditor;

namespace plat {
class UserInterfaceItem;
} // namespace plat

namespace VRL_EditedTextCommands {

using Run = std::function<void(VRL_TextBoxEditor& editor, QObject* sender)>;
// May set the item's state and title; answers whether the command can run.
using Validate = std::function<bool(VRL_TextBoxEditor& editor, plat::UserInterfaceItem& item)>;

// Registers the command for every editor (replacing one of that name). Without
// a validator the command is available whenever the editor edits a text.
void add(const QString& command, Run run, Validate validate = {});
bool has(const QString& command);
// Makes the editor answer every command registered, now and later (editors
// call it as they are made).
void attach(VRL_TextBoxEditor& editor);

// Called with the editor whenever its insertion point or selection moves
// (a panel that shows what is selected follows it).
void addSelectionObserver(std::function<void(VRL_TextBoxEditor& editor)> observer);

// Whether the editor is editing a text now (it has an owner).
bool isEditing(const VRL_TextBoxEditor& editor);
// Whether the edited text carries styles (a text box); the free-text
// annotation's editor takes plain text, one font and colour for the whole.
bool isRichText(const VRL_TextBoxEditor& editor);

// Hands the command on to the responder after the editor (the canvas, its
// window, the document), for commands the editor answers by sending them to
// the document's own handler (Undo and Redo: one history for keys and menus).
bool passOn(VRL_TextBoxEditor& editor, const QString& command, QObject* sender);
bool validatePassedOn(VRL_TextBoxEditor& editor, plat::UserInterfaceItem& item);

// The basic editing commands: Undo and Redo on the document's history, Delete
// on the selected text, Deselect All on the selection, Cancel ending the
// editing as Escape does; Duplicate is not available.
void installEditingCommands();

} // namespace VRL_EditedTextCommands
