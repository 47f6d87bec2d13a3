// The sending side of the scripting service: varnel-script, and a start of
// the program with --script while the program already runs on the display,
// send their script to the running program over the session bus and print
// what it answers.
#pragma once

#include "scripting/ScriptResult.h"

#include <QString>
#include <QStringList>

namespace VRL_ScriptClient {

// Exit statuses of a sent script.
inline constexpr int kSucceeded = 0;
inline constexpr int kScriptFailed = 1;
// A file the script was sent with cannot be opened in the program.
inline constexpr int kCannotRead = 2;
inline constexpr int kUnreachable = 3;
// The program's error of a file it cannot open (VRL_ScriptService::kCannotOpen).
inline constexpr int kFileCannotBeOpened = kVRL_ScriptCannotOpenError;

// Sends the source to the running program (with files: once they are open
// there) and waits for its end (a minute past the time limit of scripts,
// VRL_scriptTimeLimitSeconds; a script still running then is stopped). Prints the result to standard output,
// or the error number and message to standard error, each line starting with programName on a failure of the
// transport; returns the exit status.
int send(const QString& programName, const QString& source, const QStringList& files = {});

} // namespace VRL_ScriptClient
