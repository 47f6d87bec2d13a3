#include "platform/ui/WindowCloseKeys.h"

#include "platform/ui/ApplicationFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace plat {

void WindowCloseKeys::install()
{
    installApplicationFilter<WindowCloseKeys>(
        "plat_windowCloseKeys", [](QObject* app) { return new WindowCloseKeys(app); });
}

bool WindowCloseKeys::isInstalled()
{
    return applicationFilter<WindowCloseKeys>();
}

bool WindowCloseKeys::isAuxiliaryWindow(const QWidget* window)
{
    if (!isFramedWindow(window))
        return false;
    // Windows with menus close through their Close command.
    if (const auto* main = qobject_cast<const QMainWindow*>(window); main && main->menuWidget())
        return false;
    if (window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        return false;
    return true;
}

bool WindowCloseKeys::closesWindow(const QWidget* window, const QKeyEvent& key)
{
    if (!isAuxiliaryWindow(window))
        return false;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return !qobject_cast<const QDialog*>(window); // a dialog cancels by itself
    if (key.key() == Qt::Key_W && modifiers == Qt::ControlModifier)
        return true;
    return key.matches(QKeySequence::Close);
}

bool WindowCloseKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    if (!closesWindow(window, *static_cast<QKeyEvent*>(event)))
        return QObject::eventFilter(watched, event);
    // Controls that take typing (text fields, number fields, the editors of
    // list cells) may use the key (a field clearing, a cell editor cancelling):
    // it is the window's only when it comes back to the window unused.
    // Other controls would swallow it as a letter to search for (a list,
    // a pop-up button) without any use: for them it is the window's at once.
    if (widget != window && usesTyping(widget))
        return QObject::eventFilter(watched, event);
    event->accept();
    window->close();
    return true;
}

bool WindowCloseKeys::usesTyping(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    // Anything else on the way to the window that did not use the key.
    return !widget->hasFocus();
}

} // namespace plat
