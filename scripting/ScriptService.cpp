#include "scripting/ScriptService.h"

#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>
#include <QVariant>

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

QString VRL_ScriptService::boundedReply(VRL_ScriptResult result)
{
    // A message larger than the bus takes would end the program's
    // connection (and the service with it): such a result is an error.
    if (result.ok) {
        const qint64 bytes = result.json.size() * 3 > kMaxResultBytes ? result.json.toUtf8().size() : 0;
        if (bytes > kMaxResultBytes) {
            result.ok = false;
            result.json.clear();
            result.errorNumber = kResultTooLarge;
            result.errorMessage = QStringLiteral("The result is too large to send (%1 MB; at most %2 MB): "
                                                 "write it to a file instead.")
                                      .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
                                      .arg(kMaxResultBytes / (1024 * 1024));
        }
    }
    return replyFor(result);
}

bool VRL_ScriptService::callerIsThisUser()
{
    // Scripts change the user's documents: only the user's own programs may
    // send them.
    if (!calledFromDBus())
        return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Scripts are accepted from this user only."));
    return false;
}

QString VRL_ScriptService::runFromBus(const QString& source)
{
    if (calledFromDBus() && m_interrupter) {
        QString reply;
        {
            const SenderWatch watch(m_interrupter, connection(), message().service());
            reply = boundedReply(m_runner(source, QStringLiteral("script")));
        }
        // A sender that left just as the script ended stops nothing more.
        m_interrupter(false);
        return reply;
    }
    return boundedReply(m_runner(source, QStringLiteral("script")));
}

QString VRL_ScriptService::RunScript(const QString& source)
{
    if (!callerIsThisUser())
        return {};
    return runFromBus(source);
}

QString VRL_ScriptService::RunScriptOnFiles(const QString& source, const QStringList& files)
{
    if (!callerIsThisUser())
        return {};
    auto* controller = plat::DocumentController::shared();
    // The files' documents, in the order given, are the script's first (a
    // file given twice keeps its first place).
    QList<QPointer<plat::Document>> sent;
    struct ClearPlaces
    {
        QList<QPointer<plat::Document>>& sent;
        ~ClearPlaces()
        {
            for (const QPointer<plat::Document>& d : sent)
                if (d)
                    d->setProperty(kVRL_ScriptFilePlaceProperty, QVariant());
        }
    } clearPlaces { sent };
    for (const QString& path : files) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        // The completion runs before openDocument returns.
        QString why;
        plat::Document* opened
            = controller->openDocument(url, true, [&why](plat::Document* d, bool, const plat::Error& e) {
                  if (!d)
                      why = (e.localizedDescription + QLatin1Char(' ') + e.localizedFailureReason).trimmed();
              });
        if (!opened || !why.isEmpty()) {
            VRL_ScriptResult failed;
            failed.errorNumber = kCannotOpen;
            failed.errorMessage = QStringLiteral("The file %1 cannot be opened%2%3")
                                      .arg(path, why.isEmpty() ? QString() : QStringLiteral(": "), why);
            return replyFor(failed);
        }
        if (!sent.contains(opened)) {
            sent << opened;
            opened->setProperty(kVRL_ScriptFilePlaceProperty, int(sent.size()));
        }
    }
    return runFromBus(source);
}

// Its meta-object is compiled here, apart from the engine's classes, so
// that the program links the service without the engine.
#include "moc_ScriptService.cpp"
