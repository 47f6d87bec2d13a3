#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#define VARNEL_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNEL_TSAN_HANDOVER 1
#endif
#endif
#ifdef VARNEL_TSAN_HANDOVER
#include <sanitizer/tsan_interface.h>
#endif

namespace plat {

namespace {
std::atomic<int> g_mainWaiting { 0 };

QObject* mainContext()
{
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT_X(app, "Dispatch", "no QCoreApplication");
    return app;
}

// A pool job whose hand-over to its worker ThreadSanitizer sees: released
// after it is made, acquired before the worker touches it.
class PoolJob final : public QRunnable
{
public:
    explicit PoolJob(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
        setAutoDelete(true);
    }

    void handOver()
    {
#ifdef VARNEL_TSAN_HANDOVER
        __tsan_release(this);
#endif
    }

    void run() override
    {
#ifdef VARNEL_TSAN_HANDOVER
        __tsan_acquire(this);
#endif
        m_fn();
    }

private:
    std::function<void()> m_fn;
};
} // namespace

bool Dispatch::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Dispatch::mainAsync(std::function<void()> fn)
{
#ifdef VARNEL_TSAN_HANDOVER
    // As for pool jobs: the queue of the system's Qt is invisible to the sanitizer.
    auto job = std::make_shared<std::function<void()>>(std::move(fn));
    __tsan_release(job.get());
    QMetaObject::invokeMethod(
        mainContext(),
        [job] {
            __tsan_acquire(job.get());
            (*job)();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(mainContext(), std::move(fn), Qt::QueuedConnection);
#endif
}

void Dispatch::mainSync(const std::function<void()>& fn)
{
    if (isMainThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    Q_ASSERT_X(g_mainWaiting.load() == 0, "Dispatch::mainSync",
        "the main thread is waiting for workers: this call would deadlock");
#ifdef VARNEL_TSAN_HANDOVER
    // What each side wrote before the hand-over is the other's to read after it.
    const void* handOver = &fn;
    __tsan_release(const_cast<void*>(handOver));
    QMetaObject::invokeMethod(
        mainContext(),
        [&fn, handOver] {
            __tsan_acquire(const_cast<void*>(handOver));
            fn();
            __tsan_release(const_cast<void*>(handOver));
        },
        Qt::BlockingQueuedConnection);
    __tsan_acquire(const_cast<void*>(handOver));
#else
    QMetaObject::invokeMethod(
        mainContext(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
#endif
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
    auto* job = new PoolJob(std::move(fn));
    job->handOver();
    pool.start(job, priority);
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
