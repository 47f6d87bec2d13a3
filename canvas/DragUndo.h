// One mouse drag as one undo step.
//
// A drag changes the model live with the plain setters, so that moving the
// mouse registers nothing. Track every value the drag may change when it
// starts; the helper remembers the starting values. On mouse-up, commit()
// puts each changed value back to its start with the plain setter and sets
// the final value again with the undoable setter, inside one undo group that
// it names. A drag that changed nothing registers nothing; restore() takes a
// cancelled drag back without registering either.
//
//   VRL_DragUndo drag;
//   drag.track<QRectF>([s] { return s->bounds(); },
//       [s](const QRectF& r) { s->setBounds(r); },
//       [s](const QRectF& r) { s->undoableSetBounds(r); });
//   ... s->setBounds(live) while dragging ...
//   drag.commit(undoManager, tr("Resize"));
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace plat {
class UndoManager;
} // namespace plat

class VRL_DragUndo
{
public:
    template <class T>
    void track(std::function<T()> get, std::function<void(const T&)> setPlain,
        std::function<void(const T&)> setUndoable)
    {
        auto start = std::make_shared<T>(get());
        auto final = std::make_shared<T>(*start);
        Entry entry;
        entry.changed = [get, start] { return !(get() == *start); };
        entry.keepFinal = [get, final] { *final = get(); };
        entry.restore = [setPlain, start] { setPlain(*start); };
        entry.applyFinal = [setUndoable, final] { setUndoable(*final); };
        m_entries.push_back(std::move(entry));
    }

    bool isEmpty() const { return m_entries.empty(); }
    int count() const { return int(m_entries.size()); }
    // Whether any tracked value differs from where it started.
    bool changed() const;
    // Puts every tracked value back to its start with the plain setters and
    // forgets them; registers nothing.
    void restore();
    // Turns the drag into one undo step named actionName on undoManager (the
    // values' undoable setters register on it) and forgets the tracked
    // values. Returns whether any value changed. Without an undo manager the
    // final values stay, unrecorded.
    bool commit(plat::UndoManager* undoManager, const QString& actionName);
    // Forgets the tracked values, leaving them as they are.
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        std::function<bool()> changed;
        std::function<void()> keepFinal;
        std::function<void()> restore;
        std::function<void()> applyFinal;
    };
    std::vector<Entry> m_entries;
};
