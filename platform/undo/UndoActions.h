// Undo and Redo QActions (Ctrl+Z, Ctrl+Shift+Z) that follow an undo manager:
// enabled when there is something to undo or redo, titled "Undo <name>" /
// "Redo <name>" (or "Undo" / "Redo" without a name). The manager can be
// switched (e.g. to the focused editor's private one) or cleared.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;

namespace plat {

class UndoManager;

class UndoActions : public QObject
{
    Q_OBJECT
public:
    explicit UndoActions(UndoManager* manager = nullptr, QObject* parent = nullptr);

    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }

    void setUndoManager(UndoManager* manager);
    UndoManager* undoManager() const { return m_manager; }

    // Localised titles; "%1" stands for the action name.
    void setTitles(
        const QString& undo, const QString& undoWithName, const QString& redo, const QString& redoWithName);

    // Brings titles and enabled states up to date (done on every change).
    void update();

private:
    QPointer<UndoManager> m_manager;
    QMetaObject::Connection m_connection;
    QAction* m_undo;
    QAction* m_redo;
    QString m_undoTitle = QStringLiteral("Undo");
    QString m_undoNamed = QStringLiteral("Undo %1");
    QString m_redoTitle = QStringLiteral("Redo");
    QString m_redoNamed = QStringLiteral("Redo %1");
};

} // namespace plat
