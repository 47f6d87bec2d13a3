// Whether the program can show windows: the window-system plugin Qt will use
// (the "-platform" argument, else QT_QPA_PLATFORM) and the display it needs.
// Checked before the application object exists, because Qt ends the process
// when it cannot reach a display.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace VRL_GraphicalSession {

// (name) -> the environment variable's value, empty when unset.
using Environment = std::function<QString(const char* name)>;

// The one line to print when there is no display to show windows on; empty
// when the program can start. The X11 plugin needs DISPLAY, the Wayland one
// WAYLAND_DISPLAY; without a chosen plugin either will do; plugins that draw
// without a display (offscreen, minimal, vnc...) need none.
QString missingDisplayMessage(const QStringList& arguments, const Environment& environment = {});

} // namespace VRL_GraphicalSession
