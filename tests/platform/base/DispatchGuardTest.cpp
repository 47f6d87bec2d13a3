// What a job on a worker throws never leaves its thread: the pools, the
// threads and the QThreads started through Dispatch catch it, hand it to the
// main thread's failure handler as a message, and the program goes on.
#include "platform/base/Dispatch.h"

#include "platform/testing/EventPump.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <new>
#include <stdexcept>

using plat::Dispatch;

namespace {

// Collects what reaches the failure handler, on the main thread.
class CaughtFailures
{
public:
    CaughtFailures()
    {
        m_previous = Dispatch::setFailureHandler([this](const QString& job, const QString& error) {
            EXPECT_TRUE(Dispatch::isMainThread());
            m_messages << job + QStringLiteral(": ") + error;
        });
    }
    ~CaughtFailures() { Dispatch::setFailureHandler(m_previous); }
    CaughtFailures(const CaughtFailures&) = delete;
    CaughtFailures& operator=(const CaughtFailures&) = delete;
    const QStringList& messages() const { return m_messages; }

private:
    Dispatch::FailureHandler m_previous;
    QStringList m_messages;
};

} // namespace

TEST(DispatchGuard, WhatAJobThrowsReachesTheMainThreadAsAMessage)
{
    CaughtFailures caught;
    Dispatch::longJob([] { throw std::runtime_error("the stream is damaged"); });
    Dispatch::global([] { throw std::bad_alloc(); });
    QThreadPool pool;
    Dispatch::start(pool, [] { throw 42; });
    std::thread thread = Dispatch::thread("Reading pages", [] { throw std::length_error("too long"); });
    QThread* qthread = Dispatch::qthread("Speaking", [] { throw std::runtime_error("no voice"); });
    qthread->start();
    ASSERT_TRUE(plat::EventPump::until([&] { return caught.messages().size() == 5; }, 20000))
        << caught.messages().join(QStringLiteral("; ")).toStdString();
    thread.join();
    qthread->wait();
    delete qthread;
    pool.waitForDone();
    QStringList messages = caught.messages();
    messages.sort();
    EXPECT_EQ(messages,
        QStringList({ QStringLiteral("Reading pages: too long"), QStringLiteral("Speaking: no voice"),
            QStringLiteral("a background job: An unknown error occurred."),
            QStringLiteral("a background job: There is not enough memory."),
            QStringLiteral("a background job: the stream is damaged") }));
    // The pools and the program go on.
    std::atomic<int> ran { 0 };
    Dispatch::longJob([&] { ++ran; });
    Dispatch::global([&] { ++ran; });
    ASSERT_TRUE(plat::EventPump::until([&] { return ran.load() == 2; }));
}

TEST(DispatchGuard, AGuardWithACallerOfItsOwnHandsTheErrorToIt)
{
    CaughtFailures caught;
    QString error;
    EXPECT_TRUE(Dispatch::guard(
        "Drawing", [] {}, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(Dispatch::guard(
        "Drawing", [] { throw std::runtime_error("cannot draw"); }, &error));
    EXPECT_EQ(error, QStringLiteral("cannot draw"));
    // Not reported a second time: the caller tells the user.
    plat::EventPump::endEvent();
    EXPECT_TRUE(caught.messages().isEmpty());
    EXPECT_FALSE(Dispatch::guard("Drawing", [] { throw std::runtime_error("cannot draw"); }));
    ASSERT_TRUE(plat::EventPump::until([&] { return caught.messages().size() == 1; }));
    EXPECT_EQ(caught.messages().constFirst(), QStringLiteral("Drawing: cannot draw"));
}
