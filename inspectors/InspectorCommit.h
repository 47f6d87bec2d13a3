// VRL_InspectorCommit: how an inspector turns the edits of one opening into
// one named undo step when its popover closes. The inspector feeds it one
// entry per property it edits:
//
// - a live value, applied to the object at once with its plain setter while
//   the popover is open: the original is read when the entry is added; at
//   the close a value that differs from it is put back with the plain setter
//   and then set with the undoable one, so the undo manager records the
//   original as the value to return to;
// - a choice, a control that only holds the user's choice until the close:
//   it is compared with the object's value then and set with the undoable
//   setter when they differ;
// - a text field, a choice whose absent value and empty text are the same
//   (opening and closing without typing changes nothing) and whose empty
//   text commits as no value.
//
// commit() runs the changed entries in the order they were added inside one
// undo group (whose undo also gives a kept annotation its appearance back), stamps the modification date when
// asked (without touching the user name when the user name is among the changes) and names the step. Nothing
// changed: nothing is registered, no date, no name. It commits once.
//
// No widgets: the entries read and write through the functions they are given.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace plat {
class PDFAnnotation;
class UndoManager;
} // namespace plat

// Keeps the annotation's stored appearance and bounds as they are now; the
// function returned registers the undo that puts them back once the values
// are back (call it first in the step's undo group, before the edits). An
// annotation that holds no appearance gets none back (a drawing made for an
// edit is dropped). Null for one that holds an appearance it no longer shows.
std::function<void(plat::UndoManager*)> VRL_appearanceRestorer(
    const std::shared_ptr<plat::PDFAnnotation>& annotation);

class VRL_InspectorCommit
{
public:
    // Stamps the date: withoutUserNameUpdate when the user name was committed
    // in the same step.
    using DateStamper = std::function<void(const QDateTime& date, bool withoutUserNameUpdate)>;

    explicit VRL_InspectorCommit(QString actionName);

    QString actionName() const { return m_actionName; }
    // Without a stamper (the default) no date is stamped.
    void setDateStamper(DateStamper stamper) { m_stamper = std::move(stamper); }
    // Called inside the group before the entries when anything changed
    // (for work of the inspector's own that belongs to the step).
    void setPrelude(std::function<void()> prelude) { m_prelude = std::move(prelude); }
    // Whether the setters may stamp author and date as the settings ask (on
    // by default). Off, the step stamps nothing, neither when committed nor
    // when redone.
    void setSettingsStamps(bool on) { m_settingsStamps = on; }
    // Keeps the annotation's stored appearance as it is now (call it before
    // any edit): undoing the step puts it back once the values are back. A
    // changed property has the appearance drawn anew, which the old values
    // alone would not undo.
    void keepAppearanceOf(const std::shared_ptr<plat::PDFAnnotation>& annotation);
    // The clock of the stamp (tests); the current date by default.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    template <class T, class Equal = std::equal_to<T>>
    void addLive(const QString& key, std::function<T()> get, std::function<void(const T&)> plainSet,
        std::function<void(const T&)> undoableSet, Equal equal = {})
    {
        auto original = std::make_shared<T>(get());
        Entry e;
        e.key = key;
        e.changed = [get, original, equal] { return !equal(get(), *original); };
        e.commit = [get, original, plainSet, undoableSet] {
            const T now = get();
            plainSet(*original);
            undoableSet(now);
        };
        e.restore = [original, plainSet] { plainSet(*original); };
        m_entries.push_back(std::move(e));
    }

    template <class T, class Equal = std::equal_to<T>>
    void addChoice(const QString& key, std::function<T()> objectValue, std::function<T()> choice,
        std::function<void(const T&)> undoableSet, Equal equal = {})
    {
        Entry e;
        e.key = key;
        e.changed = [objectValue, choice, equal] { return !equal(objectValue(), choice()); };
        e.commit = [choice, undoableSet] { undoableSet(choice()); };
        m_entries.push_back(std::move(e));
    }

    // Text: an absent value reads as empty; an empty field commits a null string.
    void addText(const QString& key, std::function<QString()> objectValue, std::function<QString()> fieldText,
        std::function<void(const QString&)> undoableSet);
    // Marks the entry that holds the annotation's user name.
    void setUserNameKey(const QString& key) { m_userNameKey = key; }

    // The keys of the entries that differ now, in order.
    QStringList changedKeys() const;
    // Puts every live value back to its original with its plain setter,
    // registering nothing (a close that must leave the object as it was).
    void restoreOriginals();
    // Commits as described above on the manager; answers the committed keys.
    QStringList commit(plat::UndoManager* undoManager);
    bool hasCommitted() const { return m_committed; }

private:
    struct Entry
    {
        QString key;
        std::function<bool()> changed;
        std::function<void()> commit;
        std::function<void()> restore;
    };
    QString m_actionName;
    QString m_userNameKey;
    DateStamper m_stamper;
    std::function<void()> m_prelude;
    std::function<void(plat::UndoManager*)> m_registerAppearance;
    bool m_settingsStamps = true;
    std::function<QDateTime()> m_clock;
    std::vector<Entry> m_entries;
    bool m_committed = false;
};
