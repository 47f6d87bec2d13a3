#include "shapes/editors/EditedTextCommands.h"

#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "shapes/editors/TextBoxEditor.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTextCursor>

#include <utility>
#include <vector>

namespace VRL_EditedTextCommands {

namespace {

struct Command
{
    Run run;
    Validate validate;
};

QHash<QString, Command>& commands()
{
    static QHash<QString, Command> table;
    return table;
}

QList<QPointer<VRL_TextBoxEditor>>& editors()
{
    static QList<QPointer<VRL_TextBoxEditor>> list;
    return list;
}

std::vector<std::function<void(VRL_TextBoxEditor&)>>& selectionObservers()
{
    static std::vector<std::function<void(VRL_TextBoxEditor&)>> list;
    return list;
}

// The editor answers the command by looking it up when it runs, so that a
// command registered again takes effect in editors made before.
void registerOn(VRL_TextBoxEditor* editor, const QString& name)
{
    const QPointer<VRL_TextBoxEditor> guard(editor);
    plat::ResponderChain::registerHandler(
        editor, name,
        [guard, name](QObject* sender) {
            const auto it = commands().constFind(name);
            if (!guard || it == commands().constEnd())
                return;
            // Nothing runs on an editor that edits nothing (a shortcut that
            // reached a hidden one).
            if (!isEditing(*guard))
                return;
            const Run run = it->run; // the command may register others
            run(*guard, sender);
        },
        [guard, name](plat::UserInterfaceItem& item) {
            const auto it = commands().constFind(name);
            if (!guard || it == commands().constEnd() || !isEditing(*guard))
                return false;
            return it->validate ? it->validate(*guard, item) : true;
        });
}

} // namespace

void add(const QString& command, Run run, Validate validate)
{
    if (command.isEmpty() || !run)
        return;
    const bool known = commands().contains(command);
    commands().insert(command, Command { std::move(run), std::move(validate) });
    if (known)
        return;
    editors().removeIf([](const QPointer<VRL_TextBoxEditor>& e) { return e.isNull(); });
    for (const QPointer<VRL_TextBoxEditor>& editor : std::as_const(editors()))
        registerOn(editor, command);
}

bool has(const QString& command)
{
    return commands().contains(command);
}

void attach(VRL_TextBoxEditor& editor)
{
    editors().removeIf([](const QPointer<VRL_TextBoxEditor>& e) { return e.isNull(); });
    if (editors().contains(&editor))
        return;
    editors().append(&editor);
    for (auto it = commands().cbegin(); it != commands().cend(); ++it)
        registerOn(&editor, it.key());
    QObject::connect(&editor, &QTextEdit::cursorPositionChanged, &editor, [e = &editor] {
        if (!isEditing(*e))
            return;
        const auto observers = selectionObservers(); // an observer may add others
        for (const auto& observer : observers)
            observer(*e);
    });
}

void addSelectionObserver(std::function<void(VRL_TextBoxEditor& editor)> observer)
{
    if (observer)
        selectionObservers().push_back(std::move(observer));
}

bool isEditing(const VRL_TextBoxEditor& editor)
{
    return editor.owner() != nullptr;
}

bool isRichText(const VRL_TextBoxEditor& editor)
{
    return editor.acceptRichText();
}

bool passOn(VRL_TextBoxEditor& editor, const QString& command, QObject* sender)
{
    QWidget* next = editor.parentWidget();
    return next && plat::ResponderChain::send(command, sender, next);
}

bool validatePassedOn(VRL_TextBoxEditor& editor, plat::UserInterfaceItem& item)
{
    QWidget* next = editor.parentWidget();
    return next && plat::ResponderChain::validate(item, next);
}

void installEditingCommands()
{
    // One history for the menu items and the keys: the editor's typing steps
    // are the document's (the typing bridge), and so are its Undo and Redo.
    for (const char* name : { "undo", "redo" }) {
        const QString command = QLatin1String(name);
        add(
            command, [command](VRL_TextBoxEditor& e, QObject* sender) { passOn(e, command, sender); },
            validatePassedOn);
    }
    // Delete acts on the selected text, never on the box under the editor.
    add(
        QStringLiteral("delete"),
        [](VRL_TextBoxEditor& e, QObject*) {
            QTextCursor c = e.textCursor();
            if (!c.hasSelection())
                return;
            c.removeSelectedText();
            e.setTextCursor(c);
        },
        [](VRL_TextBoxEditor& e, plat::UserInterfaceItem&) { return e.textCursor().hasSelection(); });
    add(
        QStringLiteral("deselectAll"),
        [](VRL_TextBoxEditor& e, QObject*) {
            QTextCursor c = e.textCursor();
            c.clearSelection();
            e.setTextCursor(c);
        },
        [](VRL_TextBoxEditor& e, plat::UserInterfaceItem&) { return e.textCursor().hasSelection(); });
    // Objects are not duplicated from inside their text.
    add(
        QStringLiteral("duplicate"), [](VRL_TextBoxEditor&, QObject*) {},
        [](VRL_TextBoxEditor&, plat::UserInterfaceItem&) { return false; });
    // Edit > Cancel does what Escape does.
    add(QStringLiteral("cancelOperation"), [](VRL_TextBoxEditor& e, QObject*) { e.escape(); });
}

} // namespace VRL_EditedTextCommands
