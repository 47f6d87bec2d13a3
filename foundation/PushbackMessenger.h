// QPPushbackMessenger: stands in front of a target and holds back the messages
// sent to it. Each message is delivered after a delay; a newer message with
// the same key that arrives while an older one waits replaces it and starts the
// delay again, so a stream of calls reaches the target once, after the stream
// pauses. A maximum push time bounds how long a burst can postpone delivery.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

// Time and one-shot timers of the messenger. The default runs on the run loop
// of the thread that pushes; tests use QPPushbackManualClock.
class QPPushbackClock
{
public:
    virtual ~QPPushbackClock() = default;
    // Seconds on a steady clock.
    virtual double now() const = 0;
    // Calls `fire` once after `delay` seconds; returns an id for cancel().
    virtual int schedule(double delay, std::function<void()> fire) = 0;
    virtual void cancel(int id) = 0;
};

// A clock that moves only when told to: advance() fires every timer that falls
// due, in time order.
class QPPushbackManualClock : public QPPushbackClock
{
public:
    double now() const override { return m_now; }
    int schedule(double delay, std::function<void()> fire) override;
    void cancel(int id) override;
    void advance(double seconds);
    void advanceTo(double time);
    int pendingCount() const { return int(m_timers.size()); }

private:
    struct Timer
    {
        double due;
        int id;
        std::function<void()> fire;
    };
    double m_now = 0;
    int m_nextId = 1;
    std::map<int, Timer> m_timers;
};

class QPPushbackMessenger : public QObject
{
    Q_OBJECT
public:
    explicit QPPushbackMessenger(QObject* target = nullptr, std::shared_ptr<QPPushbackClock> clock = {});
    ~QPPushbackMessenger() override;

    QObject* target() const { return m_target; }
    Q_INVOKABLE void setTarget(QObject* target) { m_target = target; }
    double delay() const { return m_delay; }
    Q_INVOKABLE void setDelay(double seconds) { m_delay = seconds; }
    double maxPushTime() const { return m_maxPushTime; }
    Q_INVOKABLE void setMaxPushTime(double seconds) { m_maxPushTime = seconds; }

    enum class Result { PerformedNow, Pushed, Unrecognized };

    // A method of the messenger itself (such as "setDelay") is performed at
    // once. A method of the target is held, keyed by its name, and delivered to
    // the target in force at delivery with `object` as its one argument (none
    // when `object` is invalid); nothing is delivered when the target is gone
    // by then. Anything else is refused at once (Unrecognized, logged).
    Result performSelector(const char* selector, const QVariant& object = QVariant());

    // Holds a message for the target in force now, keyed by `key`. Refused
    // (false) when there is no target.
    bool forward(const QString& key, std::function<void(QObject* target)> message);

    // Holds a keyed call that carries everything it needs.
    void push(const QString& key, std::function<void()> message);

    // Whether the messenger or its target has a method of this name.
    bool respondsToSelector(const char* selector) const;
    // Whether a message with this key is waiting.
    bool isPending(const QString& key) const { return m_timers.count(key) != 0; }
    // Delivers every waiting message now (each burst ends there).
    void flush();

private:
    void pushMessage(const QString& key, std::function<void()> deliver);

    QPointer<QObject> m_target;
    std::shared_ptr<QPPushbackClock> m_clock;
    std::map<QString, int> m_timers; // key -> pending timer
    std::map<QString, double> m_pushes; // key -> first push of the burst
    std::map<int, QString> m_live; // every timer not yet fired -> its key
    std::map<int, std::shared_ptr<std::function<void()>>> m_fires; // and its delivery
    double m_delay = 1.0;
    double m_maxPushTime = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
