// The program's script modes: the scripting service on the session bus for
// scripts sent by varnel-script, a script given on the command line run
// once the files are open, and the batch run without windows.
#pragma once

#include "scripting/ScriptResult.h"

#include <QString>
#include <QStringList>

namespace VRL_ScriptLaunch {

// The scripting module's file name, and where the program looks for it,
// first found first: beside the executable, and in lib/pdf-varnel beside the
// executable's folder (an installed tree, and the build tree).
QString moduleFileName();
QStringList moduleFolders();
// The error number of a run when the module cannot be opened.
inline constexpr int kModuleMissing = -2;
// Runs a script in the program's one engine, in the scripting module (opened
// at the first call; main thread only).
VRL_ScriptResult run(const QString& source, const QString& fileName);
// Stops the script the module runs (stop true; any thread), or lets the next
// run start afresh (false; main thread); nothing before the module is open.
void interrupt(bool stop);
// Offers the scripting service on the session bus; without a bus (or when
// another program holds the name) scripts are not offered, which is logged.
void installService();
// Runs the script file once the event loop runs: the result goes to
// standard output, an error to standard error.
void runAfterLaunch(const QString& scriptPath);
// Sends the script to the program that already runs on the display, to
// run once the files are open there, and prints what it answers; the exit
// status of varnel-script (0, 1 for a script error, 2 when the script cannot
// be read, 3 when the program cannot be reached).
int runInRunningProgram(const QString& scriptPath, const QStringList& files);
// Opens the files without windows, runs the script, prints its result and
// closes the documents unsaved. The exit status: 0, 1 for a script error,
// 2 when the script or a file cannot be read.
int runWithoutWindows(const QString& scriptPath, const QStringList& files);

} // namespace VRL_ScriptLaunch
