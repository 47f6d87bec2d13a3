// Watches a script while it runs, from a thread of its own (the main thread
// is busy with the script): how much the program has grown since the script
// started, and how long it has run. Past the memory bound or the time limit
// it calls its stop function once and says which bound was passed.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class VRL_ScriptRunWatch
{
public:
    enum class Passed { Nothing, Memory, Time };

    // memoryBound: bytes the program may grow by; timeLimit: how long the
    // script may run (zero: without limit).
    VRL_ScriptRunWatch(std::function<void()> stop, qint64 memoryBound, std::chrono::milliseconds timeLimit);
    ~VRL_ScriptRunWatch();
    VRL_ScriptRunWatch(const VRL_ScriptRunWatch&) = delete;
    VRL_ScriptRunWatch& operator=(const VRL_ScriptRunWatch&) = delete;

    Passed passed() const { return m_passed.load(); }

    // The program's resident memory, in bytes (0 when it cannot be read).
    static qint64 residentBytes();

private:
    void watch();

    std::function<void()> m_stop;
    const qint64 m_memoryLimit;
    const std::chrono::milliseconds m_timeLimit;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<Passed> m_passed { Passed::Nothing };
    std::thread m_thread;
};
