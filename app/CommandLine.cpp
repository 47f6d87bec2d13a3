/*
 * Turns an argument list into a Result through one QCommandLineParser, without printing or
 * exiting, so the caller acts on the text and the status. parse() tests its outcomes in a fixed
 * order: help, version, parse error, --no-window without a script, and last the plain run, the one
 * case in which files, language and script are filled in. launchArguments() goes the other way and
 * builds a list of files.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>

namespace VRL_CommandLine {

Result parse(const QStringList& arguments, const QString& version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("PDF Varnel: edit PDF files."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption lang(QStringLiteral("lang"),
        QStringLiteral("Show the program in this language (a locale name such as de or pt_BR)."),
        QStringLiteral("language"));
    parser.addOption(lang);
    const QCommandLineOption script(QStringLiteral("script"),
        QStringLiteral("Run this JavaScript file once the files are open."), QStringLiteral("file"));
    parser.addOption(script);
    const QCommandLineOption noWindow(QStringLiteral("no-window"),
        QStringLiteral(
            "With --script: open the files without windows, run the script and quit with its status."));
    parser.addOption(noWindow);
    parser.addPositionalArgument(QStringLiteral("files"),
        QStringLiteral("PDF files to open (paths or file: URLs)."), QStringLiteral("[FILE...]"));

    Result result;
    // parse() is called and not process(), which would print and exit by itself. A failure is held
    // back until help and version have been tested, so "pdf-varnel --bogus --help" still answers
    // with the help.
    const bool parsed = parser.parse(arguments);
    const QString program = arguments.isEmpty() ? QStringLiteral("pdf-varnel") : arguments.first();
    if (parser.isSet(help)) {
        result.kind = Result::Help;
        // Before the application object exists the parser cannot name the program.
        result.text = parser.helpText().replace(
            QLatin1String("<executable_name>"), program.section(QLatin1Char('/'), -1));
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.kind = Result::Version;
        result.text = QStringLiteral("PDF Varnel %1\n").arg(version);
        return result;
    }
    if (!parsed) {
        result.kind = Result::Error;
        result.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                          .arg(program.section(QLatin1Char('/'), -1), parser.errorText());
        return result;
    }
    // An empty value counts as no script, so "--no-window --script=" is refused too.
    if (parser.isSet(noWindow) && parser.value(script).isEmpty()) {
        result.kind = Result::Error;
        result.text
            = QStringLiteral("%1: --no-window needs --script\n").arg(program.section(QLatin1Char('/'), -1));
        return result;
    }
    result.files = parser.positionalArguments();
    result.language = parser.value(lang);
    result.script = parser.value(script);
    result.noWindow = parser.isSet(noWindow);
    return result;
}

QStringList launchArguments(const QString& program, const QStringList& files)
{
    // "--" ends the options, so a file named "-draft.pdf" is read as a file and not as an option.
    QStringList arguments { program, QStringLiteral("--") };
    arguments += files;
    return arguments;
}

} // namespace VRL_CommandLine
