/*
 * Shows dialogs as modal sheets, one at a time per window in the order they were begun, and
 * reports how each ended to its callback. begin() wraps the dialog in a session and queues it
 * under its window; the session at the front of a queue is the one on screen. A finished or
 * destroyed dialog, a hidden or destroyed window and an explicit end() all lead to finish(), which
 * detaches the session, runs the callback and shows the next in line. The registry is one unlocked
 * object for the process, so all calls belong on the GUI thread.
 */
#include "platform/ui/Sheet.h"

#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

namespace plat {

namespace {

struct Session
{
    QPointer<QDialog> dialog;
    QPointer<QWidget> window;
    std::function<void(int)> onEnd;
    Sheet::Ownership ownership = Sheet::Ownership::DeleteOnEnd;
    bool shown = false;
    bool ended = false;
    QList<QMetaObject::Connection> connections;
};

using SessionPtr = std::shared_ptr<Session>;

class SheetRegistry;
SheetRegistry& registry();

// Watches one window: ends its sheets when it closes or is destroyed.
class WindowWatcher : public QObject
{
public:
    explicit WindowWatcher(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

class SheetRegistry
{
public:
    // Sessions per window key (null key: application-modal sheets).
    QHash<const QWidget*, std::deque<SessionPtr>> queues;
    QHash<const QDialog*, SessionPtr> byDialog;

    void enqueue(const SessionPtr& s)
    {
        const QWidget* key = s->window.data();
        auto& q = queues[key];
        q.push_back(s);
        byDialog.insert(s->dialog.data(), s);
        // A queue of one means nothing is ahead, so the sheet shows at once. A second sheet makes
        // the size 2 and waits until finish() removes the first.
        if (q.size() == 1)
            show(s);
    }

    void show(const SessionPtr& s)
    {
        // The dialog may have been deleted while it waited; the QPointer is then null and the
        // session ends as aborted.
        QDialog* dialog = s->dialog;
        if (!dialog) {
            finish(s, Sheet::Aborted);
            return;
        }
        s->shown = true;
        if (s->window) {
            dialog->setWindowModality(Qt::WindowModal);
        } else {
            dialog->setWindowModality(Qt::ApplicationModal);
        }
        dialog->show();
        dialog->activateWindow();
    }

    void finish(const SessionPtr& s, int code)
    {
        if (s->ended)
            return;
        // Set before any outside code runs: hiding the dialog or running the callback can lead
        // back here, and the check above then stops a second report.
        s->ended = true;
        for (const auto& c : s->connections)
            QObject::disconnect(c);
        s->connections.clear();

        QDialog* dialog = s->dialog;
        if (dialog) {
            byDialog.remove(dialog);
            if (dialog->isVisible()) {
                // Hide without emitting finished() again: the session is over.
                dialog->hide();
            }
        } else {
            // With the dialog gone its address can't be read from the session, so the entry is
            // found by value.
            byDialog.removeIf([&](const auto& entry) { return entry.value() == s; });
        }
        const QWidget* key = s->window.data();
        auto it = queues.find(key);
        if (it == queues.end()) {
            // The window is gone; find the queue that still holds the session.
            for (auto q = queues.begin(); q != queues.end(); ++q) {
                if (std::find(q->begin(), q->end(), s) != q->end()) {
                    it = q;
                    break;
                }
            }
        }
        // Only the end of the front sheet moves the queue on. With A shown and B waiting, ending B
        // just removes it and A stays up.
        bool wasFront = false;
        if (it != queues.end()) {
            auto& q = *it;
            wasFront = !q.empty() && q.front() == s;
            q.erase(std::remove(q.begin(), q.end(), s), q.end());
        }

        // Moved out of the session first, so the callback and what it captured are released when
        // this call returns.
        auto onEnd = std::move(s->onEnd);
        s->onEnd = nullptr;
        if (onEnd)
            onEnd(code);

        // Deferred because this often runs inside the dialog's own finished() signal, where
        // deleting it at once would destroy the sender.
        if (dialog && s->ownership == Sheet::Ownership::DeleteOnEnd)
            dialog->deleteLater();

        // The next queued sheet of that window gets its turn.
        if (wasFront && it != queues.end()) {
            // The completion may have changed the queues: look the key up again.
            auto again = queues.find(key);
            // The callback may have begun a new sheet on the emptied queue, which enqueue() has
            // already shown; the shown flag keeps it from being shown twice.
            if (again != queues.end()) {
                if (again->empty())
                    queues.erase(again);
                else if (!again->front()->shown)
                    show(again->front());
            }
        }
    }

    void abortWindow(const QWidget* window)
    {
        auto it = queues.find(window);
        if (it == queues.end())
            return;
        // Copy: finishing edits the queue.
        std::deque<SessionPtr> sessions = *it;
        for (auto s = sessions.rbegin(); s != sessions.rend(); ++s) {
            (*s)->shown = true; // keep the later ones from being shown meanwhile
        }
        for (const auto& s : sessions)
            finish(s, Sheet::Aborted);
        queues.remove(window);
    }
};

SheetRegistry& registry()
{
    static SheetRegistry r;
    return r;
}

bool WindowWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A window that is closed (not minimised) takes its sheets with it.
    if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous())
        registry().abortWindow(m_window);
    return false;
}

void watchWindow(QWidget* window)
{
    // The property marks a window that already has a watcher, so many sheets on one window still
    // install one filter. The watcher is a child of the window and dies with it.
    static const char* kKey = "_plat_sheet_watcher";
    if (window->property(kKey).toBool())
        return;
    window->setProperty(kKey, true);
    new WindowWatcher(window);
    QObject::connect(window, &QObject::destroyed, [window] { registry().abortWindow(window); });
}

} // namespace

void Sheet::begin(QDialog* dialog, QWidget* parent, std::function<void(int)> onEnd, Ownership ownership)
{
    Q_ASSERT(dialog);
    if (!dialog)
        return;
    auto& reg = registry();
    if (auto old = reg.byDialog.value(dialog)) {
        // Beginning a dialog that is still begun ends the earlier session first.
        reg.finish(old, Aborted);
    }

    QWidget* window = parent ? parent->window() : nullptr;
    // A parent inside the dialog itself resolves to the dialog, which can't be its own parent; the
    // sheet becomes application-modal.
    if (window == dialog)
        window = nullptr;

    auto s = std::make_shared<Session>();
    s->dialog = dialog;
    s->window = window;
    s->onEnd = std::move(onEnd);
    s->ownership = ownership;

    if (window && dialog->parentWidget() != window) {
        // Qt::Dialog keeps it a top-level window; without a window flag, setParent() would embed
        // it in the parent as a plain child widget.
        const Qt::WindowFlags flags = dialog->windowFlags() | Qt::Dialog;
        dialog->setParent(window, flags);
    }
    // Deletion is left to the ownership setting, so closing a kept dialog doesn't destroy it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);

    // Weak, so the connections don't keep a session alive after the registry lets go of it.
    std::weak_ptr<Session> weak = s;
    s->connections << QObject::connect(dialog, &QDialog::finished, dialog, [weak](int code) {
        if (auto strong = weak.lock())
            registry().finish(strong, code);
    });
    s->connections << QObject::connect(dialog, &QObject::destroyed, [weak] {
        if (auto strong = weak.lock()) {
            // The dialog is being destroyed (no longer a dialog): the session
            // ends without touching it.
            strong->dialog = nullptr;
            registry().finish(strong, Aborted);
        }
    });
    if (window)
        watchWindow(window);
    reg.enqueue(s);
}

void Sheet::end(QDialog* dialog, int code)
{
    if (!dialog)
        return;
    auto s = registry().byDialog.value(dialog);
    if (!s)
        return;
    // A waiting dialog was never shown, so it skips done() and goes straight to finish(). The
    // shared pointer held here keeps the session valid for the check after done().
    if (s->shown)
        dialog->done(code); // emits finished(code), which finishes the session
    if (!s->ended)
        registry().finish(s, code);
}

QDialog* Sheet::attachedSheet(QWidget* widget)
{
    if (!widget)
        return nullptr;
    const auto& queues = registry().queues;
    auto it = queues.find(widget->window());
    if (it == queues.end() || it->empty() || !it->front()->shown)
        return nullptr;
    return it->front()->dialog;
}

bool Sheet::isActive(QDialog* dialog)
{
    return dialog && registry().byDialog.contains(dialog);
}

} // namespace plat
