// Entry point of every test executable: a headless Qt application, then GoogleTest.
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#include <cstdarg>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>

// Qt starts processes (QProcess) with clone(CLONE_VM | CLONE_VFORK): the child
// runs in the parent's memory, with the parent thread's thread-local data,
// until it execs. ThreadSanitizer's clone interceptor then does its after-fork
// work for the child on the parent thread's own state (a child of a
// multi-threaded process gets its synchronisation ignored), and that thread
// goes on with its locks and atomics unseen: every later hand-over from it is
// reported as a race, against the objects it guards, with the lock shown as
// destroyed. In the sanitizer build of the tests the child gets its own copy
// of the memory instead; the parent still waits until the child has exec'd
// (CLONE_VFORK), and Qt reports a failed start through a pipe, not through
// the shared memory.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~CLONE_VM;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

// SANE's backends (the test backend among them) hand a scan over from a
// reader thread that allows asynchronous cancellation, and cancel it at the
// end of each image, often while it still returns from its last write.
// ThreadSanitizer's runtime cannot be unwound by a cancellation: a thread
// stopped inside one of its hooks (a free, a lock, the write a deferred
// cancellation acts in) leaves that hook's state behind, its "ignores" on
// (reported as a thread that "finished with ignores enabled") or an internal
// lock held (the next thread to allocate hangs). In the sanitizer build of
// the tests a thread that asks for asynchronous cancellation is not cancelled
// at all: the backends close the reader's pipe before they cancel it, so it
// ends at its next write all the same, and their join returns then.
// (The linker exports this definition: see tests/support/CMakeLists.txt.)
extern "C" int pthread_setcanceltype(int type, int* oldType)
{
    using SetCancelType = int (*)(int, int*);
    static const auto next = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (type == PTHREAD_CANCEL_ASYNCHRONOUS) {
        type = PTHREAD_CANCEL_DEFERRED;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    }
    return next(type, oldType);
}
#endif

#ifdef VARNEL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Each test executable gets a home and XDG folders of its own, so suites that
// run side by side never see each other's files, and nothing reaches the real
// user's settings and data.
void useOwnHome(const QTemporaryDir& home)
{
    const QString root = home.path();
    const auto set = [&](const char* name, const QString& sub) {
        const QString dir = sub.isEmpty() ? root : root + QLatin1Char('/') + sub;
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    };
    set("HOME", QString());
    set("XDG_DATA_HOME", QStringLiteral(".local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral(".config"));
    set("XDG_CACHE_HOME", QStringLiteral(".cache"));
    set("XDG_STATE_HOME", QStringLiteral(".local/state"));
    set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The headless screen is a desktop's (1920 by 1200) rather than the
// platform's default 800 by 600: the windows the tests open at a desktop's
// sizes fit on it, as the program keeps them.
void useDesktopSizedScreen(const QTemporaryDir& home)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString config = home.path() + QStringLiteral("/offscreen-screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "Offscreen", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                      R"( "logicalDpiX": 96, "logicalDpiY": 96, "logicalBase": 96, "dpr": 1}]})")
            < 0)
        return;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

} // namespace

extern "C" void varnel_dispatch_wait_for_long_jobs() __attribute__((weak));

namespace {

// Qt's pool threads are detached: waitForDone() returns once their work is
// over, while the threads themselves may still be on their way out. Waits
// until the number of the process's threads stops falling (at most about
// two seconds).
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void letWorkerThreadsEnd()
{
    // A job may still wait for the main thread (mainSync): it is served
    // while the pool is waited for.
    while (!QThreadPool::globalInstance()->waitForDone(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (varnel_dispatch_wait_for_long_jobs)
        varnel_dispatch_wait_for_long_jobs();
    int last = threadCount();
    for (int stable = 0, round = 0; stable < 5 && round < 200; ++round) {
        QThread::msleep(10);
        const int now = threadCount();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

// MuPDF's display lists pack what they keep (texts, colour spaces, images)
// into 4-byte nodes, so half of those pointers are not 8-byte aligned. The
// leak scan reads only aligned words by default and took the objects that
// lists still in the page cache hold at exit for lost. The settings of
// LSAN_OPTIONS still apply on top of this.
extern "C" const char* __lsan_default_options()
{
    return "use_unaligned=1";
}

// SANE's test backend (the pretend scanner of the scanning tests) loses
// memory of its own, suppressed by its name. SANE unloads the backend at
// sane_exit, and a report made after that names no module where the backend
// allocated, so the suppression could not match: the backend stays mapped
// for the whole run (loaded here, if present, never to be unloaded).
static void keepSaneTestBackendMapped()
{
    for (const char* path :
        { "/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", "/usr/lib/sane/libsane-test.so.1" })
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return;
}
#endif

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/varnel-test-home-XXXXXX"));
    if (!home.isValid()) {
        fprintf(stderr, "cannot create a private home folder for the tests\n");
        return 2;
    }
    useOwnHome(home);
    useDesktopSizedScreen(home);
#if defined(__SANITIZE_ADDRESS__)
    keepSaneTestBackendMapped();
#endif
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("PDF Varnel Tests"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The leak check runs here, with every worker thread gone, rather than at
    // exit: the check stops every thread and reads its stack and thread-local
    // memory, and a thread still ending at that moment crashes the check
    // itself. What the application and the statics still hold is reachable.
    letWorkerThreadsEnd();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    varnel::test::reportCorpusUse(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    return result;
}
