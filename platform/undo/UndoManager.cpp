/*
 * Keeps undo history as two stacks of groups, the next step to take at the back of each.
 * Registered calls gather in one open group, and closing it moves it to the stack the current mode
 * selects: the undo history in normal use and while redoing, the redo history while undoing. Undo
 * and redo open such a group around the calls they run, so the inverses registered meanwhile land
 * on the opposite stack.
 */
#include "platform/undo/UndoManager.h"

#include "platform/base/Log.h"
#include "platform/notify/Names.h"
#include "platform/notify/NotificationCenter.h"

#include <QThread>

#include <algorithm>
#include <iterator>
#include <utility>

namespace plat {

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager()
{
    // The calls go after the manager is empty: what they hold may, as it
    // goes, remove its own actions from this manager.
    const auto undo = std::move(m_undo);
    const auto redo = std::move(m_redo);
    const auto open = std::move(m_open.actions);
    m_undo.clear();
    m_redo.clear();
    m_open.actions.clear();
}

// Compares with the thread the QObject lives in, so moveToThread() moves this rule along with the
// manager. A refused call is logged and dropped, not queued for the right thread.
bool UndoManager::checkThread(const char* what) const
{
    if (QThread::currentThread() == thread())
        return true;
    Log::critical(
        QStringLiteral("UndoManager::%1 called from a thread that does not own the manager; ignored")
            .arg(QLatin1String(what)));
    return false;
}

void UndoManager::post(QLatin1String name)
{
    NotificationCenter::defaultCenter().post(QString(name), this);
}

// ---- registration

void UndoManager::registerUndo(const void* target, std::function<void()> call)
{
    // While registration is disabled the call is dropped before the redo history is touched, so it
    // neither adds a step nor clears redo. An empty function is refused because runGroup() invokes
    // its calls unchecked.
    if (!checkThread("registerUndo") || m_disabled > 0 || !call)
        return;
    if (m_level == 0) {
        if (!m_groupsByEvent) {
            // No group to join: the call is a step of its own.
            beginUndoGrouping();
            m_open.actions.push_back({ target, std::move(call) });
            // Cleared before the group closes, so the changed() sent by closeTopGroup() already
            // finds the redo history empty.
            if (m_mode == Mode::Normal)
                m_redo.clear();
            endUndoGrouping();
            return;
        }
        openTopGroup(true);
    }
    // Read before the push: the first call in a group can turn canUndo() true, so it is announced.
    // A second call in the same group stays silent unless it clears redo steps.
    const bool first = m_open.actions.empty();
    m_open.actions.push_back({ target, std::move(call) });
    if (m_mode == Mode::Normal && !m_redo.empty()) {
        m_redo.clear();
        emit changed();
    } else if (first) {
        emit changed();
    }
}

void UndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disabled == 0) {
        Log::warning(QStringLiteral("UndoManager: enableUndoRegistration without a matching disable"));
        return;
    }
    --m_disabled;
}

// ---- grouping

void UndoManager::openTopGroup(bool automatic)
{
    m_open = UndoGroup();
    m_level = 1;
    m_autoOpen = automatic;
    m_closeAfterManual = false;
    // One queued call serves the whole event. If undo() closes the automatic group early and a
    // later registration opens another, the call already queued closes that one.
    if (automatic && !m_closePosted) {
        m_closePosted = true;
        // Runs once the event being handled now is done.
        QMetaObject::invokeMethod(
            this, [this] { eventEnded(); }, Qt::QueuedConnection);
    }
    emit didOpenGroup();
    post(names::UndoManagerDidOpenUndoGroup);
}

void UndoManager::eventEnded()
{
    m_closePosted = false;
    if (!m_autoOpen || m_level == 0)
        return;
    // A registration opens level 1 and a manual begin makes it 2. If the event ends there, only
    // the flag is set, and the matching end returns to level 1 and closes the step.
    if (m_level == 1)
        closeTopGroup();
    else
        m_closeAfterManual = true;
}

