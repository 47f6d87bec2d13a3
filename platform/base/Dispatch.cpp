#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace plat {

namespace {
std::atomic<int> g_mainWaiting { 0 };

QObject* mainContext()
{
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT_X(app, "Dispatch", "no QCoreApplication");
    return app;
}

// The system's Qt hands work to another thread (a pool's worker, the main
// thread's event queue) through locks of its own that ThreadSanitizer cannot
// see: Qt is not built with it and locks with bare futexes. Each hand-over
// here therefore also passes through an atomic flag, stored with release
// before the work is queued and loaded with acquire where it runs: the
// ordering the queue gives is then one the sanitizer checks too (and in every
// build it costs one store and one load).
class HandOver
{
public:
    void give() { m_given.store(true, std::memory_order_release); }
    void take() const { (void)m_given.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_given { false };
};

class PoolJob final : public QRunnable
{
public:
    explicit PoolJob(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
        setAutoDelete(true);
        m_handOver.give();
    }

    void run() override
    {
        m_handOver.take();
        m_fn();
    }

private:
    std::function<void()> m_fn;
    HandOver m_handOver;
};

struct MainJob
{
    std::function<void()> fn;
    HandOver handOver;
};
} // namespace

bool Dispatch::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Dispatch::mainAsync(std::function<void()> fn)
{
    auto job = std::make_shared<MainJob>();
    job->fn = std::move(fn);
    job->handOver.give();
    QMetaObject::invokeMethod(
        mainContext(),
        [job] {
            job->handOver.take();
            job->fn();
        },
        Qt::QueuedConnection);
}

void Dispatch::mainSync(const std::function<void()>& fn)
{
    if (isMainThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    Q_ASSERT_X(g_mainWaiting.load() == 0, "Dispatch::mainSync",
        "the main thread is waiting for workers: this call would deadlock");
    // What each side wrote before the hand-over is the other's to read after
    // it: there and back.
    HandOver there, back;
    there.give();
    QMetaObject::invokeMethod(
        mainContext(),
        [&fn, &there, &back] {
            there.take();
            fn();
            back.give();
        },
        Qt::BlockingQueuedConnection);
    back.take();
}

void Dispatch::after(double seconds, std::function<void()> fn)
{
    after(seconds, nullptr, std::move(fn));
}

void Dispatch::after(double seconds, const QObject* context, std::function<void()> fn)
{
    const int ms = seconds <= 0 ? 0 : int(seconds * 1000.0 + 0.5);
    const QObject* target = context ? context : mainContext();
    if (QThread::currentThread() == target->thread()) {
        QTimer::singleShot(ms, target, std::move(fn));
        return;
    }
    // Timers must start on the thread that owns the context.
    QPointer<QObject> guard(const_cast<QObject*>(target));
    QMetaObject::invokeMethod(
        const_cast<QObject*>(target),
        [guard, ms, fn = std::move(fn)]() mutable {
            if (guard)
                QTimer::singleShot(ms, guard.data(), std::move(fn));
        },
        Qt::QueuedConnection);
}

void Dispatch::global(std::function<void()> fn, Priority priority)
{
    start(*QThreadPool::globalInstance(), std::move(fn), priority == Priority::Background ? -1 : 0);
}

QThreadPool& Dispatch::longJobs()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::max(16, QThread::idealThreadCount() * 4));
        pool.setExpiryTimeout(30000);
        // The pool's threads end with the application, while the libraries
        // they used still stand: ended later, by the pool's own destruction
        // among the statics, what a thread keeps for itself (the font
        // library's faces of a thread that measured text) can no longer be
        // given back, as the stores that know it are already gone.
        qAddPostRoutine([] { longJobs().waitForDone(); });
        return true;
    }();
    (void)configured;
    return pool;
}

void Dispatch::longJob(std::function<void()> fn)
{
    start(longJobs(), std::move(fn));
}

void Dispatch::start(QThreadPool& pool, std::function<void()> fn, int priority)
{
    pool.start(new PoolJob(std::move(fn)), priority);
}

Dispatch::MainWaitScope::MainWaitScope()
{
    g_mainWaiting.fetch_add(1);
}

Dispatch::MainWaitScope::~MainWaitScope()
{
    g_mainWaiting.fetch_sub(1);
}

} // namespace plat
