// The scripting module (pdf-varnel-scripting.so, built from this folder and
// the scripting library) holds the JavaScript engine and the scriptable
// objects. The program opens it at its first script, so that starting the
// program maps neither the engine nor the libraries it brings (Qt Qml, Qt
// Network). The module calls into the program itself: the program exports
// the functions the module uses (see cmake/ModuleExports.cmake).
#pragma once

#include "scripting/ScriptResult.h"

extern "C" {
// Runs source in a fresh engine of its own (the first call opens the runner; main
// thread only) and stores what it gave into result.
void varnel_scripting_run(const QString& source, const QString& fileName, VRL_ScriptResult* result);
// Stops the script running in that engine (stop true; any thread), or lets
// the next run start afresh (false; main thread). Nothing before the first run.
void varnel_scripting_interrupt(bool stop);
}
