#include "platform/ui/UndolessLineEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace plat {

UndolessLineEdit::UndolessLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Every edit drops the history QLineEdit keeps, so there is never
    // anything for its own undo to revert.
    // (Edits that do not come from keys, such as a paste from the context
    // menu, are handled once the edit has finished.)
    connect(this, &QLineEdit::textEdited, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { dropHistory(); }, Qt::QueuedConnection);
    });
}

UndolessLineEdit::~UndolessLineEdit() = default;

void UndolessLineEdit::dropHistory()
{
    if (!isUndoAvailable() && !isRedoAvailable())
        return;
    const int pos = cursorPosition();
    const bool hadSelection = hasSelectedText();
    const int selStart = selectionStart();
    const int selLength = selectedText().size();
    const bool modified = isModified();
    const QSignalBlocker block(this);
    setText(text()); // setText clears the undo and redo history
    setModified(modified);
    if (hadSelection)
        setSelection(selStart, selLength);
    else
        setCursorPosition(pos);
}

bool UndolessLineEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Undo || key == QKeySequence::Redo) {
            // Let the window's Undo/Redo shortcuts have these keys.
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void UndolessLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
    dropHistory();
}

void UndolessLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo"))
            a->setVisible(false);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace plat
