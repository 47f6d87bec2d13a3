// The main window: the document window the user works in, which stays the
// target of shared panels (colour, fonts, inspectors) while one of those
// panels has the keyboard. It is the active window when that is an ordinary
// window, else the ordinary window that was active last.
#pragma once

class QWidget;

namespace plat {

class MainWindowTracker
{
public:
    // Starts following window activation (idempotent; called by the shared
    // panels, and best called once at start-up).
    static void install();
    // The main window, or null when no ordinary window is shown.
    static QWidget* mainWindow();
    // Whether window can be a main window (an ordinary top-level window, not
    // a panel, dialog, popup or tool tip).
    static bool canBeMain(const QWidget* window);
    // Where a command from a shared panel starts its way along the responder
    // chain: the main window's focus widget, else the main window.
    static QWidget* responderStart();
};

} // namespace plat
