/*
 * A thread sleeps on a condition variable until the destructor sets the flag or the limit passes;
 * in the latter case it ends the process with _Exit, which skips destructors and exit handlers
 * that could block as well.
 */
#include "platform/testing/Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace plat::testing {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what)
    : m_what(std::move(what))
{
    m_thread = std::thread([this, limit] {
        std::unique_lock l(m_m);
        if (m_cv.wait_for(l, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAILED: %s did not finish within %lld ms (a thread waits for ever?)\n",
            m_what.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard l(m_m);
        m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

} // namespace plat::testing
