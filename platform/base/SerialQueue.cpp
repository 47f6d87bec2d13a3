/*
 * Runs jobs in order with at most one worker at a time. async adds a job and starts drain only
 * when no worker is active, and drain takes jobs until none is left. The worker holds its own
 * reference to State, which therefore outlives the queue object.
 */
#include "platform/base/SerialQueue.h"

#include "platform/base/Dispatch.h"

#include <deque>
#include <mutex>
#include <utility>

namespace plat {

struct SerialQueue::State
{
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // A worker is draining the queue (from the first job queued until the
    // queue is empty again).
    bool draining = false;
};

SerialQueue::SerialQueue()
    : m_state(std::make_shared<State>())
{
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(std::function<void()> job)
{
    bool start = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        start = !std::exchange(m_state->draining, true);
    }
    if (start)
        Dispatch::longJob([state = m_state] { drain(state); });
}

bool SerialQueue::isIdle() const
{
    std::lock_guard lock(m_state->mutex);
    return !m_state->draining;
}

void SerialQueue::drain(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(state->mutex);
            if (state->jobs.empty()) {
                // Cleared under the lock that saw the queue empty, so a job added next starts a
                // new worker.
                state->draining = false;
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        if (job)
            job();
    }
}

} // namespace plat
