// Items 0 … count-1 made on several threads and handed back in their order:
// the owner takes item k after item k-1 (writing files in order, counting the
// progress ribbon, looking at Cancel) while the workers make at most `ahead`
// items beyond the last one taken, which bounds the memory the made items
// hold. stop() (or the destructor) starts no further item and waits for the
// running ones.
#pragma once

#include "platform/base/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

template <class Result> class VRL_OrderedWork
{
public:
    // make(k) runs on a worker; one that throws gives Result().
    VRL_OrderedWork(
        std::size_t count, int workers, std::size_t ahead, std::function<Result(std::size_t)> make)
        : m_count(count)
        , m_ahead(std::max<std::size_t>(ahead, 1))
        , m_make(std::move(make))
        , m_results(count)
    {
        const std::size_t threads = std::min<std::size_t>(std::size_t(std::max(workers, 1)), count);
        for (std::size_t i = 0; i < threads; ++i)
            m_threads.push_back(plat::Dispatch::thread("Making pages", [this] { work(); }));
    }
    ~VRL_OrderedWork() { stop(); }
    VRL_OrderedWork(const VRL_OrderedWork&) = delete;
    VRL_OrderedWork& operator=(const VRL_OrderedWork&) = delete;

    // The next item in order, once made; nullopt after the last one or when
    // stopped before it was started.
    std::optional<Result> take()
    {
        std::unique_lock lock(m_mutex);
        if (m_taken >= m_count)
            return std::nullopt;
        const std::size_t k = m_taken;
        m_ready.wait(lock, [&] { return m_results[k].has_value() || (m_stopped && k >= m_next); });
        if (!m_results[k])
            return std::nullopt;
        std::optional<Result> result = std::move(m_results[k]);
        m_results[k].reset();
        ++m_taken;
        m_room.notify_all();
        return result;
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
        m_ready.notify_all();
    }

private:
    void work()
    {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(
                    lock, [&] { return m_stopped || m_next >= m_count || m_next < m_taken + m_ahead; });
                if (m_stopped || m_next >= m_count)
                    return;
                k = m_next++;
            }
            Result result {};
            try {
                result = m_make(k);
            } catch (...) {
                result = Result();
            }
            {
                std::lock_guard lock(m_mutex);
                m_results[k] = std::move(result);
            }
            m_ready.notify_all();
        }
    }

    const std::size_t m_count;
    const std::size_t m_ahead;
    const std::function<Result(std::size_t)> m_make;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::vector<std::optional<Result>> m_results;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    bool m_stopped = false;
    std::vector<std::thread> m_threads;
};
