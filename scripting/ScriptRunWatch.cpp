/*
 * Polls resident memory and running time every 5 ms on a thread that lives as long as the object.
 * The first bound found passed is recorded, the stop function called, and polling ends.
 */
#include "scripting/ScriptRunWatch.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

// m_thread is declared last, so watch() starts only once the other members are initialised.
VRL_ScriptRunWatch::VRL_ScriptRunWatch(
    std::function<void()> stop, qint64 memoryBound, std::chrono::milliseconds timeLimit)
    : m_stop(std::move(stop))
    , m_memoryLimit(residentBytes() + memoryBound)
    , m_timeLimit(timeLimit)
    , m_thread([this] { watch(); })
{
}

VRL_ScriptRunWatch::~VRL_ScriptRunWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

qint64 VRL_ScriptRunWatch::residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readLine().split(' ');
    static const qint64 pageSize = ::sysconf(_SC_PAGESIZE);
    // The second field of statm counts resident pages, hence the factor.
    return fields.size() > 1 ? fields.at(1).toLongLong() * pageSize : 0;
}

void VRL_ScriptRunWatch::watch()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, 5ms, [this] { return m_done; })) {
        Passed passed = Passed::Nothing;
        if (residentBytes() > m_memoryLimit)
            passed = Passed::Memory;
        else if (m_timeLimit.count() > 0 && std::chrono::steady_clock::now() - m_start > m_timeLimit)
            passed = Passed::Time;
        if (passed != Passed::Nothing) {
            // Stored before m_stop() so that code reacting to the stop already finds the reason in
            // passed().
            m_passed.store(passed);
            m_stop();
            return;
        }
    }
}
