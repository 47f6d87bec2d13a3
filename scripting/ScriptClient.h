// The sending side of the scripting service: varnel-script, and a start of
// the program with --script while the program already runs on the display,
// send their script to the running program over the session bus and print
// what it answers.
#pragma once

#include <QString>
#include <QStringList>

namespace VRL_ScriptClient {

// Exit statuses of a sent script.
inline constexpr int kSucceeded = 0;
inline constexpr int kScriptFailed = 1;
inline constexpr int kUnreachable = 3;

// Sends the source to the running program (with files: once they are open
// there) and waits for its end (at most 10 minutes; a script still running
// then is stopped). Prints the result to standard output, or the error
// number and message to standard error, each line starting with
// programName on a failure of the transport; returns the exit status.
int send(const QString& programName, const QString& source, const QStringList& files = {});

} // namespace VRL_ScriptClient
