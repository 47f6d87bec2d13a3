#include "scripting/module/ScriptingModule.h"

#include "scripting/ScriptEngine.h"

#include <QCoreApplication>

#include <atomic>

namespace {

// The program's script runner (each run makes a JavaScript engine of its
// own), made at the first run (main thread); read by the
// interrupt from other threads.
std::atomic<VRL_ScriptEngine*> g_engine { nullptr };

} // namespace

extern "C" __attribute__((visibility("default"))) void varnel_scripting_run(
    const QString& source, const QString& fileName, VRL_ScriptResult* result)
{
    VRL_ScriptEngine* engine = g_engine.load();
    if (!engine) {
        engine = new VRL_ScriptEngine(QCoreApplication::instance());
        g_engine.store(engine);
    }
    *result = engine->run(source, fileName);
}

extern "C" __attribute__((visibility("default"))) void varnel_scripting_interrupt(bool stop)
{
    VRL_ScriptEngine* engine = g_engine.load();
    if (!engine)
        return;
    // Each run has an engine of its own: the next one starts afresh anyway.
    if (stop)
        engine->interrupt();
}