void UndoManager::beginUndoGrouping()
{
    if (!checkThread("beginUndoGrouping"))
        return;
    if (m_level == 0) {
        openTopGroup(false);
        return;
    }
    // A nested group is just a higher level: its calls go into the same m_open, so the whole nest
    // becomes one step.
    ++m_level;
    emit didOpenGroup();
    post(names::UndoManagerDidOpenUndoGroup);
    emit checkpoint();
    post(names::UndoManagerCheckpoint);
}

void UndoManager::endUndoGrouping()
{
    if (!checkThread("endUndoGrouping"))
        return;
    if (m_level == 0) {
        Log::warning(QStringLiteral("UndoManager: endUndoGrouping without a matching begin"));
        return;
    }
    if (m_level == 1) {
        closeTopGroup();
        return;
    }
    --m_level;
    emit checkpoint();
    post(names::UndoManagerCheckpoint);
    emit didCloseGroup();
    post(names::UndoManagerDidCloseUndoGroup);
    if (m_level == 1 && m_autoOpen && m_closeAfterManual)
        closeTopGroup();
}

void UndoManager::closeTopGroup()
{
    // The group is taken out and the level reset before didCloseGroup(), so a receiver that
    // registers a change does not add to the group being closed.
    UndoGroup group = std::move(m_open);
    m_open = UndoGroup();
    m_level = 0;
    m_autoOpen = false;
    m_closeAfterManual = false;
    emit didCloseGroup();
    post(names::UndoManagerDidCloseUndoGroup);
    if (group.isEmpty())
        return;
    switch (m_mode) {
    case Mode::Normal:
        pushUndo(std::move(group));
        emit didRecordChange();
        break;
    case Mode::Redoing:
        // Unlike a normal step, this one sends no didRecordChange(); ChangeCounter would otherwise
        // count it once here and again on didRedo().
        pushUndo(std::move(group));
        break;
    case Mode::Undoing:
        m_redo.push_back(std::move(group));
        break;
    }
    emit changed();
}

void UndoManager::pushUndo(UndoGroup&& group)
{
    m_undo.push_back(std::move(group));
    // With a limit of 3 and 3 steps held, a fourth push drops the oldest from the front.
    if (m_levels > 0)
        while (int(m_undo.size()) > m_levels)
            m_undo.pop_front();
}

// ---- undo and redo

void UndoManager::undo()
{
    if (!checkThread("undo"))
        return;
    // Held-back work registered by a receiver here is closed as a step by runGroup(), so undo
    // takes it back first.
    if (m_mode == Mode::Normal)
        emit undoOrRedoRequested();
    runGroup(true);
}

void UndoManager::redo()
{
    if (!checkThread("redo"))
        return;
    if (m_mode == Mode::Normal)
        emit undoOrRedoRequested();
    runGroup(false);
}

void UndoManager::runGroup(bool undoing)
{
    if (m_mode != Mode::Normal) {
        Log::warning(QStringLiteral("UndoManager: undo or redo called while undoing or redoing; ignored"));
        return;
    }
    if (m_level > 0) {
        // The current event's changes must become a finished step before a stack is examined, or
        // undo would skip them and take back an older one.
        if (m_level == 1 && m_autoOpen) {
            closeTopGroup();
        } else {
            Log::warning(QStringLiteral("UndoManager: undo or redo called inside an open group; ignored"));
            return;
        }
    }
    std::deque<UndoGroup>& from = undoing ? m_undo : m_redo;
    if (from.empty())
        return;

    if (undoing) {
        emit willUndo();
        post(names::UndoManagerWillUndoChange);
    } else {
        emit willRedo();
        post(names::UndoManagerWillRedoChange);
    }
    // Moved out before its calls run, so calls that register or remove actions cannot disturb the
    // list being walked.
    UndoGroup group = std::move(from.back());
    from.pop_back();

    m_mode = undoing ? Mode::Undoing : Mode::Redoing;
    openTopGroup(false);
    // The inverse group inherits the name, so Redo shows the same one Undo did.
    m_open.actionName = group.actionName;
    // Calls registered as A, B, C run as C, B, A. If each registers one inverse, those are stored
    // in that order too, and the next reverse run restores A, B, C.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        it->call();
    if (m_level != 1) {
        Log::warning(QStringLiteral("UndoManager: an undo call left %1 group(s) open").arg(m_level - 1));
        m_level = 1;
    }
    closeTopGroup();
    // Reset only after closeTopGroup(), which picks the target stack by the mode.
    m_mode = Mode::Normal;

    if (undoing) {
        emit didUndo();
        post(names::UndoManagerDidUndoChange);
    } else {
        emit didRedo();
        post(names::UndoManagerDidRedoChange);
    }
    // The changed() sent while closing came when canUndo() and canRedo() still answered false
    // because of the mode; this one lets listeners read the real state.
    emit changed();
}

