#include "scripting/ScriptClient.h"

#include "scripting/ScriptResult.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>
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
    // Scripts over many pages take their time: the program stops one at its
    // time limit and says so; this side waits a minute longer (the limit is
    // read from this side's environment, as the program reads it from its
    // own), and without a limit as long as the bus lets it.
    const double limit = VRL_scriptTimeLimitSeconds();
    const int wait = limit > 0 ? int(std::min((limit + 60) * 1000, double(INT_MAX))) : INT_MAX;
    QElapsedTimer waited;
    waited.start();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, wait);
    // The program stops a script whose sender has gone: one that took too
    // long here, or whose run the user broke off with Ctrl+C.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        && waited.elapsed() >= wait) {
        std::fprintf(stderr, "%s: the script did not end within %d seconds and was stopped\n",
            qPrintable(programName), int(waited.elapsed() / 1000));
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
    const int number = answer.value(QStringLiteral("number")).toInt();
    std::fprintf(
        stderr, "error %d: %s\n", number, qPrintable(answer.value(QStringLiteral("message")).toString()));
    // A file the script was sent with that cannot be opened is a file that
    // cannot be read, as in a batch run.
    return !files.isEmpty() && number == kFileCannotBeOpened ? kCannotRead : kScriptFailed;
}

} // namespace VRL_ScriptClient
