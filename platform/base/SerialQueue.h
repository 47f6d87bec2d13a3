// A queue of jobs that run one after another, in the order they were queued,
// on the pool for long jobs (so a job may wait for the main thread with
// Dispatch::mainSync). Queuing returns at once and may be done from any
// thread. Jobs already queued still run when the queue object goes away.
#pragma once

#include <functional>
#include <memory>

namespace plat {

class SerialQueue
{
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Runs job on a worker once every job queued before it has finished.
    void async(std::function<void()> job);
    // Whether no job is waiting or running.
    bool isIdle() const;

private:
    struct State;
    // Runs the queued jobs until none is left (on a worker).
    static void drain(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
};

} // namespace plat
