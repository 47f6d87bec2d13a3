// The keys that close the program's auxiliary windows: Escape and Ctrl+W
// (and the desktop's own Close key, Ctrl+F4) close the About window, the
// preferences, the palettes, inspectors and editors, as the Close command
// closes a document window.
//
// Windows that carry a menu bar (the document windows and the application
// window) are left alone: their menus hold Close, and Escape belongs to
// their canvas. A control that takes typing keeps the key when it uses it
// (a search field clearing its text on Escape, a cell editor cancelling
// keeps the window open); other controls (lists, pop-up buttons) would only
// search for it as a letter, and the window closes at once. Dialogs already
// answer Escape as Cancel; Ctrl+W closes them the same way. Popups, menus and tooltips
// are never touched.
//
// Installed once on the application; main thread only.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace plat {

class WindowCloseKeys : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the running application (once; later calls do
    // nothing).
    static void install();
    static bool isInstalled();

    // Whether the window is one the keys close.
    static bool isAuxiliaryWindow(const QWidget* window);
    // Whether the key asks the window to close: Escape for windows that are
    // not dialogs, Ctrl+W and the desktop's Close key for every auxiliary one.
    static bool closesWindow(const QWidget* window, const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the widget the key is delivered to may use it itself.
    static bool usesTyping(const QWidget* widget);

private:
    using QObject::QObject;
};

} // namespace plat
