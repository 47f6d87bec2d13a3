// Routes a QTextDocument's undo through an UndoManager. The document keeps its
// own undo stack as storage; every new undo level it records registers, in the
// manager, a call of document->undo() (whose inverse registers
// document->redo()), with the document as target and the step named "Typing"
// unless the manager is undoing or redoing. removeAllActionsWithTarget(document)
// drops those steps.
//
// The editor must not run the document's undo itself: interceptShortcuts(editor)
// installs an event filter that sends the editor's Undo/Redo key presses to
// the manager instead.
//
// Whoever lays the text out hears of each step undone or redone (stepTaken).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QTextDocument>

namespace plat {

class UndoManager;

class TextUndoBridge : public QObject
{
    Q_OBJECT
public:
    TextUndoBridge(QTextDocument* document, UndoManager* manager, QObject* parent = nullptr);
    ~TextUndoBridge() override;

    void setUndoManager(UndoManager* manager);
    UndoManager* undoManager() const { return m_manager; }
    QTextDocument* document() const { return m_document; }

    // The action name of typing steps ("Typing"; localise through the setter).
    void setActionName(const QString& name) { m_actionName = name; }

    void interceptShortcuts(QObject* editor);
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The manager undid or redid one of the document's steps (whatever its
    // name: typing, or a style set on a selection).
    void stepTaken();

private:
    void commandAdded();
    void registerUndoStep();
    void registerRedoStep();

    QPointer<QTextDocument> m_document;
    const void* m_target; // the document's identity, kept after it is gone
    QPointer<UndoManager> m_manager;
    QString m_actionName = QStringLiteral("Typing");
};

} // namespace plat
