// Event filters the whole application runs through (one of each class, a
// child of the application found by its class), and the windows they watch.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QWidget>

namespace plat {

// Whether the widget is a window the desktop frames (a document, dialog,
// sheet or tool window), not a popup, menu, tooltip or splash screen.
inline bool isFramedWindow(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// The application's filter of class T, or none.
template <typename T> T* applicationFilter()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Makes the filter of class T with make(application) and installs it on the
// running application, named name; nothing when there is one already.
template <typename T, typename Make> void installApplicationFilter(const char* name, Make make)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || applicationFilter<T>())
        return;
    T* filter = make(app);
    filter->setObjectName(QString::fromLatin1(name));
    app->installEventFilter(filter);
}

} // namespace plat
