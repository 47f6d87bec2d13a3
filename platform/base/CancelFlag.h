// A cancel request shared between the thread that asks and the worker that
// polls it. Share it with std::shared_ptr when lifetimes differ.
#pragma once

#include <atomic>

namespace plat {

class CancelFlag
{
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_release); }
    void reset() noexcept { m_cancelled.store(false, std::memory_order_release); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_acquire); }
    explicit operator bool() const noexcept { return isCancelled(); }

private:
    std::atomic<bool> m_cancelled { false };
};

} // namespace plat
