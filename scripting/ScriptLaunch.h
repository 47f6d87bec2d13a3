// The program's script modes: the scripting service on the session bus for
// scripts sent by varnel-script, a script given on the command line run
// once the files are open, and the batch run without windows.
#pragma once

#include <QString>
#include <QStringList>

class VRL_ScriptEngine;

namespace VRL_ScriptLaunch {

// The program's one engine (made on first use, main thread).
VRL_ScriptEngine& sharedEngine();
// Offers the scripting service on the session bus; without a bus (or when
// another program holds the name) scripts are not offered, which is logged.
void installService();
// Runs the script file once the event loop runs: the result goes to
// standard output, an error to standard error.
void runAfterLaunch(const QString& scriptPath);
// Opens the files without windows, runs the script, prints its result and
// closes the documents unsaved. The exit status: 0, 1 for a script error,
// 2 when the script or a file cannot be read.
int runWithoutWindows(const QString& scriptPath, const QStringList& files);

} // namespace VRL_ScriptLaunch
