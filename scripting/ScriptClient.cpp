#include "scripting/ScriptClient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace VRL_ScriptClient {

int send(const QString& programName, const QString& source, const QStringList& files)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.ostrelle.PDFVarnel"),
        QStringLiteral("/Scripting"), QStringLiteral("com.ostrelle.PDFVarnel.Scripting"),
        files.isEmpty() ? QStringLiteral("RunScript") : QStringLiteral("RunScriptOnFiles"));
    call << source;
    if (!files.isEmpty())
        call << files;
    // Scripts over many pages take their time.
    constexpr int kWait = 10 * 60 * 1000;
    QElapsedTimer waited;
    waited.start();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kWait);
    // The program stops a script whose sender has gone: one that took too
    // long here, or whose run the user broke off with Ctrl+C.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        && waited.elapsed() >= kWait) {
        std::fprintf(stderr, "%s: the script did not end within 10 minutes and was stopped\n",
            qPrintable(programName));
        return kScriptFailed;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "%s: PDF Varnel cannot be reached over the session bus: %s\n",
            qPrintable(programName), qPrintable(reply.errorMessage()));
        return kUnreachable;
    }
    const QJsonObject answer
        = QJsonDocument::fromJson(reply.arguments().first().toString().toUtf8()).object();
    if (answer.value(QStringLiteral("ok")).toBool()) {
        const QJsonValue result = answer.value(QStringLiteral("result"));
        QString text;
        if (result.isString())
            text = result.toString();
        else if (result.isArray())
            text = QString::fromUtf8(QJsonDocument(result.toArray()).toJson(QJsonDocument::Compact));
        else if (result.isObject())
            text = QString::fromUtf8(QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact));
        else if (!result.isNull() && !result.isUndefined())
            text = QString::fromUtf8(QJsonDocument(QJsonArray { result }).toJson(QJsonDocument::Compact))
                       .mid(1)
                       .chopped(1);
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
        return kSucceeded;
    }
    std::fprintf(stderr, "error %d: %s\n", answer.value(QStringLiteral("number")).toInt(),
        qPrintable(answer.value(QStringLiteral("message")).toString()));
    return kScriptFailed;
}

} // namespace VRL_ScriptClient
