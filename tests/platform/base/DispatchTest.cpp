/*
 * Checks which thread a piece of work runs on, in what order, and when a pending call is replaced,
 * dropped or run early. Work goes out to a pool and reports back through atomics, or is posted to
 * the main thread, where the test pumps events until the result shows. Without that pumping the
 * posted calls would not run. Jobs capture the test's locals by reference, so a test waits for its
 * jobs before it returns.
 */
#include "platform/base/Dispatch.h"
#include "platform/base/CancelFlag.h"
#include "platform/base/Debouncer.h"

#include "platform/testing/EventPump.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using plat::Dispatch;

TEST(Dispatch, MainSyncFromMainThreadIsDirect)
{
    bool ran = false;
    Dispatch::mainSync([&] { ran = Dispatch::isMainThread(); });
    EXPECT_TRUE(ran);
}

// The worker's own value starts at 0 and becomes 1 only if the inner call ran on the main thread.
// Had mainSync returned before that call ran, value would still be 0 and state would end as -1
// instead of 2.
TEST(Dispatch, MainSyncFromWorkerRunsOnMainAndWaits)
{
    std::atomic<int> state { 0 }; // 1: ran on main, 2: worker saw it after mainSync returned
    Dispatch::global([&] {
        EXPECT_FALSE(Dispatch::isMainThread());
        int value = 0;
        Dispatch::mainSync([&] { value = Dispatch::isMainThread() ? 1 : -1; });
        state = value == 1 ? 2 : -1;
    });
    ASSERT_TRUE(plat::EventPump::until([&] { return state.load() != 0; }));
    EXPECT_EQ(state.load(), 2);
}

TEST(Dispatch, MainAsyncFromWorkerRunsLaterOnMain)
{
    std::atomic<bool> onMain { false };
    Dispatch::longJob([&] { Dispatch::mainAsync([&] { onMain = Dispatch::isMainThread(); }); });
    ASSERT_TRUE(plat::EventPump::until([&] { return onMain.load(); }));

    bool ran = false;
    // A plain bool is enough here, since both the call and the check run on the main thread.
    Dispatch::mainAsync([&] { ran = true; });
    EXPECT_FALSE(ran) << "mainAsync on the main thread must not run inline";
    ASSERT_TRUE(plat::EventPump::until([&] { return ran; }));
}

TEST(Dispatch, AfterRunsInDelayOrderAndDropsWithDeadContext)
{
    // The calls are queued as c, a, b, so the expected order can only come from their delays.
    QStringList order;
    Dispatch::after(0.06, [&] { order << "c"; });
    Dispatch::after(0, [&] { order << "a"; });
    Dispatch::after(0.02, [&] { order << "b"; });
    auto* context = new QObject;
    // Due between "a" and "b". If it ran despite the deleted context, the list would reach three
    // entries as a, never, b and fail the comparison.
    Dispatch::after(0.01, context, [&] { order << "never"; });
    delete context;
    // From a worker: runs on the main thread.
    std::atomic<bool> workerCallOnMain { false };
    Dispatch::global([&] { Dispatch::after(0, [&] { workerCallOnMain = Dispatch::isMainThread(); }); });
    ASSERT_TRUE(plat::EventPump::until([&] { return order.size() == 3 && workerCallOnMain.load(); }));
    EXPECT_EQ(order, (QStringList { "a", "b", "c" }));
}

TEST(Dispatch, WaitingForAPoolServesTheJobsThatWaitForTheMainThread)
{
    // A job that hands work to the main thread (as a document's background
    // work does) while the main thread waits for the pool, at a window's or
    // the program's end: the wait serves it instead of never ending.
    for (QThreadPool* pool : { &Dispatch::longJobs(), QThreadPool::globalInstance() }) {
        std::atomic<bool> ranOnMain { false };
        // Makes sure the job is already running before the main thread starts to wait. The job's
        // short sleep then gives that wait time to begin, so that mainSync is called while the
        // main thread is inside it.
        QSemaphore started;
        Dispatch::start(*pool, [&] {
            started.release();
            QThread::msleep(20);
            Dispatch::mainSync([&] { ranOnMain = Dispatch::isMainThread(); });
        });
        ASSERT_TRUE(started.tryAcquire(1, 10000));
        Dispatch::waitForDone(*pool);
        EXPECT_TRUE(ranOnMain.load());
    }
}

