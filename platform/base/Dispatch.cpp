#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace plat {

namespace {
std::atomic<int> g_mainWaiting { 0 };

QObject* mainContext()
{
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT_X(app, "Dispatch", "no QCoreApplication");
    return app;
}
} // namespace

bool Dispatch::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Dispatch::mainAsync(std::function<void()> fn)
{
    QMetaObject::invokeMethod(mainContext(), std::move(fn), Qt::QueuedConnection);
}

void Dispatch::mainSync(const std::function<void()>& fn)
{
    if (isMainThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    Q_ASSERT_X(g_mainWaiting.load() == 0, "Dispatch::mainSync",
        "the main thread is waiting for workers: this call would deadlock");
    QMetaObject::invokeMethod(
        mainContext(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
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
    QThreadPool::globalInstance()->start(std::move(fn), priority == Priority::Background ? -1 : 0);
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
    longJobs().start(std::move(fn));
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