bool UndoManager::canUndo() const
{
    if (m_mode != Mode::Normal)
        return false;
    if (m_level > 0) {
        if (!(m_level == 1 && m_autoOpen))
            return false; // inside a manual group
        // An automatic group with calls counts as undoable because undo() closes it first. An
        // empty one falls through to the history.
        if (!m_open.isEmpty())
            return true;
    }
    return !m_undo.empty();
}

bool UndoManager::canRedo() const
{
    if (m_mode != Mode::Normal)
        return false;
    if (m_level > 0 && !(m_level == 1 && m_autoOpen))
        return false;
    return !m_redo.empty();
}

void UndoManager::setActionName(const QString& name)
{
    if (m_level > 0)
        m_open.actionName = name;
    else if (!m_undo.empty())
        m_undo.back().actionName = name;
    else
        return;
    emit changed();
}

QString UndoManager::undoActionName() const
{
    // While undoing, the open group holds inverses for redo, so its name is not offered as the
    // undo name.
    if (m_level > 0 && m_mode == Mode::Normal && !m_open.isEmpty())
        return m_open.actionName;
    return m_undo.empty() ? QString() : m_undo.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redo.empty() ? QString() : m_redo.back().actionName;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    // A negative limit is taken as 0, meaning no limit. The front of either stack is the step
    // furthest from the current state, so it goes first: 5 steps under a limit of 3 lose 2.
    m_levels = std::max(0, levels);
    if (m_levels > 0) {
        while (int(m_undo.size()) > m_levels)
            m_undo.pop_front();
        while (int(m_redo.size()) > m_levels)
            m_redo.pop_front();
    }
    emit changed();
}

// ---- clearing

void UndoManager::removeAllActions()
{
    if (!checkThread("removeAllActions"))
        return;
    // What the calls hold goes once the manager is consistent again (it may
    // remove actions of its own as it goes).
    const auto undo = std::exchange(m_undo, {});
    const auto redo = std::exchange(m_redo, {});
    // Only the calls go; the group stays open at its level and still needs its end.
    const auto open = std::exchange(m_open.actions, {});
    m_disabled = 0;
    emit changed();
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    if (!checkThread("removeAllActionsWithTarget"))
        return;
    // The actions removed go at the end, once the stacks are consistent: what
    // their calls hold may, as it goes, remove actions of its own.
    std::vector<UndoAction> removed;
    auto strip = [target, &removed](UndoGroup& g) {
        // Stable, because the remaining calls must keep their registration order for runGroup() to
        // reverse.
        const auto from = std::stable_partition(
            g.actions.begin(), g.actions.end(), [target](const UndoAction& a) { return a.target != target; });
        std::move(from, g.actions.end(), std::back_inserter(removed));
        g.actions.erase(from, g.actions.end());
    };
    auto stripStack = [&](std::deque<UndoGroup>& stack) {
        for (UndoGroup& g : stack)
            strip(g);
        stack.erase(
            std::remove_if(stack.begin(), stack.end(), [](const UndoGroup& g) { return g.isEmpty(); }),
            stack.end());
    };
    stripStack(m_undo);
    stripStack(m_redo);
    // The open group may end up empty but is not closed here; closeTopGroup() discards it if
    // nothing more is registered.
    strip(m_open);
    emit changed();
}

} // namespace plat
