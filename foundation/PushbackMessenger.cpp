/*
 * Holds back keyed messages and delivers them later through a clock, which is either real timers
 * or a time moved by hand. Messages from performSelector, forward and push all reach pushMessage,
 * which replaces or leaves the waiting message of the same key and schedules the new one. m_timers
 * and m_pushes describe the newest message of a key, while m_live and m_fires also cover those a
 * later push left behind. The timer and flush run the same closure, which clears these records
 * before it delivers.
 */
#include "foundation/PushbackMessenger.h"

#include "foundation/Localized.h"

#include <QMetaMethod>
#include <QTimer>
#include <chrono>
#include <cmath>

namespace {

// One-shot QTimers on the current thread's event loop.
class TimerClock : public QPPushbackClock
{
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    int schedule(double delay, std::function<void()> fire) override
    {
        const int id = m_nextId++;
        auto* timer = new QTimer(&m_owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, id, fire = std::move(fire)]() {
            auto it = m_timers.find(id);
            if (it == m_timers.end())
                return;
            it->second->deleteLater();
            m_timers.erase(it);
            // The call may destroy this clock and its timers: run a copy.
            const auto call = fire;
            call();
        });
        m_timers[id] = timer;
        // Seconds to whole milliseconds, kept within what an int holds: 0.25 gives 250, a negative
        // delay gives 0. An infinite or NaN delay also counts as 0.
        const double ms = std::isfinite(delay) ? std::clamp(delay * 1000.0, 0.0, double(INT_MAX)) : 0.0;
        timer->start(int(std::lround(ms)));
        return id;
    }

    void cancel(int id) override
    {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }

private:
    QObject m_owner;
    std::map<int, QTimer*> m_timers;
    int m_nextId = 1;
};

// Finds the first slot or invokable method of that name with at most one parameter, base classes
// included; signals are passed over.
int findMethod(const QMetaObject* meta, const QByteArray& name)
{
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() == name && m.parameterCount() <= 1
            && (m.methodType() == QMetaMethod::Slot || m.methodType() == QMetaMethod::Method))
            return i;
    }
    return -1;
}

bool invokeWithObject(QObject* receiver, int index, const QVariant& object)
{
    const QMetaMethod method = receiver->metaObject()->method(index);
    if (method.parameterCount() == 0)
        return method.invoke(receiver, Qt::DirectConnection);
    QVariant argument = object;
    const QMetaType type = method.parameterMetaType(0);
    if (argument.metaType() != type) {
        // A QVariant parameter takes the value still wrapped; other types need a conversion, such
        // as int 2 to 2.0 for setDelay.
        if (type.id() == QMetaType::QVariant)
            return method.invoke(receiver, Qt::DirectConnection, Q_ARG(QVariant, object));
        if (!argument.convert(type))
            return false;
    }
    return method.invoke(receiver, Qt::DirectConnection, QGenericArgument(type.name(), argument.constData()));
}

} // namespace

int QPPushbackManualClock::schedule(double delay, std::function<void()> fire)
{
    const int id = m_nextId++;
    m_timers[id] = Timer { m_now + std::max(0.0, delay), id, std::move(fire) };
    return id;
}

void QPPushbackManualClock::cancel(int id)
{
    m_timers.erase(id);
}

void QPPushbackManualClock::advanceTo(double time)
{
    for (;;) {
        auto next = m_timers.end();
        // Picks the earliest due timer; on a tie the strict < keeps the lower id, scheduled first.
        // The 1e-9 admits sums such as 0.1 + 0.2, which lands just above 0.3.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= time + 1e-9
                && (next == m_timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_timers.end())
            break;
        // Time stops at each due moment, so a callback that schedules again counts from there:
        // advancing from 0 to 3, a timer due at 1 that schedules one more second has that one fire
        // at 2, within the same call.
        m_now = std::max(m_now, next->second.due);
        auto fire = std::move(next->second.fire);
        m_timers.erase(next);
        fire();
    }
    m_now = std::max(m_now, time);
}

void QPPushbackManualClock::advance(double seconds)
{
    advanceTo(m_now + seconds);
}

QPPushbackMessenger::QPPushbackMessenger(QObject* target, std::shared_ptr<QPPushbackClock> clock)
    : m_target(target)
    , m_clock(clock ? std::move(clock) : std::make_shared<TimerClock>())
{
}

QPPushbackMessenger::~QPPushbackMessenger()
{
    *m_alive = false;
    // Walks m_live rather than m_timers, since timers left running by the maximum push time are
    // missing from m_timers. The clock is shared and may outlive the messenger.
    for (const auto& [id, key] : m_live)
        m_clock->cancel(id);
}

