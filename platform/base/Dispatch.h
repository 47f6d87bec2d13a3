// Work queues: the main thread, a shared concurrent pool and a pool for long,
// blocking jobs. Every call may be made from any thread once a
// QCoreApplication exists.
#pragma once

#include <functional>
#include <thread>

class QObject;
class QString;
class QThread;
class QThreadPool;

namespace plat {

class Dispatch
{
public:
    enum class Priority { Default, Background };

    // True on the thread that runs the QCoreApplication.
    static bool isMainThread();

    // Runs fn on the main thread at the next turn of its event loop.
    static void mainAsync(std::function<void()> fn);

    // Runs fn on the main thread and waits for it. On the main thread it is a
    // direct call. Never call it from a worker the main thread is waiting for
    // (see MainWaitScope): that would deadlock, and debug builds assert.
    static void mainSync(const std::function<void()>& fn);

    // Runs fn on the main thread after the delay. With a context, fn is dropped
    // when the context is destroyed first, and runs on the context's thread.
    static void after(double seconds, std::function<void()> fn);
    static void after(double seconds, const QObject* context, std::function<void()> fn);

    // Runs fn on the shared pool. Background jobs wait behind default ones.
    static void global(std::function<void()> fn, Priority priority = Priority::Default);

    // A separate pool for jobs that block (network, scanner, mainSync): it keeps
    // many more threads than cores so that blocked jobs do not starve others.
    static QThreadPool& longJobs();
    static void longJob(std::function<void()> fn);
    // Waits until the pool has no job left. On the main thread the main
    // thread's calls are served meanwhile: a job may be waiting in mainSync,
    // and a plain wait would never end.
    static void waitForDone(QThreadPool& pool);

    // Runs fn on the pool at the priority. Every job of ours on a thread pool
    // starts here: in ThreadSanitizer builds the start hands what the caller
    // made before it over to the worker, which the sanitizer cannot see
    // through the system's uninstrumented Qt pool.
    static void start(QThreadPool& pool, std::function<void()> fn, int priority = 0);

    // Every function of ours that runs on a thread of its own or on a pool
    // starts through start() or one of the two below, which run it under
    // guard(): nothing it throws leaves the thread (which would end the
    // program with every unsaved document). The `tests/threads` check keeps
    // the other ways of starting a thread out of the tree.
    static std::thread thread(const char* job, std::function<void()> fn);
    static QThread* qthread(const char* job, std::function<void()> fn);

    // Runs fn and returns true, or catches what it throws (std::exception and
    // anything else), reports it (below) and returns false. Called where a
    // worker must clean up after a failure (clear a running flag, close a
    // progress ribbon) before it ends. With `caught`, the text of what was
    // caught is put there instead, for a caller that tells the user itself.
    // `job` names the work for the message: a string literal.
    static bool guard(const char* job, const std::function<void()>& fn, QString* caught = nullptr);

    // What a guard caught is handed to the main thread and given to the
    // handler there: the program installs one that tells the user. Without a
    // handler it is logged. Replacing the handler returns the previous one.
    using FailureHandler = std::function<void(const QString& job, const QString& error)>;
    static FailureHandler setFailureHandler(FailureHandler handler);

    // Marks the main thread as waiting on workers for the lifetime of the
    // object; mainSync from a worker then asserts in debug builds.
    class MainWaitScope
    {
    public:
        MainWaitScope();
        ~MainWaitScope();
        MainWaitScope(const MainWaitScope&) = delete;
        MainWaitScope& operator=(const MainWaitScope&) = delete;
    };
};

} // namespace plat