TEST(Dispatch, LongJobsProgressWhileJobsBlock)
{
    // Three jobs: two wait for the third, which must still get a thread even
    // when the machine has only two cores.
    EXPECT_GE(Dispatch::longJobs().maxThreadCount(), 8);
    // Both waiting jobs are queued before the one that frees them. If they held the only threads,
    // neither would get its permit within 10 seconds and finished would stay at 0.
    QSemaphore released;
    std::atomic<int> finished { 0 };
    for (int i = 0; i < 2; ++i)
        Dispatch::longJob([&] {
            if (released.tryAcquire(1, 10000))
                ++finished;
        });
    Dispatch::longJob([&] { released.release(2); });
    ASSERT_TRUE(plat::EventPump::until([&] { return finished.load() == 2; }, 10000));
}

TEST(Dispatch, GlobalBackgroundRunsOnWorker)
{
    std::atomic<int> where { 0 };
    Dispatch::global([&] { where = Dispatch::isMainThread() ? 1 : 2; }, Dispatch::Priority::Background);
    ASSERT_TRUE(plat::EventPump::until([&] { return where.load() != 0; }));
    EXPECT_EQ(where.load(), 2);
}

TEST(CancelFlag, SeenAcrossThreads)
{
    plat::CancelFlag flag;
    std::atomic<int> loops { 0 };
    std::atomic<bool> done { false };
    Dispatch::longJob([&] {
        while (!flag.isCancelled())
            ++loops;
        done = true;
    });
    // Waits until the loop has turned at least once, so the cancel reaches a job that is already
    // running.
    ASSERT_TRUE(plat::EventPump::until([&] { return loops.load() > 0; }));
    flag.cancel();
    ASSERT_TRUE(plat::EventPump::until([&] { return done.load(); }));
    EXPECT_TRUE(bool(flag));
    // Reset only after the job has ended; sooner, the loop could miss the cancel and run on.
    flag.reset();
    EXPECT_FALSE(flag.isCancelled());
}

TEST(Debouncer, ReplaceKeepFirstCancelFlush)
{
    plat::Debouncer debouncer;
    QStringList calls;
    debouncer.push("k", 0.01, [&] { calls << "first"; });
    debouncer.push("k", 0.01, [&] { calls << "second"; }); // replaces
    debouncer.push(
        "keep", 0.01, [&] { calls << "keep1"; }, plat::Debouncer::Mode::KeepFirst);
    debouncer.push(
        "keep", 0.01, [&] { calls << "keep2"; }, plat::Debouncer::Mode::KeepFirst);
    debouncer.push("gone", 0, [&] { calls << "gone"; });
    EXPECT_TRUE(debouncer.cancel("gone"));
    EXPECT_FALSE(debouncer.cancel("gone"));
    // With a delay of 30 seconds, only the flush can run this call in time.
    debouncer.push("now", 30, [&] { calls << "now"; });
    EXPECT_TRUE(debouncer.flush("now"));
    EXPECT_FALSE(debouncer.isPending("now"));
    // The calls under "k" and "keep" are still waiting for events to be pumped, so the flush has
    // run its own key alone.
    EXPECT_EQ(calls, QStringList { "now" });
    ASSERT_TRUE(
        plat::EventPump::until([&] { return !debouncer.isPending("k") && !debouncer.isPending("keep"); }));
    // Nothing fixes the order of "k" and "keep", which have equal delays, so the list is sorted
    // before it is compared.
    calls.sort();
    EXPECT_EQ(calls, (QStringList { "keep1", "now", "second" }));
}

TEST(Debouncer, CallMayPushItsOwnKeyAgain)
{
    plat::Debouncer debouncer;
    int runs = 0;
    // Runs 1 and 2 push the key again from inside the call and run 3 does not. The count reaches 3
    // only if a push made during the call outlives the end of that call. The function captures
    // itself by reference, so it must stay in scope until the last run.
    std::function<void()> again = [&] {
        if (++runs < 3)
            debouncer.push("k", 0, again);
    };
    debouncer.push("k", 0, again);
    ASSERT_TRUE(plat::EventPump::until([&] { return runs == 3; }));
    EXPECT_FALSE(debouncer.isPending("k"));
}