bool QPPushbackMessenger::respondsToSelector(const char* selector) const
{
    const QByteArray name(selector);
    if (findMethod(metaObject(), name) >= 0)
        return true;
    return m_target && findMethod(m_target->metaObject(), name) >= 0;
}

QPPushbackMessenger::Result QPPushbackMessenger::performSelector(const char* selector, const QVariant& object)
{
    const QByteArray name(selector);
    const int own = findMethod(metaObject(), name);
    // QObject's own slots, such as deleteLater, are also found on the messenger; checking the
    // declaring class holds them for the target instead.
    if (own >= 0
        && metaObject()->method(own).enclosingMetaObject() == &QPPushbackMessenger::staticMetaObject) {
        invokeWithObject(this, own, object);
        return Result::PerformedNow;
    }
    if (!m_target || findMethod(m_target->metaObject(), name) < 0) {
        TQLog(QStringLiteral("QPPushbackMessenger: unrecognized selector %1 sent to %2")
                  .arg(QString::fromLatin1(name),
                      m_target ? QString::fromLatin1(m_target->metaObject()->className())
                               : QStringLiteral("nil")));
        return Result::Unrecognized;
    }
    const QString key = QString::fromLatin1(name);
    pushMessage(key, [this, name, object]() {
        QObject* target = m_target;
        if (!target)
            return;
        // Looked up anew, as the target may have been replaced by one of another class, where the
        // index differs or the method is absent.
        const int index = findMethod(target->metaObject(), name);
        if (index < 0 || !invokeWithObject(target, index, object))
            TQLog(QStringLiteral("QPPushbackMessenger: could not deliver %1").arg(QString::fromLatin1(name)));
    });
    return Result::Pushed;
}

bool QPPushbackMessenger::forward(const QString& key, std::function<void(QObject* target)> message)
{
    if (!m_target)
        return false;
    // Fixes the target of this moment, so a later setTarget does not redirect the message; the
    // QPointer turns null if that object is destroyed.
    QPointer<QObject> addressee = m_target;
    pushMessage(key, [addressee, message = std::move(message)]() {
        if (addressee)
            message(addressee.data());
    });
    return true;
}

void QPPushbackMessenger::push(const QString& key, std::function<void()> message)
{
    pushMessage(key, std::move(message));
}

void QPPushbackMessenger::pushMessage(const QString& key, std::function<void()> deliver)
{
    const double now = m_clock->now();
    double firstPush = now;
    auto pending = m_timers.find(key);
    if (pending != m_timers.end()) {
        firstPush = m_pushes[key];
        // With a limit of 3 and pushes every half second from 0, the push at 3.0 still replaces
        // the one before; at 3.5 the message from 3.0 is left and, with a delay of 1, arrives at
        // 4.0. A limit of 0 means none.
        if (m_maxPushTime == 0 || now - firstPush <= m_maxPushTime) {
            // The waiting message is dropped; the new one takes its place.
            m_clock->cancel(pending->second);
            m_live.erase(pending->second);
            m_fires.erase(pending->second);
        }
        // Otherwise the waiting message is left to be delivered on time.
        m_timers.erase(pending);
    }
    // Shared because the closure needs its own id, known only once schedule() has returned.
    auto id = std::make_shared<int>(0);
    std::weak_ptr<bool> alive = m_alive;
    auto fire
        = std::make_shared<std::function<void()>>([this, id, key, alive, deliver = std::move(deliver)]() {
              if (alive.expired() || !*alive.lock())
                  return;
              // Erasing from m_fires drops one owner of this closure while it runs; the clock's
              // wrapper or flush's copy still holds it.
              m_live.erase(*id);
              m_fires.erase(*id);
              // The burst ends when its recorded message is delivered; a push
              // made during the delivery starts a new one.
              auto current = m_timers.find(key);
              if (current != m_timers.end() && current->second == *id) {
                  m_timers.erase(current);
                  m_pushes.erase(key);
              }
              deliver();
          });
    *id = m_clock->schedule(m_delay, [fire] { (*fire)(); });
    m_timers[key] = *id;
    m_pushes[key] = firstPush;
    m_live[*id] = key;
    m_fires[*id] = fire;
}

void QPPushbackMessenger::flush()
{
    // In the order they were held; what a delivery pushes waits its turn.
    const std::map<int, std::shared_ptr<std::function<void()>>> waiting = m_fires;
    const std::weak_ptr<bool> alive = m_alive;
    for (const auto& [id, fire] : waiting) {
        // A delivery may take the messenger away.
        if (alive.expired())
            return;
        // An earlier delivery may have pushed this key again and so cancelled the message.
        if (!m_fires.count(id))
            continue;
        m_clock->cancel(id);
        (*fire)();
    }
}
