// Undo history that records inverses.
//
// A setter registers a call that restores the old value:
//
//   void Shape::setRotation(double r) {
//       if (auto* um = undoManager())
//           um->registerSetter(this, &Shape::setRotation, m_rotation);   // or registerUndo(this, lambda)
//       m_rotation = r;
//       if (um && !um->isUndoing() && !um->isRedoing())
//           um->setActionName(tr("Rotate"));
//   }
//
// undo() runs the calls of the last group in reverse while isUndoing() is true;
// what they register in turn becomes the redo group (and redo() the other way
// round). A normal registration clears the redo history.
//
// Grouping: with groupsByEvent() (the default) the first registration when no
// group is open opens an automatic group that closes once the current event
// has been handled. beginUndoGrouping()/endUndoGrouping() nest; a manual group
// opened with nothing open may stay open across events; if a manual group is
// still open at the end of the event, the automatic group closes right after
// it. Without groupsByEvent, a registration outside any group is a group of
// its own.
//
// Registered calls hold raw targets: an object that dies before the manager
// calls removeAllActionsWithTarget(this) first. Use the manager on its own
// thread only (normally the main thread).
//
// Besides the Qt signals, the manager posts the standard undo notifications
// (platform/notify/Names.h) to the default NotificationCenter, sender = manager.
#pragma once

#include "platform/undo/UndoGroup.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <utility>

namespace plat {

class UndoManager : public QObject
{
    Q_OBJECT
public:
    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // ---- registration
    void registerUndo(const void* target, std::function<void()> call);
    // Registers "call setter(oldValue) on target".
    template <class T, class Setter, class V> void registerSetter(T* target, Setter setter, V oldValue)
    {
        registerUndo(target, [target, setter, v = std::move(oldValue)] { (target->*setter)(v); });
    }

    void disableUndoRegistration(); // counted: each call needs an enable
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // ---- grouping
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }
    void beginUndoGrouping();
    void endUndoGrouping();
    void beginGrouping() { beginUndoGrouping(); }
    void endGrouping() { endUndoGrouping(); }
    int groupingLevel() const { return m_level; }
    // Whether the open group holds a registered change (a change made since
    // it opened, not yet a step of the history).
    bool hasOpenChanges() const { return m_level > 0 && !m_open.isEmpty(); }

    // ---- undo and redo
    // undo() first closes the automatic group of the current event; while a
    // manual group is open it does nothing (and logs).
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }

    // Names the outermost open group, or else the latest group of the history.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // 0 (the default) keeps every step; otherwise the oldest steps are dropped.
    int levelsOfUndo() const { return m_levels; }
    void setLevelsOfUndo(int levels);

    // ---- clearing
    // Clears both histories (and the open group's calls) and re-enables registration.
    void removeAllActions();
    // Drops every call registered for target; steps left empty disappear.
    void removeAllActionsWithTarget(const void* target);
    void removeAll() { removeAllActions(); }
    void removeAll(const void* target) { removeAllActionsWithTarget(target); }

    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }

signals:
    // Undo or Redo was asked for, before the step to take back or make again
    // is chosen: the moment to record work still held back (typing gathered
    // into one change) as a step of its own.
    void undoOrRedoRequested();
    void willUndo();
    void didUndo();
    void willRedo();
    void didRedo();
    void didOpenGroup();
    void didCloseGroup();
    void checkpoint();
    // A new step reached the undo history through a normal change (not undo/redo).
    void didRecordChange();
    // canUndo/canRedo or the action names may have changed.
    void changed();

private:
    enum class Mode { Normal, Undoing, Redoing };
    bool checkThread(const char* what) const;
    void openTopGroup(bool automatic);
    void closeTopGroup();
    void eventEnded();
    void runGroup(bool undoing);
    void pushUndo(UndoGroup&& group);
    void post(QLatin1String name);

    std::deque<UndoGroup> m_undo;
    std::deque<UndoGroup> m_redo;
    UndoGroup m_open;
    int m_level = 0;
    bool m_autoOpen = false; // the outermost open group was opened by a registration
    bool m_closePosted = false; // the end-of-event call is queued
    bool m_closeAfterManual = false; // the event ended while a manual group was open
    bool m_groupsByEvent = true;
    int m_disabled = 0;
    int m_levels = 0;
    Mode m_mode = Mode::Normal;
};

} // namespace plat
