/*
 * Checks a notification centre that hands posts to registered callbacks, filtered by name and by
 * sender. Each test but the last builds its own centre, registers lambdas that record into locals,
 * posts, and compares the record. Observers and senders are identified by address, so plain ints
 * serve as well as objects. The threaded tests post from a second thread and then choose whether
 * to run the main event loop, because deliveries meant for another thread wait in that thread's
 * queue.
 */
#include "platform/notify/NotificationCenter.h"
#include "platform/notify/Names.h"
#include "platform/testing/EventPump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <atomic>

using plat::Notification;
using plat::NotificationCenter;

TEST(NotificationCenter, SenderAndNameFilters)
{
    NotificationCenter nc;
    int a = 0, b = 0;
    QStringList any;
    QStringList anyFromA;
    // The sender filter compares the address of a, not its value, so counting in a does not
    // disturb the match.
    nc.addObserver(&a, "Changed", &a, [&](const Notification&) { ++a; });
    nc.addObserver(&b, "Changed", nullptr, [&](const Notification&) { ++b; });
    nc.addObserver(&any, QString(), nullptr, [&](const Notification& n) { any << n.name; });
    nc.addObserver(&anyFromA, QString(), &a, [&](const Notification& n) { anyFromA << n.name; });

    nc.post("Changed", &a);
    nc.post("Changed", &b);
    // A post without a sender passes over observers that asked for one. That leaves a at 1, while
    // b, which named no sender, counts all three "Changed" posts.
    nc.post("Changed");
    nc.post("Other", &a, { { "object", 7 } });
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(any, (QStringList { "Changed", "Changed", "Changed", "Other" }));
    EXPECT_EQ(anyFromA, (QStringList { "Changed", "Other" }));
}

TEST(NotificationCenter, DeliversInRegistrationOrderWithUserInfo)
{
    NotificationCenter nc;
    QStringList order;
    // Never given values, since the centre is handed their addresses alone as identities.
    int o1, o2, o3;
    nc.addObserver(&o1, "N", nullptr, [&](const Notification&) { order << "1"; });
    // Placed between two named observers on purpose: a centre that ran named observers first and
    // catch-all ones afterwards would give 1, 3, 2-any.
    nc.addObserver(&o2, QString(), nullptr, [&](const Notification&) { order << "2-any"; });
    nc.addObserver(&o3, "N", nullptr, [&](const Notification& n) {
        order << "3";
        // object() reads the "object" entry of the user info passed to post, here 42.
        EXPECT_EQ(n.object().toInt(), 42);
        EXPECT_EQ(n.userInfo.value("rect").toRectF(), QRectF(1, 2, 3, 4));
    });
    nc.post("N", nullptr, { { "object", 42 }, { "rect", QRectF(1, 2, 3, 4) } });
    EXPECT_EQ(order, (QStringList { "1", "2-any", "3" }));
}

// The observer list may change while a post is being delivered. A removed observer that has not
// had its turn is skipped, and one added midway waits for the next post, where it runs after the
// older "third".
TEST(NotificationCenter, RemovalAndAdditionDuringDelivery)
{
    NotificationCenter nc;
    QStringList calls;
    int first, second, third, added;
    nc.addObserver(&first, "N", nullptr, [&](const Notification&) {
        calls << "first";
        nc.removeObserver(&first); // itself
        nc.removeObserver(&second); // a later one
        // Runs after this callback has removed its own registration and still uses its captures,
        // so the centre must keep the callable alive until it returns.
        nc.addObserver(&added, "N", nullptr, [&](const Notification&) { calls << "added"; });
    });
    nc.addObserver(&second, "N", nullptr, [&](const Notification&) { calls << "second"; });
    nc.addObserver(&third, "N", nullptr, [&](const Notification&) { calls << "third"; });
    nc.post("N");
    EXPECT_EQ(calls, (QStringList { "first", "third" }));
    calls.clear();
    nc.post("N");
    EXPECT_EQ(calls, (QStringList { "third", "added" }));
}

TEST(NotificationCenter, RemoveByNameSenderAndToken)
{
    NotificationCenter nc;
    int me = 0;
    int s1, s2;
    QStringList got;
    nc.addObserver(&me, "A", &s1, [&](const Notification&) { got << "A1"; });
    nc.addObserver(&me, "A", &s2, [&](const Notification&) { got << "A2"; });
    auto tokenB = nc.addObserver(&me, "B", nullptr, [&](const Notification&) { got << "B"; });
    nc.addObserver(&me, "C", nullptr, [&](const Notification&) { got << "C"; });
    // Name and sender must both match, so the "A" registration for s2 stays.
    nc.removeObserver(&me, "A", &s1);
    nc.removeObserver(tokenB);
    for (const char* name : { "A", "B", "C" }) {
        nc.post(name, &s1);
        nc.post(name, &s2);
    }
    // "A" reaches the s2 registration once, "B" has nobody left, and "C" has no sender filter, so
    // it hears both posts.
    EXPECT_EQ(got, (QStringList { "A2", "C", "C" }));
    nc.removeObserver(&me, "C");
    EXPECT_EQ(nc.observationCount(), 1);
    nc.removeObserver(&me);
    EXPECT_EQ(nc.observationCount(), 0);
}

