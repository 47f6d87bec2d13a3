#include "commands/OrderedWork.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Waits (yielding) until the condition holds; false after ten seconds.
bool eventually(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(OrderedWork, HandsResultsBackInOrderWhenLaterOnesFinishFirst)
{
    std::atomic<bool> lastDone { false };
    std::atomic<bool> firstWaited { false };
    VRL_OrderedWork<std::string> work(4, 4, 4, [&](std::size_t k) {
        // The first item ends only after the last one: results come in out of order.
        if (k == 0)
            firstWaited = eventually([&] { return lastDone.load(); });
        if (k == 3)
            lastDone = true;
        return "item " + std::to_string(k);
    });
    for (std::size_t k = 0; k < 4; ++k) {
        const std::optional<std::string> item = work.take();
        ASSERT_TRUE(item);
        EXPECT_EQ(*item, "item " + std::to_string(k));
    }
    EXPECT_TRUE(firstWaited);
    EXPECT_FALSE(work.take()) << "nothing after the last item";
}

TEST(OrderedWork, WorkersRunNoFurtherAheadThanAllowed)
{
    constexpr std::size_t kAhead = 3;
    std::atomic<std::size_t> taken { 0 };
    std::atomic<std::size_t> tooFar { 0 };
    std::atomic<std::size_t> started { 0 };
    VRL_OrderedWork<int> work(40, 4, kAhead, [&](std::size_t k) {
        ++started;
        // The owner may have taken one more than it has counted yet.
        if (k > taken.load() + kAhead)
            ++tooFar;
        return int(k);
    });
    // Untaken, the workers stop after the allowed number of items.
    ASSERT_TRUE(eventually([&] { return started.load() == kAhead; }));
    for (int k = 0; k < 40; ++k) {
        const std::optional<int> item = work.take();
        ASSERT_TRUE(item);
        EXPECT_EQ(*item, k);
        ++taken;
    }
    EXPECT_EQ(tooFar.load(), 0u);
    EXPECT_EQ(started.load(), 40u);
}

TEST(OrderedWork, StopStartsNothingMoreAndAFailedItemIsEmpty)
{
    std::atomic<int> started { 0 };
    VRL_OrderedWork<std::string> work(100, 2, 2, [&](std::size_t k) -> std::string {
        ++started;
        if (k == 1)
            throw std::runtime_error("cannot make it");
        return "made";
    });
    EXPECT_EQ(work.take(), std::optional<std::string>("made"));
    EXPECT_EQ(work.take(), std::optional<std::string>(std::string()));
    work.stop();
    const int afterStop = started.load();
    EXPECT_LE(afterStop, 4);
    // Items started before the stop are still handed back; then nothing.
    int left = 0;
    while (work.take())
        ++left;
    EXPECT_EQ(left, afterStop - 2);
    EXPECT_EQ(started.load(), afterStop);
}
