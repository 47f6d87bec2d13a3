/*
 * Warms up fontconfig on a worker thread, at most once per process, unless the program has
 * declared that it shows no windows. That declaration must come before the first preparation to
 * have any effect on it.
 */
#include "platform/ui/FontSystem.h"

#include "platform/base/Dispatch.h"
#include "platform/base/SharedLibrary.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>
#include <mutex>

namespace plat::FontSystem {

namespace {

std::atomic<bool> g_noWindows { false };

} // namespace

void noWindowsWillShow()
{
    g_noWindows = true;
}

void prepareInBackground()
{
    if (g_noWindows)
        return;
    static std::once_flag once;
    // A call made before the application object exists uses up the single chance and loads
    // nothing.
    std::call_once(once, [] {
        // Programs without a display draw no text.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        Dispatch::global([] {
            // The toolkit's own font library (already loaded with it).
            using Init = int();
            // Static, so the library and the pointer into it outlive the worker's task.
            static Init* init = nullptr;
            static SharedLibrary fontconfig(QStringLiteral("libfontconfig.so.1"),
                QStringLiteral("The font configuration"), { SharedLibrary::function("FcInit", init) });
            if (fontconfig.load())
                init();
        });
    });
}

} // namespace plat::FontSystem
