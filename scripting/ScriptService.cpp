#include "scripting/ScriptService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>
#include <utility>

namespace {

// Watches, while a script sent over the bus runs, whether its sender is
// still connected; once it has gone (the user stopped the client, or the
// client gave up waiting) the script is stopped, instead of keeping the
// program busy for an answer nobody reads. The main thread is busy with the
// script meanwhile, so the watch asks the bus from a thread of its own.
class SenderWatch
{
public:
    SenderWatch(const VRL_ScriptInterrupter& interrupt, const QDBusConnection& bus, const QString& sender)
        : m_thread([this, &interrupt, bus, sender] { watch(interrupt, bus, sender); })
    {
    }
    ~SenderWatch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    SenderWatch(const SenderWatch&) = delete;
    SenderWatch& operator=(const SenderWatch&) = delete;

private:
    void watch(const VRL_ScriptInterrupter& interrupt, QDBusConnection bus, const QString& sender)
    {
        using namespace std::chrono_literals;
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, 200ms, [this] { return m_done; })) {
            lock.unlock();
            QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("NameHasOwner"));
            ask << sender;
            const QDBusMessage answer = bus.call(ask, QDBus::Block, 2000);
            const bool gone = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
                && !answer.arguments().constFirst().toBool();
            lock.lock();
            if (gone && !m_done) {
                interrupt(true);
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

VRL_ScriptService::VRL_ScriptService(
    VRL_ScriptRunner runner, VRL_ScriptInterrupter interrupter, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
    , m_interrupter(std::move(interrupter))
{
}

bool VRL_ScriptService::registerOnSessionBus(QString* reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (reason)
            *reason = bus.lastError().message();
        return false;
    }
    if (!bus.registerObject(
            QString::fromLatin1(kVRL_ScriptServicePath), this, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QString::fromLatin1(kVRL_ScriptServiceName))) {
        if (reason)
            *reason = bus.lastError().message();
        return false;
    }
    return true;
}

QString VRL_ScriptService::replyFor(const VRL_ScriptResult& r)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("ok"), r.ok);
    if (r.ok) {
        const QJsonDocument value = QJsonDocument::fromJson("[" + r.json.toUtf8() + "]");
        reply.insert(QStringLiteral("result"), value.isArray() ? value.array().first() : QJsonValue());
    } else {
        reply.insert(QStringLiteral("number"), r.errorNumber);
        reply.insert(QStringLiteral("message"), r.errorMessage);
    }
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QString VRL_ScriptService::RunScript(const QString& source)
{
    // Scripts change the user's documents: only the user's own programs may
    // send them.
    if (calledFromDBus()) {
        const auto uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            sendErrorReply(
                QDBusError::AccessDenied, QStringLiteral("Scripts are accepted from this user only."));
            return {};
        }
        if (m_interrupter) {
            QString reply;
            {
                const SenderWatch watch(m_interrupter, connection(), message().service());
                reply = replyFor(m_runner(source, QStringLiteral("script")));
            }
            // A sender that left just as the script ended stops nothing more.
            m_interrupter(false);
            return reply;
        }
    }
    return replyFor(m_runner(source, QStringLiteral("script")));
}

// Its meta-object is compiled here, apart from the engine's classes, so
// that the program links the service without the engine.
#include "moc_ScriptService.cpp"
