/*
 * Keeps observations in several indexes behind one mutex and delivers notifications to them.
 * post() copies the matching observations under the lock and calls them after releasing it, so
 * callbacks may add, remove or post themselves. Each observation carries an alive flag, cleared on
 * removal and tested again just before a call, which stops deliveries already collected or queued.
 * Depending on how it was registered, a callback runs on the posting thread, the main thread or
 * its QObject's thread.
 */
#include "platform/notify/NotificationCenter.h"

#include "platform/base/Dispatch.h"

#include <QHash>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// Shared by the indexes and by deliveries under way, so fn stays valid while it runs even if the
// callback removes its own observation.
struct Observation
{
    NotificationCenter::Token token = 0;
    const void* observer = nullptr;
    QString name;
    const void* sender = nullptr;
    NotificationCenter::Callback fn;
    bool onMain = false;
    // The QObject observer, whose thread the callback runs on; valid while
    // alive (its destruction clears alive under the centre's lock first).
    QObject* context = nullptr;
    std::atomic<bool> alive { true };
};

using ObservationPtr = std::shared_ptr<Observation>;
using List = std::vector<ObservationPtr>;

} // namespace

// Each registered observation is in byToken, in byObserver and in either byName or anyName, never
// both. The mutex guards all of these; it is not recursive, so no callback may run while it is
// held.
struct NotificationCenter::Impl
{
    mutable std::mutex mutex;
    Token nextToken = 1;
    QHash<QString, List> byName; // observations of one name
    List anyName; // observations of every name
    QHash<Token, ObservationPtr> byToken;
    QHash<const void*, List> byObserver;
    QHash<const QObject*, QMetaObject::Connection> watched; // QObject observers

    static void erase(List& list, const ObservationPtr& o)
    {
        auto it = std::find(list.begin(), list.end(), o);
        if (it != list.end())
            list.erase(it);
    }

    // Unregisters o; the mutex is held.
    void remove(const ObservationPtr& o)
    {
        // o must be the caller's own copy of the pointer, not a reference into one of the lists,
        // since the erasing below would change it midway. Clearing alive first also stops calls
        // already queued.
        o->alive.store(false, std::memory_order_release);
        byToken.remove(o->token);
        if (o->name.isEmpty()) {
            erase(anyName, o);
        } else {
            auto it = byName.find(o->name);
            if (it != byName.end()) {
                erase(*it, o);
                if (it->empty())
                    byName.erase(it);
            }
        }
        auto ob = byObserver.find(o->observer);
        if (ob != byObserver.end()) {
            erase(*ob, o);
            if (ob->empty())
                byObserver.erase(ob);
        }
    }
};

NotificationCenter::NotificationCenter()
    : d(std::make_unique<Impl>())
{
}

NotificationCenter::~NotificationCenter()
{
    // The destroyed handlers hold a bare pointer to Impl, so they must be disconnected before it
    // goes. Queued calls can outlive the centre, as they share the observation; clearing alive
    // makes them do nothing.
    std::lock_guard lock(d->mutex);
    for (const auto& c : std::as_const(d->watched))
        QObject::disconnect(c);
    for (const auto& o : std::as_const(d->byToken))
        o->alive.store(false);
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter; // outlives every observer
    return *center;
}

// Common end of the four registering methods. qobject is null for plain observers, which then have
// no thread of their own and must be removed by hand.
NotificationCenter::Token NotificationCenter::add(const void* observer, const QObject* qobject,
    const QString& name, const void* sender, Callback fn, bool onMain)
{
    auto o = std::make_shared<Observation>();
    o->observer = observer;
    o->name = name;
    o->sender = sender;
    o->fn = std::move(fn);
    o->onMain = onMain;
    o->context = const_cast<QObject*>(qobject);

    std::lock_guard lock(d->mutex);
    // Taken under the same lock as the append, so tokens rise along each list; the merge in post()
    // relies on that.
    o->token = d->nextToken++;
    if (name.isEmpty())
        d->anyName.push_back(o);
    else
        d->byName[name].push_back(o);
    d->byToken.insert(o->token, o);
    d->byObserver[observer].push_back(o);
    // One connection per object, however many observations it has. It stays after removeObserver
    // and is dropped only when the object is destroyed, so registering again does not connect
    // twice. Without a context object the handler runs directly in the destroying thread.
    if (qobject && !d->watched.contains(qobject)) {
        Impl* impl = d.get();
        d->watched.insert(qobject, QObject::connect(qobject, &QObject::destroyed, [impl, qobject] {
            std::lock_guard lock(impl->mutex);
            impl->watched.remove(qobject);
            auto it = impl->byObserver.find(qobject);
            if (it == impl->byObserver.end())
                return;
            const List copy = *it;
            for (const auto& o : copy)
                impl->remove(o);
        }));
    }
    return o->token;
}

