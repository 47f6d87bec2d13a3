/*
 * Sends messages to Qt's logging under named categories, and can capture what passes through Qt's
 * message handler. Log::write() looks up or creates the category and emits the message only if its
 * level is enabled. Each LogCapture links itself in front of the one before it and installs
 * captureHandler(), which records into the newest capture only. g_captureMutex guards that chain,
 * and each capture's own mutex guards its entries. Captures must be destroyed in the reverse order
 * of their creation.
 */
#include "platform/base/Log.h"

#include <QLoggingCategory>
#include <QMutex>

#include <map>
#include <memory>
#include <string>

namespace plat {

namespace {

struct CategoryTable
{
    QMutex mutex;
    // std::map keeps node addresses stable: QLoggingCategory keeps the name pointer.
    std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
};

CategoryTable& categoryTable()
{
    // Never deleted, so code that logs while static objects are being destroyed still finds it.
    static auto* table = new CategoryTable; // lives for the whole process
    return *table;
}

} // namespace

// The reference stays valid after the lock is released, because entries are never removed. The
// name must not be null, since it becomes a std::string.
const QLoggingCategory& Log::category(const char* name)
{
    CategoryTable& t = categoryTable();
    QMutexLocker lock(&t.mutex);
    auto it = t.categories.find(name);
    if (it == t.categories.end()) {
        // The node is inserted empty first so that the category can point at the node's own key;
        // the caller's string may not live long enough.
        it = t.categories.emplace(name, nullptr).first;
        it->second = std::make_unique<QLoggingCategory>(it->first.c_str());
    }
    return *it->second;
}

void Log::write(LogLevel level, const QString& message, const char* category)
{
    const QLoggingCategory& cat = Log::category(category);
    switch (level) {
    case LogLevel::Debug:
        // There is no source position to pass on, hence the nulls. noquote() keeps QDebug from
        // quoting and escaping the text.
        if (cat.isDebugEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).debug().noquote() << message;
        break;
    case LogLevel::Info:
        if (cat.isInfoEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).info().noquote() << message;
        break;
    case LogLevel::Warning:
        if (cat.isWarningEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).warning().noquote() << message;
        break;
    case LogLevel::Critical:
        if (cat.isCriticalEnabled())
            QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).critical().noquote() << message;
        break;
    }
}

void Log::debug(const QString& m, const char* c)
{
    write(LogLevel::Debug, m, c);
}
void Log::info(const QString& m, const char* c)
{
    write(LogLevel::Info, m, c);
}
void Log::warning(const QString& m, const char* c)
{
    write(LogLevel::Warning, m, c);
}
void Log::critical(const QString& m, const char* c)
{
    write(LogLevel::Critical, m, c);
}

// ---- capture

struct LogCapture::Impl
{
    mutable QMutex mutex;
    QList<Entry> entries;
    bool passThrough = false;
    QtMessageHandler previous = nullptr;
    // The capture that was active when this one began, or null for the first.
    Impl* outer = nullptr;
};

namespace {
QMutex g_captureMutex;
LogCapture::Impl* g_capture = nullptr;

LogLevel levelOf(QtMsgType t)
{
    switch (t) {
    case QtDebugMsg:
        return LogLevel::Debug;
    case QtInfoMsg:
        return LogLevel::Info;
    case QtWarningMsg:
        return LogLevel::Warning;
    // Critical and fatal messages both count as Critical.
    default:
        return LogLevel::Critical;
    }
}

// Runs on whichever thread logs. It takes g_captureMutex before the capture's own mutex; keep that
// order.
void captureHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    QtMessageHandler pass = nullptr;
    {
        QMutexLocker lock(&g_captureMutex);
        if (auto* c = g_capture) {
            {
                QMutexLocker inner(&c->mutex);
                c->entries.append(
                    { levelOf(type), QString::fromUtf8(ctx.category ? ctx.category : "default"), msg });
            }
            if (c->passThrough) {
                // Nested captures chain to the handler that was there before the first one.
                auto* outermost = c;
                // A nested capture's previous handler is captureHandler() itself, and calling it
                // would record the message again without end.
                while (outermost->outer)
                    outermost = outermost->outer;
                pass = outermost->previous;
            }
        }
    }
    // Called after the locks are released, so a slow handler does not hold up other threads.
    if (pass)
        pass(type, ctx, msg);
}
} // namespace

LogCapture::LogCapture(bool passThrough)
    : d(new Impl)
{
    d->passThrough = passThrough;
    // Held until previous is set: a message that arrives as soon as the handler is installed waits
    // for a complete capture.
    QMutexLocker lock(&g_captureMutex);
    d->outer = g_capture;
    g_capture = d;
    d->previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    {
        QMutexLocker lock(&g_captureMutex);
        g_capture = d->outer;
        qInstallMessageHandler(d->previous);
    }
    // The handler reaches a capture only under g_captureMutex, so once unlinked it can be deleted
    // outside the lock.
    delete d;
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker lock(&d->mutex);
    return d->entries;
}

bool LogCapture::contains(const QString& text) const
{
    QMutexLocker lock(&d->mutex);
    for (const Entry& e : d->entries)
        if (e.message.contains(text))
            return true;
    return false;
}

int LogCapture::count(LogLevel level) const
{
    QMutexLocker lock(&d->mutex);
    int n = 0;
    // Counts exact matches of the level, not that level and above.
    for (const Entry& e : d->entries)
        n += e.level == level;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&d->mutex);
    d->entries.clear();
}

} // namespace plat
