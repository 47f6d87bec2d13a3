// One-shot timers keyed by name, living on the thread that owns the Debouncer
// (normally the main thread). Use it from that thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace plat {

class Debouncer : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Replace, // a later push replaces a pending call and restarts its delay
        KeepFirst // a later push is dropped while a call is pending
    };

    explicit Debouncer(QObject* parent = nullptr);
    ~Debouncer() override;

    // Schedules fn under key after the delay.
    void push(const QString& key, double seconds, std::function<void()> fn, Mode mode = Mode::Replace);
    // Drops the pending call of key; true when there was one.
    bool cancel(const QString& key);
    void cancelAll();
    // Runs the pending call of key now; true when there was one.
    bool flush(const QString& key);
    bool isPending(const QString& key) const;

private:
    struct Pending
    {
        QTimer* timer = nullptr;
        std::function<void()> fn;
    };
    void fire(const QString& key);
    QHash<QString, Pending> m_pending;
};

} // namespace plat