NotificationCenter::Token NotificationCenter::addObserver(
    const void* observer, const QString& name, const void* sender, Callback fn)
{
    return add(observer, nullptr, name, sender, std::move(fn), false);
}

// A pointer to a QObject subclass picks this overload by itself, as a conversion to a base class
// ranks above one to void*.
NotificationCenter::Token NotificationCenter::addObserver(
    const QObject* observer, const QString& name, const void* sender, Callback fn)
{
    return add(observer, observer, name, sender, std::move(fn), false);
}

NotificationCenter::Token NotificationCenter::observeOnMain(
    const void* observer, const QString& name, const void* sender, Callback fn)
{
    return add(observer, nullptr, name, sender, std::move(fn), true);
}

NotificationCenter::Token NotificationCenter::observeOnMain(
    const QObject* observer, const QString& name, const void* sender, Callback fn)
{
    return add(observer, observer, name, sender, std::move(fn), true);
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(d->mutex);
    // An unknown or already removed token gives a null pointer and is ignored, so removing twice
    // does no harm.
    if (auto o = d->byToken.value(token))
        d->remove(o);
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(d->mutex);
    auto it = d->byObserver.find(observer);
    if (it == d->byObserver.end())
        return;
    // Copied because remove() erases from this very list and drops its hash entry once it is
    // empty. Observations registered with a null observer share one key, so passing null removes
    // them all.
    const List copy = *it;
    for (const auto& o : copy)
        d->remove(o);
}

void NotificationCenter::removeObserver(const void* observer, const QString& name, const void* sender)
{
    std::lock_guard lock(d->mutex);
    auto it = d->byObserver.find(observer);
    if (it == d->byObserver.end())
        return;
    const List copy = *it;
    for (const auto& o : copy) {
        // Compares with what was registered, not with what would match: an observation of every
        // name stays when a name is given, and one for any sender stays when a sender is given.
        if (!name.isEmpty() && o->name != name)
            continue;
        if (sender && o->sender != sender)
            continue;
        d->remove(o);
    }
}

void NotificationCenter::post(const QString& name, const void* sender, const QVariantMap& userInfo)
{
    post(Notification { name, sender, userInfo });
}

void NotificationCenter::post(const Notification& n)
{
    // A snapshot: observers added by a callback are not called for this notification. Up to 32
    // targets need no heap allocation.
    QVarLengthArray<ObservationPtr, 32> targets;
    {
        std::lock_guard lock(d->mutex);
        const List* named = nullptr;
        auto it = d->byName.constFind(n.name);
        if (it != d->byName.constEnd())
            named = &*it;
        const List& any = d->anyName;
        // A post with a null sender reaches only observations registered for any sender.
        auto matches = [&n](const ObservationPtr& o) { return !o->sender || o->sender == n.sender; };
        if (!named) {
            for (const auto& o : any)
                if (matches(o))
                    targets.append(o);
        } else if (any.empty()) {
            for (const auto& o : *named)
                if (matches(o))
                    targets.append(o);
        } else {
            // Merge both lists in registration order.
            auto a = named->begin(), b = any.begin();
            while (a != named->end() || b != any.end()) {
                const ObservationPtr* next;
                // With tokens 2 and 5 in the named list and 3 in the other, this takes 2, then 3,
                // then 5 once the other list is used up.
                if (b == any.end() || (a != named->end() && (*a)->token < (*b)->token))
                    next = &*a++;
                else
                    next = &*b++;
                if (matches(*next))
                    targets.append(*next);
            }
        }
    }
    for (const auto& o : targets) {
        if (!o->alive.load(std::memory_order_acquire))
            continue;
        if (o->onMain && !Dispatch::isMainThread()) {
            // Captures n by value, as the caller's notification may be gone when the call runs,
            // and tests alive again because the observation may be removed while it waits.
            Dispatch::mainAsync([o, n] {
                if (o->alive.load(std::memory_order_acquire))
                    o->fn(n);
            });
        } else if (o->context && !o->onMain) {
            // Queued to the observer's thread when posted on another one. The
            // lock keeps the observer from being destroyed meanwhile; its
            // destruction then drops the queued call with it.
            std::unique_lock lock(d->mutex);
            // Tested again under the lock: the observer may have been destroyed since the first
            // test, and context may be used only while alive is set.
            if (!o->alive.load(std::memory_order_acquire))
                continue;
            if (o->context->thread() == QThread::currentThread()) {
                // Released before the call, since a callback that adds or removes observers takes
                // the same mutex.
                lock.unlock();
                o->fn(n);
            } else {
                QMetaObject::invokeMethod(
                    o->context,
                    [o, n] {
                        if (o->alive.load(std::memory_order_acquire))
                            o->fn(n);
                    },
                    Qt::QueuedConnection);
            }
        } else {
            o->fn(n);
        }
    }
}

int NotificationCenter::observationCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->byToken.size());
}

} // namespace plat
