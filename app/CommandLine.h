// The program's command line, as desktop programs have it: --help and
// --version answer and exit, an unknown option is an error (exit status 2),
// and everything else names files (paths or file: URLs) to open. --script
// runs a script on them (with --no-window without showing windows).
#pragma once

#include <QString>
#include <QStringList>

namespace VRL_CommandLine {

struct Result
{
    enum Kind { Run, Help, Version, Error };
    Kind kind = Run;
    // Help and version text for standard output, the error for standard error.
    QString text;
    // Run: the files (paths or URLs as given) and the language asked for.
    QStringList files;
    QString language;
    // --script FILE: the script to run once the files are open; --no-window:
    // open them without windows and quit with the script's status.
    QString script;
    bool noWindow = false;
    // The exit status when the program answers without running.
    int exitStatus() const { return kind == Error ? 2 : 0; }
};

// Reads the arguments (the first is the program). The toolkit's own options
// must have been taken out already for errors to be right; help and version
// are recognised in any case.
Result parse(const QStringList& arguments, const QString& version);

// The arguments the launch reads: the program, then only files.
QStringList launchArguments(const QString& program, const QStringList& files);

} // namespace VRL_CommandLine
