// Starting a process leaves the starting thread's locks working, as the
// sanitizer build sees them too: Qt starts a child in the parent's memory,
// and ThreadSanitizer's after-fork work for that child then lost the parent
// thread's locks (every later hand-over under a lock was reported as a race).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <mutex>
#include <thread>

namespace {

// Hands a counter back and forth under a lock, after each of ten processes
// (the sanitizer lost the locks after about every other start).
void startProcessesAndHandOver()
{
    std::mutex mutex;
    int handed = 0;
    for (int i = 0; i < 10; ++i) {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        std::thread other([&] {
            std::lock_guard lock(mutex);
            ++handed;
        });
        {
            std::lock_guard lock(mutex);
            ++handed;
        }
        other.join();
    }
    EXPECT_EQ(handed, 20);
}

} // namespace

// Run in a process of its own, where the starting thread is the only one (as
// in a fresh program).
TEST(ProcessStart, DISABLED_Probe)
{
    startProcessesAndHandOver();
    // A program that cannot start says so.
    QProcess missing;
    missing.start(QStringLiteral("/nonexistent/program"), {});
    EXPECT_FALSE(missing.waitForStarted(10000));
    EXPECT_EQ(missing.error(), QProcess::FailedToStart);
}

TEST(ProcessStart, TheStartingThreadsLocksStayInForce)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=ProcessStart.DISABLED_Probe") });
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_FALSE(output.contains("ThreadSanitizer")) << output.constData();
}
