/*
 * A gate holds the first job on a semaphore, so that every later job has to pile up behind it
 * before the test looks at the order. The main thread then opens the gate and pumps events until
 * the queue is idle or the awaited result is there. It must pump rather than block, since some
 * jobs wait for the main thread themselves.
 */
#include "platform/base/SerialQueue.h"

#include "platform/base/Dispatch.h"
#include "platform/testing/EventPump.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using plat::Dispatch;
using plat::SerialQueue;

// Jobs queued while an earlier one is still running wait for it, run one at
// a time and in the order queued, also when they wait for the main thread.
TEST(SerialQueue, JobsRunOneAtATimeInTheOrderQueued)
{
    SerialQueue queue;
    EXPECT_TRUE(queue.isIdle());
    QSemaphore release;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<int> overlaps { 0 };
    // A job that enters while another is still inside finds the count above zero and adds an
    // overlap, so overlapping runs show up even if the order comes out right by chance.
    const auto record = [&](int n) {
        if (running.fetch_add(1) != 0)
            ++overlaps;
        {
            std::lock_guard lock(mutex);
            order.push_back(n);
        }
        --running;
    };
    queue.async([&] {
        release.acquire();
        record(0);
    });
    constexpr int kJobs = 40;
    for (int n = 1; n < kJobs; ++n)
        queue.async([&, n] {
            // Every third job, such as 3 or 6, records from the main thread while the worker waits
            // for it.
            if (n % 3 == 0)
                Dispatch::mainSync([&] { record(n); });
            else
                record(n);
        });
    EXPECT_FALSE(queue.isIdle());
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(order.empty()) << "a later job overtook the first";
    }
    release.release();
    ASSERT_TRUE(plat::EventPump::until([&] { return queue.isIdle(); }));
    std::vector<int> expected;
    for (int n = 0; n < kJobs; ++n)
        expected.push_back(n);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(overlaps.load(), 0);

    // Queuing again after it emptied starts it again.
    bool again = false;
    queue.async([&] { Dispatch::mainSync([&] { again = true; }); });
    ASSERT_TRUE(plat::EventPump::until([&] { return again; }));
}

TEST(SerialQueue, QueuedJobsOutliveTheQueueObject)
{
    QSemaphore release;
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        SerialQueue queue;
        // The counter is captured by value as a shared pointer, and the semaphore is declared
        // outside the block, so both are still there when the jobs run after the queue object has
        // gone.
        queue.async([&release, ran] {
            release.acquire();
            ++*ran;
        });
        queue.async([ran] { ++*ran; });
    }
    release.release();
    ASSERT_TRUE(plat::EventPump::until([&] { return ran->load() == 2; }));
}
