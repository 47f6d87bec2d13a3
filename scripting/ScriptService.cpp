#include "scripting/ScriptService.h"

#include "document/PDFVarnelDocument.h"
#include "model/VRL_PDFDocument.h"

#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>
#include <utility>

namespace {

// Whether a script runs (the service's or one the program runs itself).
std::atomic<bool> g_scriptRuns { false };

// Watches, while a script sent over the bus runs, whether its sender is
// still connected; once it has gone (the user stopped the client, or it
// gave up waiting) the script is stopped, instead of keeping the program
// busy for an answer nobody reads. The main thread is busy with the script
// meanwhile, so the watch asks the bus from a thread of its own.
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

VRL_ScriptResult failure(int number, const QString& message)
{
    VRL_ScriptResult r;
    r.errorNumber = number;
    r.errorMessage = message;
    return r;
}

} // namespace

// Takes the calls of the bus on the service's thread: a caller of another
// user is refused, a script sent while one runs fails at once, and any other
// is handed to the main thread, which answers when it has run it.
class VRL_ScriptServiceFront : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.ostrelle.PDFVarnel.Scripting")

public:
    explicit VRL_ScriptServiceFront(VRL_ScriptService* service)
        : m_service(service)
    {
    }

public slots:
    QString RunScript(const QString& source) { return take(source, {}); }
    QString RunScriptOnFiles(const QString& source, const QStringList& files) { return take(source, files); }

private:
    bool callerIsThisUser()
    {
        // Scripts change the user's documents: only the user's own programs
        // may send them.
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixUser"));
        ask << message().service();
        const QDBusMessage answer = connection().call(ask, QDBus::Block, 5000);
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
            && answer.arguments().constFirst().toUInt() == ::getuid())
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Scripts are accepted from this user only."));
        return false;
    }

    QString take(const QString& source, const QStringList& files)
    {
        if (!callerIsThisUser())
            return {};
        if (!VRL_ScriptService::beginScript())
            return VRL_ScriptService::replyFor(
                failure(VRL_ScriptService::kBusy, QString::fromLatin1(kVRL_ScriptBusyMessage)));
        setDelayedReply(true);
        const QDBusMessage call = message();
        const QDBusConnection bus = connection();
        QPointer<VRL_ScriptService> service(m_service);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [service, call, bus, source, files] {
                const QString reply = service ? service->runSent(source, files, &bus, call.service())
                                              : VRL_ScriptService::replyFor(failure(VRL_ScriptService::kBusy,
                                                  QStringLiteral("The program no longer takes scripts.")));
                // The next script may come as soon as this one is answered.
                VRL_ScriptService::endScript();
                bus.send(call.createReply(reply));
            },
            Qt::QueuedConnection);
        return {};
    }

    VRL_ScriptService* m_service;
};

struct VRL_ScriptService::Front
{
    QThread thread;
    VRL_ScriptServiceFront* object = nullptr;
};

VRL_ScriptService::VRL_ScriptService(
    VRL_ScriptRunner runner, VRL_ScriptInterrupter interrupter, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
    , m_interrupter(std::move(interrupter))
{
}

VRL_ScriptService::~VRL_ScriptService()
{
    if (!m_front)
        return;
    QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kVRL_ScriptServicePath));
    m_front->thread.quit();
    m_front->thread.wait();
    delete m_front->object;
}

bool VRL_ScriptService::beginScript()
{
    bool idle = false;
    return g_scriptRuns.compare_exchange_strong(idle, true);
}

void VRL_ScriptService::endScript()
{
    g_scriptRuns.store(false);
}

bool VRL_ScriptService::registerOnSessionBus(QString* reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (reason)
            *reason = bus.lastError().message();
        return false;
    }
    if (!m_front) {
        m_front = std::make_unique<Front>();
        m_front->thread.setObjectName(QStringLiteral("Script service"));
        m_front->object = new VRL_ScriptServiceFront(this);
        m_front->object->moveToThread(&m_front->thread);
        m_front->thread.start();
    }
    if (!bus.registerObject(
            QString::fromLatin1(kVRL_ScriptServicePath), m_front->object, QDBusConnection::ExportAllSlots)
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

QString VRL_ScriptService::runSent(
    const QString& source, const QStringList& files, const QDBusConnection* bus, const QString& sender)
{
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
        bool wasOpen = false;
        plat::Document* opened = controller->openDocument(
            url, true, [&why, &wasOpen](plat::Document* d, bool alreadyOpen, const plat::Error& e) {
                wasOpen = alreadyOpen;
                if (!d)
                    why = (e.localizedDescription + QLatin1Char(' ') + e.localizedFailureReason).trimmed();
            });
        // A file whose pages a password keeps shut would show the script no
        // pages at all: the script does not run, as in a batch run.
        const auto* pdf = qobject_cast<PDFVarnelDocument*>(opened);
        if (opened && why.isEmpty() && pdf && pdf->sourcePDFDocument()
            && pdf->sourcePDFDocument()->isLocked()) {
            why = QStringLiteral("the file is protected by a password, which a script cannot give.");
            if (!wasOpen)
                opened->close();
            opened = nullptr;
        }
        if (!opened || !why.isEmpty())
            return replyFor(failure(kCannotOpen,
                QStringLiteral("The file %1 cannot be opened%2%3")
                    .arg(path, why.isEmpty() ? QString() : QStringLiteral(": "), why)));
        if (!sent.contains(opened)) {
            sent << opened;
            opened->setProperty(kVRL_ScriptFilePlaceProperty, int(sent.size()));
        }
    }
    QString reply;
    if (bus && !sender.isEmpty() && m_interrupter) {
        {
            const SenderWatch watch(m_interrupter, *bus, sender);
            reply = boundedReply(m_runner(source, QStringLiteral("script")));
        }
        // A sender that left just as the script ended stops nothing more.
        m_interrupter(false);
    } else {
        reply = boundedReply(m_runner(source, QStringLiteral("script")));
    }
    return reply;
}

// The meta-objects are compiled here, apart from the engine's classes, so
// that the program links the service without the engine.
#include "ScriptService.moc"
#include "moc_ScriptService.cpp"
