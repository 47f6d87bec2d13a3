#include "scripting/module/ScriptingModule.h"

#include "scripting/ScriptEngine.h"

#include <QCoreApplication>

extern "C" __attribute__((visibility("default"))) void varnel_scripting_run(
    const QString& source, const QString& fileName, VRL_ScriptResult* result)
{
    static auto* engine = new VRL_ScriptEngine(QCoreApplication::instance());
    *result = engine->run(source, fileName);
}
