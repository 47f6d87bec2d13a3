// varnel-script FILE.js (or - for standard input): sends the script to the
// running PDF Varnel over the session bus and prints its result; on a script
// error prints the error number and message to standard error and exits 1
// (2 for a usage error, 3 when the program cannot be reached). A script
// still running after 10 minutes, or when varnel-script is interrupted, is
// stopped in the program.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args.at(1) == QLatin1String("--help")) {
        std::fprintf(stderr,
            "Usage: varnel-script FILE.js\n       varnel-script -   (the script on standard input)\n");
        return 2;
    }
    QFile file;
    if (args.at(1) == QLatin1String("-"))
        file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(args.at(1));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "varnel-script: cannot read %s: %s\n", qPrintable(args.at(1)),
                qPrintable(file.errorString()));
            return 2;
        }
    }
    const QString source = QString::fromUtf8(file.readAll());

    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.ostrelle.PDFVarnel"),
        QStringLiteral("/Scripting"), QStringLiteral("com.ostrelle.PDFVarnel.Scripting"),
        QStringLiteral("RunScript"));
    call << source;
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
        std::fprintf(stderr, "varnel-script: the script did not end within 10 minutes and was stopped\n");
        return 1;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(
            stderr, "varnel-script: PDF Varnel cannot be reached: %s\n", qPrintable(reply.errorMessage()));
        return 3;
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
        return 0;
    }
    std::fprintf(stderr, "error %d: %s\n", answer.value(QStringLiteral("number")).toInt(),
        qPrintable(answer.value(QStringLiteral("message")).toString()));
    return 1;
}
