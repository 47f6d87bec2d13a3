/*
 * Works out which Qt platform plugins may be used and whether the environment offers the display
 * that one of them needs. It only returns the message; printing it and ending the program are up
 * to the caller.
 */
#include "app/GraphicalSession.h"

namespace VRL_GraphicalSession {

QString missingDisplayMessage(const QStringList& arguments, const Environment& environment)
{
    const Environment env
        = environment ? environment : [](const char* name) { return qEnvironmentVariable(name); };
    QString platform = env("QT_QPA_PLATFORM");
    // The loop runs to the end, so the last of several -platform arguments wins; one at the very
    // end without a value is ignored.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("-platform") || arguments.at(i) == QLatin1String("--platform"))
            platform = arguments.at(i + 1);
    // "xcb:wayland" lists fallbacks; "wayland-egl" is a kind of Wayland.
    const QStringList plugins = platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool hasX11 = !env("DISPLAY").isEmpty();
    const bool hasWayland = !env("WAYLAND_DISPLAY").isEmpty();
    bool canShow = plugins.isEmpty() ? hasX11 || hasWayland : false;
    // One usable plugin is enough: "wayland;xcb" with only DISPLAY set passes through xcb.
    for (const QString& entry : plugins) {
        const QString plugin = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (plugin == QLatin1String("xcb"))
            canShow = canShow || hasX11;
        else if (plugin.startsWith(QLatin1String("wayland")))
            canShow = canShow || hasWayland;
        else
            canShow = true; // draws without a display of the desktop
    }
    if (canShow)
        return {};
    return QStringLiteral("pdf-varnel: no graphical session found (DISPLAY and WAYLAND_DISPLAY are not set); "
                          "start PDF Varnel from a desktop session.");
}

} // namespace VRL_GraphicalSession
