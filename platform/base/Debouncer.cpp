/*
 * Keeps one pending call per key, each with its own single-shot timer. An entry leaves the table
 * through fire, when its timer runs out or flush is called, or through a cancel. Destruction drops
 * pending calls without running them.
 */
#include "platform/base/Debouncer.h"

#include <QTimer>

namespace plat {

Debouncer::Debouncer(QObject* parent)
    : QObject(parent)
{
}

Debouncer::~Debouncer()
{
    cancelAll();
}

void Debouncer::push(const QString& key, double seconds, std::function<void()> fn, Mode mode)
{
    // Rounds to the nearest millisecond: 0.0016 s becomes 1.6 + 0.5 = 2.1, cut to 2.
    const int ms = seconds <= 0 ? 0 : int(seconds * 1000.0 + 0.5);
    auto it = m_pending.find(key);
    if (it != m_pending.end()) {
        if (mode == Mode::KeepFirst)
            return;
        it->fn = std::move(fn);
        it->timer->start(ms);
        return;
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, key] { fire(key); });
    m_pending.insert(key, Pending { timer, std::move(fn) });
    timer->start(ms);
}

void Debouncer::fire(const QString& key)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return;
    Pending p = std::move(*it);
    m_pending.erase(it);
    // Deferred, because fire usually runs inside this timer's own timeout signal, where deleting
    // the sender at once would be unsafe.
    p.timer->deleteLater();
    // The call may push the same key again.
    if (p.fn)
        p.fn();
}

bool Debouncer::cancel(const QString& key)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return false;
    it->timer->stop();
    it->timer->deleteLater();
    m_pending.erase(it);
    return true;
}

void Debouncer::cancelAll()
{
    for (auto& p : m_pending) {
        p.timer->stop();
        delete p.timer;
    }
    m_pending.clear();
}

bool Debouncer::flush(const QString& key)
{
    if (!m_pending.contains(key))
        return false;
    m_pending[key].timer->stop();
    fire(key);
    return true;
}

bool Debouncer::isPending(const QString& key) const
{
    return m_pending.contains(key);
}

} // namespace plat
