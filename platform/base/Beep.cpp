/*
 * Counts each beep, then runs the installed handler or logs when there is none; a mutex guards the
 * handler, an atomic holds the count.
 */
#include "platform/base/Beep.h"

#include "platform/base/Log.h"

#include <QMutex>

#include <atomic>

namespace plat {

namespace {
QMutex g_mutex;
Beep::Handler& handler()
{
    static Beep::Handler h;
    return h;
}
std::atomic<long long> g_count { 0 };
} // namespace

void Beep::play()
{
    g_count.fetch_add(1);
    // Called on a copy once the lock is released, so a handler may itself call setHandler without
    // deadlocking.
    Handler h;
    {
        QMutexLocker lock(&g_mutex);
        h = handler();
    }
    if (h)
        h();
    else
        Log::debug(QStringLiteral("beep"));
}

Beep::Handler Beep::setHandler(Handler h)
{
    QMutexLocker lock(&g_mutex);
    std::swap(handler(), h);
    return h;
}

long long Beep::count()
{
    return g_count.load();
}

} // namespace plat
