#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <new>

namespace plat {

namespace {
std::atomic<int> g_mainWaiting { 0 };

QMutex g_failureMutex;
Dispatch::FailureHandler g_failureHandler;

void reportFailure(const char* job, const QString& error)
{
    const QString name = QString::fromUtf8(job ? job : "a background job");
    qWarning("%s stopped with an error: %s", qPrintable(name), qPrintable(error));
    if (!QCoreApplication::instance())
        return;
    Dispatch::mainAsync([name, error] {
        Dispatch::FailureHandler handler;
        {
            QMutexLocker lock(&g_failureMutex);
            handler = g_failureHandler;
        }
        if (handler)
            handler(name, error);
    });
}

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
        Dispatch::guard(nullptr, m_fn);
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
        qAddPostRoutine([] { waitForDone(longJobs()); });
        return true;
    }();
    (void)configured;
    return pool;
}

void Dispatch::waitForDone(QThreadPool& pool)
{
    if (!isMainThread() || !QCoreApplication::instance()) {
        pool.waitForDone();
        return;
    }
    while (!pool.waitForDone(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Dispatch::longJob(std::function<void()> fn)
{
    start(longJobs(), std::move(fn));
}

void Dispatch::start(QThreadPool& pool, std::function<void()> fn, int priority)
{
    pool.start(new PoolJob(std::move(fn)), priority);
}

bool Dispatch::guard(const char* job, const std::function<void()>& fn, QString* caught)
{
    QString error;
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("There is not enough memory.");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("An unknown error occurred.");
    }
    // Reporting allocates too: a failure there must not leave the thread
    // either.
    try {
        if (caught) {
            qWarning("%s stopped with an error: %s", job ? job : "a background job", qPrintable(error));
            *caught = error;
            return false;
        }
        reportFailure(job, error);
    } catch (...) {
    }
    return false;
}

std::thread Dispatch::thread(const char* job, std::function<void()> fn)
{
    return std::thread([job, fn = std::move(fn)] { guard(job, fn); });
}

QThread* Dispatch::qthread(const char* job, std::function<void()> fn)
{
    return QThread::create([job, fn = std::move(fn)] { guard(job, fn); });
}

Dispatch::FailureHandler Dispatch::setFailureHandler(FailureHandler handler)
{
    QMutexLocker lock(&g_failureMutex);
    return std::exchange(g_failureHandler, std::move(handler));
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

// For the test programs' ending: lets the long-job pool's threads go before
// the leak check, so that no thread of it is still exiting while the check
// stops the process's threads. Declared weak there: a program that never
// started a long job has nothing to wait for.
extern "C" void varnel_dispatch_wait_for_long_jobs()
{
    plat::Dispatch::waitForDone(plat::Dispatch::longJobs());
}
