#include "scripting/ScriptService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <unistd.h>
#include <utility>

VRL_ScriptService::VRL_ScriptService(VRL_ScriptRunner runner, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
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
    }
    return replyFor(m_runner(source, QStringLiteral("script")));
}

// Its meta-object is compiled here, apart from the engine's classes, so
// that the program links the service without the engine.
#include "moc_ScriptService.cpp"
