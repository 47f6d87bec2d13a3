// varnel-script FILE.js (or - for standard input): sends the script to the
// running PDF Varnel over the session bus and prints its result; on a script
// error prints the error number and message to standard error and exits 1
// (2 for a usage error, 3 when the program cannot be reached). A script
// still running at the time limit of scripts (VARNEL_SCRIPT_TIME_LIMIT,
// else 10 minutes), or when varnel-script is interrupted, is stopped in the
// program.
#include "scripting/ScriptClient.h"

#include <QCoreApplication>
#include <QFile>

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
    return VRL_ScriptClient::send(QStringLiteral("varnel-script"), QString::fromUtf8(file.readAll()));
}
