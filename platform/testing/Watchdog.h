// Ends the test program with a failure when the code under test does not
// finish in time: a thread that waits for ever for a lock cannot be stopped,
// and would otherwise keep the whole suite waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace plat::testing {

class Watchdog
{
public:
    // Watches from now until destroyed; past the limit, writes what did not
    // finish to the standard error and ends the program with exit code 1.
    Watchdog(std::chrono::milliseconds limit, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace plat::testing