TEST(NotificationCenter, PostFromThreadDeliversOnThatThread)
{
    NotificationCenter nc;
    std::atomic<QThread*> deliveredOn { nullptr };
    std::atomic<QThread*> mainDeliveredOn { nullptr };
    std::atomic<bool> returned { false };
    int me, meMain;
    nc.addObserver(&me, "varnelDocumentNumberOfPagesChanged", nullptr,
        [&](const Notification&) { deliveredOn = QThread::currentThread(); });
    nc.observeOnMain(&meMain, "varnelDocumentNumberOfPagesChanged", nullptr,
        [&](const Notification&) { mainDeliveredOn = QThread::currentThread(); });
    QThread* poster = QThread::create([&] {
        nc.post("varnelDocumentNumberOfPagesChanged");
        // Synchronous: the plain observer has run before post returned.
        returned = deliveredOn.load() == QThread::currentThread();
    });
    poster->start();
    // Waits by running the event loop: the main-thread delivery is queued, so the poster can
    // finish before it has happened.
    ASSERT_TRUE(plat::EventPump::until([&] { return poster->isFinished() && mainDeliveredOn.load(); }));
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(mainDeliveredOn.load(), QCoreApplication::instance()->thread());
    delete poster;
}

// A QObject observer hears a notification on its own thread, whichever thread
// posted it: one on the main thread hears a worker's post there, one living on
// a worker thread hears the main thread's post on that worker.
TEST(NotificationCenter, QObjectObserversHearPostsOnTheirOwnThread)
{
    NotificationCenter nc;
    QObject onMain;
    std::atomic<QThread*> mainHeardOn { nullptr };
    nc.addObserver(
        &onMain, "N", nullptr, [&](const Notification&) { mainHeardOn = QThread::currentThread(); });

    QThread worker;
    worker.start();
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    auto* onWorker = new QObject;
    onWorker->moveToThread(&worker);
    std::atomic<QThread*> workerHeardOn { nullptr };
    nc.addObserver(
        onWorker, "M", nullptr, [&](const Notification&) { workerHeardOn = QThread::currentThread(); });

    QThread* poster = QThread::create([&] { nc.post("N"); });
    poster->start();
    nc.post("M");
    ASSERT_TRUE(plat::EventPump::until(
        [&] { return poster->isFinished() && mainHeardOn.load() && workerHeardOn.load(); }));
    EXPECT_EQ(mainHeardOn.load(), QThread::currentThread());
    EXPECT_EQ(workerHeardOn.load(), &worker);

    // The observer is deleted on the thread it lives on, and before quit(): the blocking call
    // needs the worker's loop still running, or it would never return.
    QMetaObject::invokeMethod(
        onWorker, [onWorker] { delete onWorker; }, Qt::BlockingQueuedConnection);
    worker.quit();
    // A QThread must have finished before its destructor runs, and worker is a local.
    worker.wait();
    delete poster;
}

// A worker's post queued for a QObject observer that is destroyed before its
// thread runs the call is dropped.
TEST(NotificationCenter, QueuedQObjectDeliveryDroppedWhenObserverDestroyed)
{
    NotificationCenter nc;
    auto* observer = new QObject;
    std::atomic<int> calls { 0 };
    nc.addObserver(observer, "N", nullptr, [&](const Notification&) { ++calls; });
    QThread* poster = QThread::create([&] { nc.post("N"); });
    poster->start();
    // Blocks without running the main event loop, so the delivery is still pending when the
    // observer is deleted.
    poster->wait();
    EXPECT_EQ(calls.load(), 0); // queued, not run on the poster
    delete observer;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(nc.observationCount(), 0);
    delete poster;
}

// The observer here is a plain int, whose end the centre cannot notice, so removeObserver is what
// must cancel a call already queued.
TEST(NotificationCenter, QueuedMainDeliveryDroppedAfterRemoval)
{
    NotificationCenter nc;
    int me;
    std::atomic<int> calls { 0 };
    nc.observeOnMain(&me, "N", nullptr, [&](const Notification&) { ++calls; });
    // Shows that the post was made; otherwise zero calls could just mean that nothing was sent.
    std::atomic<bool> posted { false };
    QThread* poster = QThread::create([&] {
        nc.post("N");
        posted = true;
    });
    poster->start();
    poster->wait();
    nc.removeObserver(&me); // before the main loop ran the queued call
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(calls.load(), 0);
    delete poster;
}

TEST(NotificationCenter, DestroyedQObjectObserverReceivesNothing)
{
    NotificationCenter nc;
    int calls = 0;
    auto* observer = new QObject;
    nc.addObserver(
        observer, plat::names::UndoManagerDidUndoChange, nullptr, [&](const Notification&) { ++calls; });
    nc.post(plat::names::UndoManagerDidUndoChange);
    // No event loop has run since the post: observer and poster share a thread, so delivery is
    // direct.
    EXPECT_EQ(calls, 1);
    delete observer;
    // Deleting the observer drops its registration at once, without a removeObserver call.
    EXPECT_EQ(nc.observationCount(), 0);
    nc.post(plat::names::UndoManagerDidUndoChange);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, CenterDestroyedBeforeObserverIsSafe)
{
    auto* observer = new QObject;
    {
        NotificationCenter nc;
        nc.addObserver(observer, "N", nullptr, [](const Notification&) {});
    }
    delete observer; // must not touch the destroyed centre
    // Reaching this line is the result; a centre that left a live link to the observer would fail
    // in the delete above.
    SUCCEED();
}

TEST(NotificationCenter, DefaultCenterIsShared)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int me;
    int calls = 0;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&me, "TQDefaultUnitsChanged", nullptr, [&](const Notification&) { ++calls; });
    nc.post("TQDefaultUnitsChanged");
    // The shared centre outlives this test, so a registration left behind would keep references to
    // dead locals. The second post also proves the removal, as calls stays at 1.
    nc.removeObserver(&me);
    nc.post("TQDefaultUnitsChanged");
    EXPECT_EQ(calls, 1);
}
