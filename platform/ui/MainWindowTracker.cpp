/*
 * Remembers the last active window of the plain Qt::Window type and reports it while it is
 * visible. Focus changes and queries both go through note(), which ignores other windows, so a
 * panel taking the focus leaves the remembered one in place. The QPointer turns null when that
 * window is destroyed.
 */
#include "platform/ui/MainWindowTracker.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace plat {

namespace {

QPointer<QWidget>& lastMain()
{
    static QPointer<QWidget> w;
    return w;
}

void note(QWidget* active)
{
    if (active && MainWindowTracker::canBeMain(active))
        lastMain() = active;
}

} // namespace

bool MainWindowTracker::canBeMain(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType t = window->windowType();
    // An equality test is needed: Qt::Dialog, Qt::Tool and Qt::Popup all contain the Qt::Window
    // bit.
    return t == Qt::Window;
}

void MainWindowTracker::install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
        [](QWidget*, QWidget*) { note(QApplication::activeWindow()); });
    note(QApplication::activeWindow());
}

QWidget* MainWindowTracker::mainWindow()
{
    install();
    note(QApplication::activeWindow());
    QWidget* w = lastMain();
    return w && w->isVisible() ? w : nullptr;
}

QWidget* MainWindowTracker::responderStart()
{
    QWidget* w = mainWindow();
    if (!w)
        return nullptr;
    QWidget* f = w->focusWidget();
    return f ? f : w;
}

} // namespace plat
